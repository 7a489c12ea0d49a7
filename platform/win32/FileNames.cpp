#include "FileNames.h"

#include "WinText.h"

bool FileExists(const std::string& name) {
    if (name.empty()) return false;
    const DWORD attributes = ::GetFileAttributesW(WideName(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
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
