#include "OutputName.h"

#include "StreamBookkeeping.h"
#include "SystemIo.h"
#include "WinText.h"

#include <cerrno>
#include <cstring>

namespace {

// Opened without taking any access, so even a file another program holds answers.
HANDLE look(const std::string& name) {
    return ::CreateFileW(WideName(name).c_str(), 0,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::string folderOf(const std::string& name) {
    const std::size_t slash = name.find_last_of("/\\:");
    if (slash == std::string::npos) return ".";
    if (name[slash] == ':' || slash == 0 || (slash == 2 && name[1] == ':'))
        return name.substr(0, slash + 1);
    return name.substr(0, slash);
}

} // namespace

OutputNameKind LookAtOutputName(const std::string& name) {
    const HANDLE handle = look(name);
    if (handle == INVALID_HANDLE_VALUE) return OutputNameKind::Free;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool file = ::GetFileType(handle) == FILE_TYPE_DISK &&
                      ::GetFileInformationByHandle(handle, &info) &&
                      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    ::CloseHandle(handle);
    return file ? OutputNameKind::ExistingFile : OutputNameKind::Other;
}

bool NamesSameFile(const std::string& a, const std::string& b) {
    const HANDLE handle = look(a);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool same = IsSameFile(handle, b.c_str());
    ::CloseHandle(handle);
    return same;
}

std::string OutputCreationProblem(const std::string& name) {
    const DWORD attributes = ::GetFileAttributesW(WideName(name).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return streams::createMessage(name, std::strerror(EISDIR));
    if (LookAtOutputName(name) == OutputNameKind::Other) return {};
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return streams::createMessage(name, std::strerror(EACCES));
    const DWORD folder = ::GetFileAttributesW(WideName(folderOf(name)).c_str());
    if (folder == INVALID_FILE_ATTRIBUTES)
        return streams::createMessage(name, std::strerror(ErrnoFromWin32(::GetLastError())));
    if ((folder & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return streams::createMessage(name, std::strerror(ENOTDIR));
    return {};
}
