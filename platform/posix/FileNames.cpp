/*
 * Looks names up through stat, which follows symbolic links, so a link counts as its target and a
 * dangling one as nothing; LinkOver gives an existing file a further name, replacing what had it.
 */
#include "FileNames.h"

#include "Exceptions.h"

#include <cerrno>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool FileExists(const std::string& name) {
    struct stat info {};
    if (name.empty() || ::stat(name.c_str(), &info) != 0) return false;
    return !S_ISDIR(info.st_mode);
}

bool FolderExists(const std::string& name) {
    struct stat info {};
    return !name.empty() && ::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool RegularFileExists(const std::string& name) {
    struct stat info {};
    return !name.empty() && ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool SameFile(const std::string& first, const std::string& second) {
    const std::optional<std::pair<uint64_t, uint64_t>> one = FileIdentity(first);
    // Two missing files would both give nullopt and compare equal, so the first must exist.
    return one && one == FileIdentity(second);
}

std::optional<std::pair<uint64_t, uint64_t>> FileIdentity(const std::string& name) {
    struct stat info {};
    if (name.empty() || ::stat(name.c_str(), &info) != 0) return std::nullopt;
    return std::pair<uint64_t, uint64_t>(info.st_dev, info.st_ino);
}

void LinkOver(const std::string& existing, const std::string& name) {
    const std::size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    std::string entry = name.substr(slash == std::string::npos ? 0 : slash + 1);
    // Leaves room for the hidden parts: 1 + 200 + 13 + at most 8 digits = 222 bytes, within the
    // usual 255.
    entry.resize(std::min<std::size_t>(entry.size(), 200));
    std::random_device seed;
    std::mt19937 numbers(seed());
    int error = EEXIST;
    // A taken hidden name (EEXIST) draws another number; other link errors end the loop and are
    // thrown below.
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        const std::string hidden =
            folder + "." + entry + ".bytereplace-" + std::to_string(numbers() % 100000000);
        if (::linkat(AT_FDCWD, existing.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) !=
            0) {
            error = errno;
            continue;
        }
        // linkat refuses a name already taken, while rename replaces it in one step.
        if (::rename(hidden.c_str(), name.c_str()) == 0) return;
        error = errno;
        ::unlink(hidden.c_str());
    }
    throw EWriteError("Error writing file \"" + name + "\". " + std::strerror(error));
}
