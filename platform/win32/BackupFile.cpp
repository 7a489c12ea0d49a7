/*
 * Gives the original file a second, hidden name beside the wanted backup, by hard link or else by
 * copying, and moves it onto the backup's name when Keep is called. FHiddenName carries the state:
 * while it holds a name the destructor deletes that file, and Keep empties it on success and
 * failure alike. An object destroyed without Keep therefore leaves an earlier backup as it was.
 */
#include "BackupFile.h"

#include "Exceptions.h"
#include "WinText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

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
    : FBackupName(backupName) {
    const DWORD attributes = ::GetFileAttributesW(WideName(backupName).c_str());
    // A directory of that name is refused here, before anything is linked or copied, and not as
    // late as Keep.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw EFCreateError("Cannot create file \"" + backupName + "\". " + std::strerror(EISDIR));
    std::random_device seed;
    std::mt19937 numbers(seed() ^ ::GetCurrentProcessId() ^
                         static_cast<unsigned>(::GetTickCount64()));
    int error = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        FHiddenName = hiddenName(backupName, numbers());
        const std::wstring hidden = WideName(FHiddenName);
        // A link shares the file's data, so it preserves the old content only if the file is later
        // replaced, not rewritten in place.
        if (::CreateHardLinkW(hidden.c_str(), WideName(file).c_str(), nullptr)) return;
        DWORD failure = ::GetLastError();
        // Only a taken name is worth another number; any other failure falls to the copy, whose
        // own failure ends the loop.
        if (failure == ERROR_ALREADY_EXISTS || failure == ERROR_FILE_EXISTS) continue;
        // No hard links here (FAT, some network shares): a copy of the bytes.
        if (::CopyFileW(WideName(file).c_str(), hidden.c_str(), TRUE)) return;
        failure = ::GetLastError();
        error = ErrnoFromWin32(failure);
        break;
    }
    FHiddenName.clear();
    // An error still at 0 means that all 100 names were taken.
    throw EFCreateError("Cannot create file \"" + backupName + "\". " +
                        std::strerror(error != 0 ? error : EEXIST));
}

BackupFile::~BackupFile() {
    if (!FHiddenName.empty()) ::DeleteFileW(WideName(FHiddenName).c_str());
}

void BackupFile::Keep() {
    if (::MoveFileExW(WideName(FHiddenName).c_str(), WideName(FBackupName).c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        FHiddenName.clear();
        return;
    }
    const int error = SetErrnoFromLastError();
    // The file has its new content by now: the original stays under its hidden name.
    const std::string hidden = std::exchange(FHiddenName, std::string());
    throw EWriteError("Error writing file \"" + FBackupName + "\". " + std::strerror(error) +
                      "; the original is kept as \"" + hidden + "\"");
}
