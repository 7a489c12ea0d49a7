#include "LogFile.h"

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

// The full names, compared as the file system compares them (case aside); also for a name
// not created yet (an output that takes its name at the end of the run).
bool samePath(const std::string& a, const std::string& b) {
    wchar_t fullA[4096], fullB[4096];
    const DWORD lengthA = ::GetFullPathNameW(WideName(a).c_str(), 4096, fullA, nullptr);
    const DWORD lengthB = ::GetFullPathNameW(WideName(b).c_str(), 4096, fullB, nullptr);
    return lengthA > 0 && lengthA < 4096 && lengthB > 0 && lengthB < 4096 &&
           ::CompareStringOrdinal(fullA, static_cast<int>(lengthA), fullB,
                                  static_cast<int>(lengthB), TRUE) == CSTR_EQUAL;
}

} // namespace

void CheckLogFile(const std::string& name, const std::vector<std::string>& runFiles) {
    // Looked at without taking any access, so even a file a stream holds answers.
    HANDLE look = ::CreateFileW(WideName(name).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // A character device (NUL, a console) keeps nothing that a log could overwrite: it may
    // be the output's device too.
    const bool device = look != INVALID_HANDLE_VALUE && ::GetFileType(look) == FILE_TYPE_CHAR;
    bool clash = false;
    for (const std::string& file : runFiles)
        clash = clash || (!device && !file.empty() &&
                          (samePath(name, file) ||
                           (look != INVALID_HANDLE_VALUE && IsSameFile(look, file.c_str()))));
    if (look != INVALID_HANDLE_VALUE) ::CloseHandle(look);
    if (clash) refuse(name, "It is the input or the output of the run");
}

std::FILE* CreateLogFile(const std::string& name, const std::vector<std::string>& runFiles) {
    CheckLogFile(name, runFiles);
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
    for (const std::string& other : runFiles)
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

// Not _isatty: it is true for every character device, NUL included.
bool IsTerminalStream(std::FILE* stream) {
    DWORD mode = 0;
    return ::GetConsoleMode(StreamHandle(stream), &mode) != 0;
}
