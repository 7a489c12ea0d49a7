#include "FileStream.h"

#include "Exceptions.h"
#include "SystemIo.h"
#include "WinText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

namespace {

// Every file this process holds through a stream, by volume serial and file index: the
// output must never be emptied while it is the open input, whatever name reaches it.
std::mutex heldFilesMutex;
std::set<std::pair<uint64_t, uint64_t>> heldFiles;

std::string reasonText(int error) {
    return std::strerror(error);
}

std::string openMessage(const std::string& name, const std::string& reason) {
    return "Cannot open file \"" + name + "\". " + reason;
}

std::string createMessage(const std::string& name, const std::string& reason) {
    return "Cannot create file \"" + name + "\". " + reason;
}

const char* inUseReason = "The file is in use by another stream";
const char* notRegularReason = "Not a regular file";

// Why CreateFileW refused a name, in the words the POSIX streams use.
std::string openFailure(const std::wstring& name, DWORD error) {
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return inUseReason;
    if (error == ERROR_ACCESS_DENIED) {
        const DWORD attributes = ::GetFileAttributesW(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return reasonText(EISDIR);
    }
    return reasonText(ErrnoFromWin32(error));
}

bool isDiskFile(FileHandle handle) {
    return ::GetFileType(handle) == FILE_TYPE_DISK;
}

// ReadFile and WriteFile take at most 4 GiB - 1 at a time.
constexpr int64_t largestTransfer = int64_t(1) << 30;

} // namespace

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : FFileName(fileName) {
    const bool create = mode == fmCreate;
    auto fail = [&](const std::string& reason) {
        const FileHandle handle = std::exchange(FHandle, noFileHandle);
        if (handle != noFileHandle) CurrentSystemIo().close(handle);
        if (create) throw EFCreateError(createMessage(fileName, reason));
        throw EFOpenError(openMessage(fileName, reason));
    };

    const std::wstring wide = WideName(fileName);
    if (wide.empty()) fail(reasonText(ENOENT));
    // No share mode: while the run holds the file, no other opening for reading, writing
    // or deleting succeeds, in this process or another.
    const DWORD access = create ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    FHandle = ::CreateFileW(wide.c_str(), access, 0, nullptr, create ? OPEN_ALWAYS : OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (FHandle == INVALID_HANDLE_VALUE) {
        FHandle = noFileHandle;
        fail(openFailure(wide, ::GetLastError()));
    }

    const DWORD type = ::GetFileType(FHandle);
    if (type == FILE_TYPE_PIPE) fail(notRegularReason);
    // A character device (NUL, a console) is shared by every process: it is not held.
    if (type != FILE_TYPE_DISK) return;

    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(FHandle, &info)) fail(reasonText(SetErrnoFromLastError()));
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) fail(reasonText(EISDIR));
    FVolume = info.dwVolumeSerialNumber;
    FFileIndex = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    {
        std::lock_guard lock(heldFilesMutex);
        if (heldFiles.count({FVolume, FFileIndex}) != 0) {
            FVolume = FFileIndex = 0;
            fail(inUseReason);
        }
        heldFiles.insert({FVolume, FFileIndex});
    }
    if (create && !::SetEndOfFile(FHandle)) {
        const int error = SetErrnoFromLastError();
        Release();
        fail(reasonText(error));
    }
}

TFileStream::~TFileStream() {
    Release();
}

FileHandle TFileStream::Detach() noexcept {
    if (FVolume != 0 || FFileIndex != 0) {
        std::lock_guard lock(heldFilesMutex);
        heldFiles.erase({FVolume, FFileIndex});
    }
    return std::exchange(FHandle, noFileHandle);
}

void TFileStream::Release() noexcept {
    if (FHandle != noFileHandle) CurrentSystemIo().close(Detach());
}

EReadError TFileStream::ReadError(const std::string& reason) const {
    return EReadError("Error reading file \"" + FFileName + "\". " + reason);
}

EWriteError TFileStream::WriteError(int error) const {
    return EWriteError("Error writing file \"" + FFileName + "\". " + reasonText(error));
}

int64_t TFileStream::Size() const {
    if (!isDiskFile(FHandle)) return 0;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(FHandle, &size)) throw ReadError(reasonText(SetErrnoFromLastError()));
    return size.QuadPart;
}

void TFileStream::SetPosition(int64_t position) {
    LARGE_INTEGER to{};
    to.QuadPart = position;
    if (position < 0 || !::SetFilePointerEx(FHandle, to, nullptr, FILE_BEGIN))
        throw EReadError("Error seeking in file \"" + FFileName + "\". " +
                         reasonText(position < 0 ? EINVAL : SetErrnoFromLastError()));
    FPosition = position;
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
    auto* bytes = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const auto ask = static_cast<size_t>(std::min(count - done, largestTransfer));
        const ssize_t got = CurrentSystemIo().read(FHandle, bytes + done, ask);
        if (got == 0) break;
        if (got < 0) throw ReadError(reasonText(errno));
        done += got;
        FPosition += got;
    }
    return done;
}

void TFileStream::Write(const void* buffer, int64_t count) {
    const auto* bytes = static_cast<const char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const auto give = static_cast<size_t>(std::min(count - done, largestTransfer));
        const ssize_t put = CurrentSystemIo().write(FHandle, bytes + done, give);
        if (put <= 0) throw WriteError(put < 0 ? errno : EIO);
        done += put;
        FPosition += put;
    }
}

void TFileStream::Flush() {
    // NUL and a console have nothing to flush, and FlushFileBuffers refuses them.
    if (!isDiskFile(FHandle)) return;
    if (CurrentSystemIo().fsync(FHandle) == 0) return;
    const int error = errno;
    if (error == EINVAL) return;
    throw WriteError(error);
}

void TFileStream::Close() {
    if (FHandle == noFileHandle) return;
    if (CurrentSystemIo().close(Detach()) != 0) throw WriteError(errno);
}
