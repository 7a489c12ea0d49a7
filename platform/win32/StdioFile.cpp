#include "StdioFile.h"

#include "Exceptions.h"
#include "SystemIo.h"
#include "WinText.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <io.h>

namespace {

[[noreturn]] void refuse(const std::string& name, const std::string& reason) {
    throw EFCreateError("Cannot create file \"" + name + "\". " + reason);
}

} // namespace

std::FILE* OpenStdioFile(const std::string& name, const char* mode) {
    std::string flags = mode;
    if (flags.find('b') == std::string::npos) flags += 'b';
    const std::wstring wideMode(flags.begin(), flags.end());
    return ::_wfopen(WideName(name).c_str(), wideMode.c_str());
}

const char* NullDeviceName() {
    return "NUL";
}

int64_t NamedFileSize(const std::string& name) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(WideName(name).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    return (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::FILE* CreateLogFile(const std::string& name, const std::vector<std::string>& others) {
    // Not emptied at open: a log name that reaches the input must leave it whole.
    HANDLE handle = ::CreateFileW(WideName(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        const DWORD attributes = ::GetFileAttributesW(WideName(name).c_str());
        if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY))
            refuse(name, std::strerror(EISDIR));
        refuse(name, std::strerror(ErrnoFromWin32(error)));
    }
    const bool disk = ::GetFileType(handle) == FILE_TYPE_DISK;
    bool clash = false;
    for (const std::string& other : others)
        clash = clash || (disk && !other.empty() && IsSameFile(handle, other.c_str()));
    if (clash) {
        ::CloseHandle(handle);
        refuse(name, "It is the input or the output of the run");
    }
    if (disk && !::SetEndOfFile(handle)) {
        const int error = SetErrnoFromLastError();
        ::CloseHandle(handle);
        refuse(name, std::strerror(error));
    }
    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (descriptor < 0) {
        ::CloseHandle(handle);
        refuse(name, std::strerror(EMFILE));
    }
    std::FILE* file = ::_fdopen(descriptor, "wb");
    if (file == nullptr) {
        const int error = errno;
        ::_close(descriptor);
        refuse(name, std::strerror(error));
    }
    return file;
}

// The runtime (msvcrt) has no unlocked fwrite; the lock is one per line only.
std::size_t WriteUnlocked(const void* bytes, std::size_t count, std::FILE* stream) {
    return std::fwrite(bytes, 1, count, stream);
}

int PutUnlocked(int c, std::FILE* stream) {
    return _putc_nolock(c, stream);
}
