#include "FileNames.h"

#include "WinText.h"

bool FileExists(const std::string& name) {
    if (name.empty()) return false;
    const DWORD attributes = ::GetFileAttributesW(WideName(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& name) {
    if (name.empty()) return false;
    const DWORD attributes = ::GetFileAttributesW(WideName(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// The volume and file index of what the name reaches, and whether it is a file on a disk
// (not a device such as NUL or a pipe); false when it cannot be opened. No data access is
// asked, so a file another stream holds without sharing still answers.
bool identityOf(const std::string& name, BY_HANDLE_FILE_INFORMATION& info, bool& onDisk) {
    HANDLE file = ::CreateFileW(WideName(name).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    onDisk = ::GetFileType(file) == FILE_TYPE_DISK;
    const bool known = ::GetFileInformationByHandle(file, &info) != 0;
    ::CloseHandle(file);
    return known;
}

} // namespace

bool RegularFileExists(const std::string& name) {
    BY_HANDLE_FILE_INFORMATION info{};
    bool onDisk = false;
    return !name.empty() && identityOf(name, info, onDisk) && onDisk &&
           !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SameFile(const std::string& first, const std::string& second) {
    BY_HANDLE_FILE_INFORMATION one{}, other{};
    bool onDisk = false;
    if (first.empty() || second.empty() || !identityOf(first, one, onDisk) ||
        !identityOf(second, other, onDisk))
        return false;
    return one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
           one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}
