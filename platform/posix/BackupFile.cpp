#include "BackupFile.h"

#include "Exceptions.h"
#include "FileStream.h"
#include "SystemIo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ".NAME.bytereplace-XXXXXXXX" beside the backup, NAME shortened so that the entry fits the
// longest name the folder takes.
std::string hiddenName(const std::string& backupName, unsigned number) {
    const std::filesystem::path path(backupName);
    char tag[16];
    std::snprintf(tag, sizeof tag, "%08x", number);
    const std::string suffix = std::string(".bytereplace-") + tag;
    std::string entry = path.filename().string();
    const std::size_t room = NAME_MAX - 1 - suffix.size();
    if (entry.size() > room) entry.resize(room);
    return (path.parent_path() / ("." + entry + suffix)).string();
}

EWriteError backupError(const std::string& backupName, int error) {
    return EWriteError("Error writing file \"" + backupName + "\". " + std::strerror(error));
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A copy of the original's bytes under `name` (new, created here), synced; false with errno.
bool copyTo(int original, const struct stat& info, const std::string& name) {
    const int copy = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC,
                            info.st_mode & 0777);
    if (copy < 0) return false;
    char buffer[1 << 16];
    off_t at = 0;
    bool copied = true;
    for (;;) {
        const ssize_t got = ::pread(original, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        for (ssize_t done = 0; copied && done < got;) {
            const ssize_t put = ::write(copy, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                if (put == 0) errno = EIO;
                copied = false;
            } else {
                done += put;
            }
        }
        if (!copied) break;
        at += got;
    }
    if (copied && ::fsync(copy) != 0) copied = false;
    const int error = errno;
    if (::close(copy) != 0 && copied && errno != EINTR) copied = false;
    if (!copied) {
        ::unlink(name.c_str());
        errno = error;
    }
    return copied;
}

} // namespace

BackupFile::BackupFile(const std::string& file, const std::string& backupName)
    : FFile(file), FBackupName(backupName) {
    std::error_code statError;
    if (std::filesystem::is_directory(backupName, statError))
        throw EFCreateError("Cannot create file \"" + backupName + "\". " + std::strerror(EISDIR));
}

BackupFile::~BackupFile() = default;

void BackupFile::Withdraw() {
    if (FMadeName) ::unlink(FBackupName.c_str());
    FMadeName = false;
}

void BackupFile::Keep(const TFileStream& output) {
    const int original = output.ReplacedFileHandle();
    struct stat info {};
    if (original < 0 || ::fstat(original, &info) != 0)
        throw backupError(FBackupName, original < 0 ? EBADF : errno);
    struct stat existing {};
    const bool exists = ::lstat(FBackupName.c_str(), &existing) == 0;
    // Already a name of the original: it is the backup as it stands.
    if (exists && sameFile(existing, info)) return;
    if (exists && S_ISDIR(existing.st_mode)) throw backupError(FBackupName, EISDIR);

    SystemIo& io = CurrentSystemIo();
    const std::string from = "/proc/self/fd/" + std::to_string(original);
    // Where the name is free it is made at once; else under a hidden name first, which then
    // replaces the older backup in one step.
    if (!exists) {
        if (io.linkat(AT_FDCWD, from.c_str(), AT_FDCWD, FBackupName.c_str(), AT_SYMLINK_FOLLOW) ==
            0) {
            FMadeName = true;
            return;
        }
        if (errno != EPERM && errno != ENOTSUP && errno != EMLINK && errno != EXDEV &&
            errno != EEXIST)
            throw backupError(FBackupName, errno);
    }
    std::random_device seed;
    std::mt19937 numbers(seed());
    int error = EEXIST;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string hidden = hiddenName(FBackupName, numbers());
        bool made =
            io.linkat(AT_FDCWD, from.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) == 0;
        error = errno;
        if (!made && error == EEXIST) continue;
        // No hard links here (some network and FAT file systems), or the original lies on
        // another file system (FILE is a symbolic link): a copy of its bytes.
        if (!made && (error == EPERM || error == ENOTSUP || error == EMLINK || error == EXDEV)) {
            made = copyTo(original, info, hidden);
            error = errno;
            if (!made && error == EEXIST) continue;
        }
        if (!made) break;
        if (io.renameat(AT_FDCWD, hidden.c_str(), AT_FDCWD, FBackupName.c_str()) == 0) {
            FMadeName = !exists;
            return;
        }
        error = errno;
        ::unlink(hidden.c_str());
        break;
    }
    throw backupError(FBackupName, error);
}
