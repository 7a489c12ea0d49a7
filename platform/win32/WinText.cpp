/*
 * Converts text, error codes and stream handles between the C and POSIX conventions of the callers
 * and those of Win32. Both text conversions call the API twice, first for the length and then for
 * the data. SetErrnoFromLastError must directly follow the failed call, because another system
 * call may overwrite the last error.
 */
#include "WinText.h"

#include <cerrno>
#include <vector>

#include <io.h>

std::wstring WideName(const std::string& name) {
    // The API reports a length of 0 as an error, so an empty name is answered here.
    if (name.empty()) return {};
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), wide.data(),
                          length);
    // Short names, and names that already bypass the system's parsing, go as they are.
    if (wide.size() < MAX_PATH - 12 || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
    // Reached from 248 characters on (260 less 12), the system's limit for directory paths. The
    // prefix turns off the system's parsing, so relative parts and forward slashes must be
    // resolved first.
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return wide;
    std::vector<wchar_t> full(needed + 1);
    const DWORD got = ::GetFullPathNameW(wide.c_str(), needed + 1, full.data(), nullptr);
    // On success the count leaves out the terminator; a larger one asks for more room, as when the
    // current directory changed between the calls. The plain name is then used.
    if (got == 0 || got > needed) return wide;
    const std::wstring path(full.data(), got);
    // A share such as \\server\data becomes \\?\UNC\server\data, its own two backslashes dropped.
    if (path.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + path.substr(2);
    return L"\\\\?\\" + path;
}

std::string Utf8Text(const wchar_t* text, int length) {
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, length, narrow.data(), bytes, nullptr, nullptr);
    // With a negative length the API converts the terminator too: "abc" gives 4 bytes, of which 3
    // are kept.
    if (length < 0 && !narrow.empty() && narrow.back() == '\0') narrow.pop_back();
    return narrow;
}

int ErrnoFromWin32(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_ACCESS:
    case ERROR_CANNOT_MAKE:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
        return EINVAL;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    default:
        return EIO;
    }
}

int SetErrnoFromLastError() {
    errno = ErrnoFromWin32(::GetLastError());
    return errno;
}

HANDLE StreamHandle(std::FILE* stream) {
    if (stream == nullptr) return INVALID_HANDLE_VALUE;
    const int descriptor = ::_fileno(stream);
    // The descriptor is negative when stdout or stderr has no output attached, as in a program
    // without a console.
    return descriptor < 0 ? INVALID_HANDLE_VALUE
                          : reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
}
