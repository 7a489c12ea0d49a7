// The system-call replacements behind FaultInjector. The table holds plain function
// pointers, so the one active fault lives in file-scope state.
#include "FaultInjector.h"

#include "SystemIo.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>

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

int faultyOpen(const char* path, int flags, mode_t mode) {
    const Fault& f = active.fault;
    if (f.kind == FaultKind::TmpfileOpenError && (flags & O_TMPFILE) == O_TMPFILE)
        return static_cast<int>(failWith(f.error));
    return ::open(path, flags, mode);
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

bool isTarget(int fd) {
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::stat(active.fault.target.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

int faultyClose(int fd) {
    if (active.fault.kind == FaultKind::CloseError && !active.fired && isTarget(fd)) {
        ::close(fd);
        return static_cast<int>(failWith(active.fault.error));
    }
    return ::close(fd);
}

} // namespace

FaultInjector::FaultInjector(Fault fault) {
    if (active.installed) throw std::logic_error("one fault at a time");
    active = ActiveFault{std::move(fault)};
    active.installed = true;
    SystemIo& io = CurrentSystemIo();
    io.open = faultyOpen;
    io.read = faultyRead;
    io.write = faultyWrite;
    io.fsync = faultyFsync;
    io.close = faultyClose;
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
