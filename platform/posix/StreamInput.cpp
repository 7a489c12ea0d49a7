#include "StreamInput.h"

#include "Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr int waitMilliseconds = 200;
constexpr std::size_t blockSize = 1 << 20;

// Whether the file system of handle has room for count more bytes beyond its reserve. Looked
// at before every block: on a small disk one block may be all that is left above it.
bool roomFor(int handle, uint64_t count) {
    struct statvfs info {};
    if (::fstatvfs(handle, &info) != 0) return true;
    const uint64_t unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
    return StreamCopyFits(static_cast<uint64_t>(info.f_blocks) * unit,
                          static_cast<uint64_t>(info.f_bavail) * unit, count);
}

std::string reason(int error) {
    return std::strerror(error);
}

std::string temporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// A file without a name where the system offers it, else a name removed at once.
int createTemporaryFile(const std::string& folder) {
#ifdef O_TMPFILE
    const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0) return unnamed;
#endif
    std::string pattern = folder + "/bytereplace-input-XXXXXX";
    const int handle = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (handle >= 0) ::unlink(pattern.c_str());
    return handle;
}

// 0, or the error of the write that failed.
int writeAll(int handle, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t done = ::write(handle, bytes, count);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return done < 0 ? errno : ENOSPC;
        bytes += done;
        count -= static_cast<std::size_t>(done);
    }
    return 0;
}

struct Descriptor {
    int handle = -1;
    bool owned = false;
    ~Descriptor() {
        if (owned && handle >= 0) ::close(handle);
    }
};

} // namespace

const char* StandardInputName() {
    return "/dev/stdin";
}

const char* StandardOutputName() {
    return "/dev/stdout";
}

bool IsStreamInput(const std::string& name) {
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) return false;
    return S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) || S_ISCHR(info.st_mode);
}

SpooledInput::SpooledInput(FileHandle handle, int64_t size, std::string name)
    : FHandle(handle), FSize(size),
      FName(name.empty() ? "/proc/self/fd/" + std::to_string(handle) : std::move(name)) {}

SpooledInput::~SpooledInput() {
    ::close(FHandle);
}

std::unique_ptr<SpooledInput> SpoolStream(const std::string& name,
                                          const std::function<bool(int64_t)>& keepGoing) {
    Descriptor stream;
    // Standard input is read through its own descriptor: its flags are shared with the
    // processes around this one and stay as they are.
    if (name == StandardInputName()) {
        stream.handle = STDIN_FILENO;
    } else {
        // Not blocking at the open: a FIFO without a writer yet would hold the process
        // before any stop signal could be seen. Its own descriptor then blocks again.
        stream.handle = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (stream.handle < 0)
            throw EFOpenError("Cannot open file \"" + name + "\". " + reason(errno));
        stream.owned = true;
        const int flags = ::fcntl(stream.handle, F_GETFL);
        if (flags != -1) ::fcntl(stream.handle, F_SETFL, flags & ~O_NONBLOCK);
    }

    const std::string folder = temporaryFolder();
    Descriptor copy;
    copy.handle = createTemporaryFile(folder);
    if (copy.handle < 0)
        throw EFCreateError("Cannot create a temporary file in \"" + folder + "\". " +
                            reason(errno));
    copy.owned = true;

    std::vector<char> block(blockSize);
    int64_t total = 0;
    // poll reports nothing on a FIFO whose writer has not come yet, so a read that gives 0
    // bytes after poll said ready is the end.
    for (;;) {
        pollfd wait{stream.handle, POLLIN, 0};
        const int ready = ::poll(&wait, 1, waitMilliseconds);
        if (ready < 0 && errno != EINTR)
            throw EReadError("Error reading file \"" + name + "\". " + reason(errno));
        if (ready <= 0) {
            if (!keepGoing(total)) return nullptr;
            continue;
        }
        const ssize_t got = ::read(stream.handle, block.data(), block.size());
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                if (!keepGoing(total)) return nullptr;
                continue;
            }
            throw EReadError("Error reading file \"" + name + "\". " + reason(errno));
        }
        if (got == 0) break;
        if (!roomFor(copy.handle, static_cast<uint64_t>(got)))
            throw EWriteError("Error writing a temporary file in \"" + folder + "\". The copy of " +
                              "the input, " + std::to_string(total) + " bytes so far, " +
                              "would fill the disk; TMPDIR names a folder with more room");
        // Some file systems fail a write that a signal interrupts (ENOSPC, not EINTR): after
        // a stop request that is the stop, not an error.
        if (const int error = writeAll(copy.handle, block.data(), static_cast<std::size_t>(got))) {
            if (!keepGoing(total)) return nullptr;
            throw EWriteError("Error writing a temporary file in \"" + folder + "\". " +
                              reason(error) + " (after " + std::to_string(total) + " bytes)");
        }
        total += got;
        if (!keepGoing(total)) return nullptr;
    }
    copy.owned = false;
    return std::make_unique<SpooledInput>(copy.handle, total);
}
