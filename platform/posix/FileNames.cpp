#include "FileNames.h"

#include <sys/stat.h>

bool FileExists(const std::string& name) {
    struct stat info {};
    if (name.empty() || ::stat(name.c_str(), &info) != 0) return false;
    return !S_ISDIR(info.st_mode);
}

std::optional<std::pair<uint64_t, uint64_t>> FileIdentity(const std::string& name) {
    struct stat info {};
    if (name.empty() || ::stat(name.c_str(), &info) != 0) return std::nullopt;
    return std::pair<uint64_t, uint64_t>(info.st_dev, info.st_ino);
}
