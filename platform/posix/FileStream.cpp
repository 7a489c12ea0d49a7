#include "FileStream.h"

#include "Exceptions.h"
#include "SystemIo.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every file this process holds through a stream. The advisory lock alone would catch a
// second opening, but some file systems emulate flock with per-process locks, and the
// output must never be emptied while it is the open input.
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

bool refusedKind(mode_t mode) {
    return S_ISDIR(mode) || S_ISFIFO(mode) || S_ISSOCK(mode);
}

std::string kindReason(mode_t mode) {
    return S_ISDIR(mode) ? reasonText(EISDIR) : std::string(notRegularReason);
}

} // namespace

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : FFileName(fileName) {
    const bool create = mode == fmCreate;
    auto fail = [&](const std::string& reason) {
        const int handle = std::exchange(FHandle, -1);
        if (handle >= 0) CurrentSystemIo().close(handle);
        if (create) throw EFCreateError(createMessage(fileName, reason));
        throw EFOpenError(openMessage(fileName, reason));
    };

    // O_NONBLOCK keeps a FIFO without a writer from blocking the open; it is cleared below.
    const int flags = (create ? O_RDWR | O_CREAT : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    FHandle = ::open(fileName.c_str(), flags, 0666);
    if (FHandle < 0) fail(reasonText(errno));

    struct stat info {};
    if (::fstat(FHandle, &info) != 0) fail(reasonText(errno));
    if (refusedKind(info.st_mode)) fail(kindReason(info.st_mode));
    // A character device (/dev/null, /dev/full, a terminal) is shared by every process on
    // the machine and has no content to lose: it is neither locked nor held, so a dry run
    // may read /dev/null and write to it too.
    if (!S_ISCHR(info.st_mode)) {
        std::lock_guard lock(heldFilesMutex);
        if (heldFiles.count({info.st_dev, info.st_ino}) != 0) fail(inUseReason);
        if (::flock(FHandle, LOCK_EX | LOCK_NB) != 0)
            fail(errno == EWOULDBLOCK ? std::string(inUseReason) : reasonText(errno));
        FVolume = info.st_dev;
        FFileIndex = info.st_ino;
        heldFiles.insert({FVolume, FFileIndex});
    }

    const int status = ::fcntl(FHandle, F_GETFL);
    if (status == -1 || ::fcntl(FHandle, F_SETFL, status & ~O_NONBLOCK) == -1) {
        const int error = errno;
        Release();
        fail(reasonText(error));
    }
    if (create && S_ISREG(info.st_mode) && ::ftruncate(FHandle, 0) != 0) {
        const int error = errno;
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
    return std::exchange(FHandle, -1);
}

void TFileStream::Release() noexcept {
    if (FHandle >= 0) CurrentSystemIo().close(Detach());
}

EReadError TFileStream::ReadError(const std::string& reason) const {
    return EReadError("Error reading file \"" + FFileName + "\". " + reason);
}

EWriteError TFileStream::WriteError(int error) const {
    return EWriteError("Error writing file \"" + FFileName + "\". " + reasonText(error));
}

int64_t TFileStream::Size() const {
    struct stat info {};
    if (::fstat(FHandle, &info) != 0) throw ReadError(reasonText(errno));
    if (S_ISREG(info.st_mode)) return info.st_size;
    const off_t end = ::lseek(FHandle, 0, SEEK_END);
    ::lseek(FHandle, FPosition, SEEK_SET);
    return end < 0 ? 0 : end;
}

void TFileStream::SetPosition(int64_t position) {
    if (::lseek(FHandle, position, SEEK_SET) < 0)
        throw EReadError("Error seeking in file \"" + FFileName + "\". " + reasonText(errno));
    FPosition = position;
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
    auto* bytes = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t got = CurrentSystemIo().read(FHandle, bytes + done, count - done);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            throw ReadError(reasonText(errno));
        }
        done += got;
        FPosition += got;
    }
    return done;
}

void TFileStream::Write(const void* buffer, int64_t count) {
    const auto* bytes = static_cast<const char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t put = CurrentSystemIo().write(FHandle, bytes + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) throw WriteError(put < 0 ? errno : EIO);
        done += put;
        FPosition += put;
    }
}

void TFileStream::Flush() {
    if (CurrentSystemIo().fsync(FHandle) == 0) return;
    const int error = errno;
    // Devices and pipes that have nothing to sync are not a loss of data.
    if (error == EINVAL || error == EROFS || error == ENOTSUP) return;
    throw WriteError(error);
}

void TFileStream::Close() {
    if (FHandle < 0) return;
    if (CurrentSystemIo().close(Detach()) != 0 && errno != EINTR) throw WriteError(errno);
}
