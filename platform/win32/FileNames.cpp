#include "FileNames.h"

#include "Exceptions.h"
#include "WinText.h"

#include <cerrno>
#include <cstring>
#include <random>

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
    const std::optional<std::pair<uint64_t, uint64_t>> one = FileIdentity(first);
    return one && one == FileIdentity(second);
}

std::optional<std::pair<uint64_t, uint64_t>> FileIdentity(const std::string& name) {
    if (name.empty()) return std::nullopt;
    HANDLE file = ::CreateFileW(WideName(name).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(file, &info) != 0;
    ::CloseHandle(file);
    if (!known) return std::nullopt;
    return std::pair<uint64_t, uint64_t>(info.dwVolumeSerialNumber,
                                         (static_cast<uint64_t>(info.nFileIndexHigh) << 32) |
                                             info.nFileIndexLow);
}

void LinkOver(const std::string& existing, const std::string& name) {
    const std::size_t slash = name.find_last_of("/\\");
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    std::random_device seed;
    std::mt19937 numbers(seed() ^ ::GetCurrentProcessId());
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        const std::wstring hidden =
            WideName(name.substr(0, start) + "." + name.substr(start, 200) + ".bytereplace-" +
                     std::to_string(numbers() % 100000000));
        if (!::CreateHardLinkW(hidden.c_str(), WideName(existing).c_str(), nullptr)) {
            const DWORD failure = ::GetLastError();
            error = failure == ERROR_ALREADY_EXISTS || failure == ERROR_FILE_EXISTS
                        ? EEXIST
                        : SetErrnoFromLastError();
            continue;
        }
        if (::MoveFileExW(hidden.c_str(), WideName(name).c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return;
        error = SetErrnoFromLastError();
        ::DeleteFileW(hidden.c_str());
    }
    throw EWriteError("Error writing file \"" + name + "\". " + std::strerror(error));
}
