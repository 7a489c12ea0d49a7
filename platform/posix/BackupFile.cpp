#include "BackupFile.h"

#include "Exceptions.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::string hiddenName(const std::string& backupName, unsigned number) {
    const std::filesystem::path path(backupName);
    char tag[16];
    std::snprintf(tag, sizeof tag, "%08x", number);
    std::string entry = ".";
    entry += path.filename().string();
    entry += ".bytereplace-";
    entry += tag;
    return (path.parent_path() / entry).string();
}

} // namespace

BackupFile::BackupFile(const std::string& file, const std::string& backupName)
    : FBackupName(backupName) {
    // Refused before the run: once the file has its new content the original must not be
    // lost because its backup cannot take a name.
    std::error_code statError;
    if (std::filesystem::is_directory(backupName, statError))
        throw EFCreateError("Cannot create file \"" + backupName + "\". " + std::strerror(EISDIR));
    std::random_device seed;
    std::mt19937 numbers(seed());
    int error = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        FHiddenName = hiddenName(backupName, numbers());
        if (::linkat(AT_FDCWD, file.c_str(), AT_FDCWD, FHiddenName.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return;
        error = errno;
        if (error == EEXIST) continue;
        // No hard links here (some network and FAT file systems): a copy of the bytes.
        if (error == EPERM || error == ENOTSUP || error == EMLINK || error == EXDEV) {
            std::error_code copyError;
            if (std::filesystem::copy_file(file, FHiddenName, copyError)) return;
            error = copyError.value();
            std::filesystem::remove(FHiddenName, copyError);
        }
        break;
    }
    FHiddenName.clear();
    throw EFCreateError("Cannot create file \"" + backupName + "\". " + std::strerror(error));
}

BackupFile::~BackupFile() {
    if (!FHiddenName.empty()) ::unlink(FHiddenName.c_str());
}

void BackupFile::Keep() {
    if (::rename(FHiddenName.c_str(), FBackupName.c_str()) == 0) {
        FHiddenName.clear();
        return;
    }
    const int error = errno;
    // The file has its new content by now: the original stays under its hidden name.
    const std::string hidden = std::exchange(FHiddenName, std::string());
    throw EWriteError("Error writing file \"" + FBackupName + "\". " + std::strerror(error) +
                      "; the original is kept as \"" + hidden + "\"");
}
