/*
 * Wraps stdio and stat calls for the platform.
 */
#include "StdioFile.h"

#include <sys/stat.h>

std::FILE* OpenStdioFile(const std::string& name, const char* mode) {
    // The added "e" makes glibc open the file close-on-exec.
    return std::fopen(name.c_str(), (std::string(mode) + "e").c_str());
}

const char* NullDeviceName() {
    return "/dev/null";
}

// Returns 0 for missing and non-regular files too, so 0 does not prove an empty file.
int64_t NamedFileSize(const std::string& name) {
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    return info.st_size;
}

std::size_t WriteUnlocked(const void* bytes, std::size_t count, std::FILE* stream) {
    return fwrite_unlocked(bytes, 1, count, stream);
}

int PutUnlocked(int c, std::FILE* stream) {
    return fputc_unlocked(c, stream);
}
