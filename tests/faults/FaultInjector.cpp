// The system-call replacements behind FaultInjector. The table holds plain function
// pointers, so the one active fault lives in file-scope state.
#include "FaultInjector.h"

#include "SystemIo.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <stdio.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ActiveFault {
    Fault fault;
    bool installed = false;
    bool fired = false;
    int64_t failedAt = -1;
    int64_t writeCalls = 0;
    bool interruptNext = true;
};

ActiveFault active;

int64_t offsetOf(int fd) {
    return ::lseek(fd, 0, SEEK_CUR);
}

ssize_t failWith(int error) {
    active.fired = true;
    errno = error;
    return -1;
}

// For Interrupted: true on every other call, the first included.
bool interruptThisCall() {
    if (active.fault.kind != FaultKind::Interrupted) return false;
    active.interruptNext = !active.interruptNext;
    return !active.interruptNext;
}

ssize_t faultyWrite(int fd, const void* buffer, size_t count) {
    const Fault& f = active.fault;
    ++active.writeCalls;
    if (interruptThisCall()) return failWith(EINTR);
    switch (f.kind) {
    case FaultKind::WriteErrorAt: {
        const int64_t at = offsetOf(fd);
        if (active.fired || at + static_cast<int64_t>(count) <= f.offset) break;
        if (at < f.offset) return ::write(fd, buffer, static_cast<size_t>(f.offset - at));
        active.failedAt = at;
        return failWith(f.error);
    }
    case FaultKind::NthWriteError:
        if (active.writeCalls != f.offset) break;
        active.failedAt = offsetOf(fd);
        return failWith(f.error);
    case FaultKind::ShortWrites:
        return ::write(fd, buffer, std::min<size_t>(count, 1));
    default:
        break;
    }
    return ::write(fd, buffer, count);
}

ssize_t faultyRead(int fd, void* buffer, size_t count) {
    const Fault& f = active.fault;
    if (interruptThisCall()) return failWith(EINTR);
    switch (f.kind) {
    case FaultKind::ShortReads:
        return ::read(fd, buffer, std::min<size_t>(count, 1));
    case FaultKind::ReadErrorAt:
    case FaultKind::EarlyEndAt: {
        const int64_t at = offsetOf(fd);
        if (at + static_cast<int64_t>(count) <= f.offset) break;
        if (at < f.offset) return ::read(fd, buffer, static_cast<size_t>(f.offset - at));
        if (f.kind == FaultKind::EarlyEndAt) {
            active.fired = true;
            return 0;
        }
        return failWith(f.error);
    }
    default:
        break;
    }
    return ::read(fd, buffer, count);
}

int faultyFsync(int fd) {
    if (active.fault.kind == FaultKind::FsyncError)
        return static_cast<int>(failWith(active.fault.error));
    return ::fsync(fd);
}

// A descriptor open for writing on a file in the target folder.
bool isTarget(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || (flags & O_ACCMODE) == O_RDONLY) return false;
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    const std::string folder = active.fault.target + "/";
    return length > 0 &&
           std::string(target, static_cast<std::size_t>(length)).rfind(folder, 0) == 0;
}

int faultyClose(int fd) {
    if (active.fault.kind == FaultKind::CloseError && !active.fired && isTarget(fd)) {
        ::close(fd);
        return static_cast<int>(failWith(active.fault.error));
    }
    return ::close(fd);
}

int faultyOpenat(int folder, const char* name, int flags, mode_t mode) {
    if (active.fault.noUnnamedFiles && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    if (active.fault.kind == FaultKind::TmpfileOpenError && (flags & O_TMPFILE) == O_TMPFILE)
        return static_cast<int>(failWith(active.fault.error));
    return ::openat(folder, name, flags, mode);
}

int faultyLinkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    if (active.fault.kind == FaultKind::LinkError)
        return static_cast<int>(failWith(active.fault.error));
    return ::linkat(fromFolder, from, toFolder, to, flags);
}

int faultyRenameat(int fromFolder, const char* from, int toFolder, const char* to) {
    if (active.fault.kind == FaultKind::RenameError)
        return static_cast<int>(failWith(active.fault.error));
    return ::renameat(fromFolder, from, toFolder, to);
}

} // namespace

FaultInjector::FaultInjector(Fault fault) {
    if (active.installed) throw std::logic_error("one fault at a time");
    active = ActiveFault{std::move(fault)};
    active.installed = true;
    SystemIo& io = CurrentSystemIo();
    io.read = faultyRead;
    io.write = faultyWrite;
    io.fsync = faultyFsync;
    io.close = faultyClose;
    io.openat = faultyOpenat;
    io.linkat = faultyLinkat;
    io.renameat = faultyRenameat;
}

FaultInjector::~FaultInjector() {
    ResetSystemIo();
    active = ActiveFault{};
}

bool FaultInjector::Fired() const {
    return active.fired;
}

int64_t FaultInjector::FailedAt() const {
    return active.failedAt;
}
