#include "BackupFile.h"

#include "Exceptions.h"
#include "FileNames.h"
#include "FileStream.h"
#include "WinText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

// A hidden name beside the backup's: ".NAME.bytereplace-XXXXXXXX".
std::string hiddenName(const std::string& backupName, unsigned number) {
    // For "C:\data\a.txt" and number 42 this gives "C:\data\.a.txt.bytereplace-0000002a"; a name
    // without a folder stays relative. Sharing the backup's folder lets Keep finish with a plain
    // rename.
    const std::size_t slash = backupName.find_last_of("/\\");
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    char tag[16];
    std::snprintf(tag, sizeof tag, "%08x", number);
    return backupName.substr(0, start) + "." + backupName.substr(start) + ".bytereplace-" + tag;
}

} // namespace

BackupFile::BackupFile(const std::string& file, const std::string& backupName)
    : FFile(file), FBackupName(backupName) {
    const DWORD attributes = ::GetFileAttributesW(WideName(backupName).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw EFCreateError("Cannot create file \"" + backupName + "\". " + std::strerror(EISDIR));
}

BackupFile::~BackupFile() = default;

// The original still has FILE's name here (nothing holds it once the input is closed): a hard
// link of it under a hidden name, or a copy, then moved over an older backup.
void BackupFile::Withdraw() {
    if (FMadeName) ::DeleteFileW(WideName(FBackupName).c_str());
    FMadeName = false;
}

void BackupFile::Keep(const TFileStream&) {
    std::random_device seed;
    std::mt19937 numbers(seed() ^ ::GetCurrentProcessId() ^
                         static_cast<unsigned>(::GetTickCount64()));
    // Already a name of the original: it is the backup as it stands.
    const auto original = FileIdentity(FFile);
    if (original && FileIdentity(FBackupName) == original) return;
    const std::wstring file = WideName(FFile);
    const bool existed =
        ::GetFileAttributesW(WideName(FBackupName).c_str()) != INVALID_FILE_ATTRIBUTES;
    int error = EEXIST;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring hidden = WideName(hiddenName(FBackupName, numbers()));
        bool made = ::CreateHardLinkW(hidden.c_str(), file.c_str(), nullptr) != 0;
        if (!made) {
            const DWORD failure = ::GetLastError();
            if (failure == ERROR_ALREADY_EXISTS || failure == ERROR_FILE_EXISTS) continue;
            // No hard links here (FAT, some network shares): a copy of the bytes.
            made = ::CopyFileW(file.c_str(), hidden.c_str(), TRUE) != 0;
        }
        if (!made) {
            error = SetErrnoFromLastError();
            break;
        }
        if (::MoveFileExW(hidden.c_str(), WideName(FBackupName).c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            // A move between two names of one file may leave both (as POSIX rename does).
            ::DeleteFileW(hidden.c_str());
            FMadeName = !existed;
            return;
        }
        error = SetErrnoFromLastError();
        ::DeleteFileW(hidden.c_str());
        break;
    }
    throw EWriteError("Error writing file \"" + FBackupName + "\". " + std::strerror(error));
}
