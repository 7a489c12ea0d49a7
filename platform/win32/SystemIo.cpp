/*
 * Wraps Win32 file calls so that they answer as POSIX ones do, with a count or 0 on success and -1
 * with errno set on failure, and gathers them in one replaceable table. CurrentSystemIo hands that
 * shared table out by reference, so a change made through it lasts until ResetSystemIo. The offset
 * and identity queries go straight to Windows and set no errno.
 */
#include "SystemIo.h"

#include "WinText.h"

#include <algorithm>

namespace {

// Win32 takes a 32-bit count, so a request of exactly 4 GiB would be cut to 0. Larger requests end
// as short transfers, and the caller must repeat the call for the rest.
constexpr size_t largestTransfer = size_t(1) << 30;

ssize_t readFile(FileHandle file, void* buffer, size_t count) {
    DWORD got = 0;
    if (!::ReadFile(file, buffer, static_cast<DWORD>(std::min(count, largestTransfer)), &got,
                    nullptr)) {
        // A pipe whose writer has gone has reached its end.
        if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;
        SetErrnoFromLastError();
        return -1;
    }
    return static_cast<ssize_t>(got);
}

ssize_t writeFile(FileHandle file, const void* buffer, size_t count) {
    DWORD put = 0;
    if (!::WriteFile(file, buffer, static_cast<DWORD>(std::min(count, largestTransfer)), &put,
                     nullptr)) {
        SetErrnoFromLastError();
        return -1;
    }
    return static_cast<ssize_t>(put);
}

int flushFile(FileHandle file) {
    if (::FlushFileBuffers(file)) return 0;
    SetErrnoFromLastError();
    return -1;
}

int closeFile(FileHandle file) {
    if (::CloseHandle(file)) return 0;
    SetErrnoFromLastError();
    return -1;
}

int moveFile(const wchar_t* from, const wchar_t* to) {
    // Without permission to copy, a move to another volume fails instead of turning into a slow,
    // divisible copy.
    if (::MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    SetErrnoFromLastError();
    return -1;
}

SystemIo currentTable = RealSystemIo();

bool fileIdentity(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
    return ::GetFileInformationByHandle(file, &info) != 0;
}

} // namespace

SystemIo RealSystemIo() {
    return SystemIo{readFile, writeFile, flushFile, closeFile, moveFile};
}

SystemIo& CurrentSystemIo() {
    return currentTable;
}

void ResetSystemIo() {
    currentTable = RealSystemIo();
}

int64_t CurrentOffset(FileHandle file) {
    LARGE_INTEGER zero{}, at{};
    if (!::SetFilePointerEx(file, zero, &at, FILE_CURRENT)) return -1;
    return at.QuadPart;
}

bool IsSameFile(FileHandle file, const char* name) {
    // No data access asked: the metadata can be read even while a stream holds the file.
    HANDLE named = ::CreateFileW(WideName(name).c_str(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION open{}, other{};
    // Serial number and file index together identify a file, so two hard links to it compare
    // equal. Both handles stay open until the comparison is done, since an index may be reused
    // once its file is gone.
    const bool same = fileIdentity(file, open) && fileIdentity(named, other) &&
                      open.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
                      open.nFileIndexHigh == other.nFileIndexHigh &&
                      open.nFileIndexLow == other.nFileIndexLow;
    ::CloseHandle(named);
    return same;
}
