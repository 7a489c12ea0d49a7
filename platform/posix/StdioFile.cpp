/*
 * Wraps the stdio calls and the size query that differ between platforms; a size that cannot be
 * found comes back as 0, just like an empty file's.
 */
#include "StdioFile.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

std::FILE* OpenStdioFile(const std::string& name, const char* mode) {
    // "rb" becomes "rbe": the added letter closes the descriptor on exec, so started programs do
    // not inherit it.
    return std::fopen(name.c_str(), (std::string(mode) + "e").c_str());
}

const char* NullDeviceName() {
    return "/dev/null";
}

int64_t NamedFileSize(const std::string& name) {
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) return 0;
    if (S_ISBLK(info.st_mode)) {
        // A block device's status says nothing of its size; the device does.
        uint64_t size = 0;
        const int handle = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (handle < 0) return 0;
        if (::ioctl(handle, BLKGETSIZE64, &size) != 0) size = 0;
        ::close(handle);
        return static_cast<int64_t>(size);
    }
    return S_ISREG(info.st_mode) ? info.st_size : 0;
}

// Takes no lock on the stream, so the caller must keep other threads off it.
std::size_t WriteUnlocked(const void* bytes, std::size_t count, std::FILE* stream) {
    return fwrite_unlocked(bytes, 1, count, stream);
}

int PutUnlocked(int c, std::FILE* stream) {
    return fputc_unlocked(c, stream);
}
