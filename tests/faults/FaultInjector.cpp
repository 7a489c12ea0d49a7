// The system-call replacements behind FaultInjector. The table holds plain function
// pointers, so the one active fault lives in file-scope state.
#include "FaultInjector.h"

#include "SystemIo.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace {

struct ActiveFault {
    Fault fault;
    bool installed = false;
    bool fired = false;
    int64_t failedAt = -1;
    int64_t writeCalls = 0;
};

ActiveFault active;
// The calls a fault passes through to.
const SystemIo real = RealSystemIo();

int64_t offsetOf(FileHandle fd) {
    return CurrentOffset(fd);
}

ssize_t failWith(int error) {
    active.fired = true;
    errno = error;
    return -1;
}

ssize_t faultyWrite(FileHandle fd, const void* buffer, size_t count) {
    const Fault& f = active.fault;
    ++active.writeCalls;
    switch (f.kind) {
    case FaultKind::WriteErrorAt: {
        const int64_t at = offsetOf(fd);
        if (active.fired || at + static_cast<int64_t>(count) <= f.offset) break;
        if (at < f.offset) return real.write(fd, buffer, static_cast<size_t>(f.offset - at));
        active.failedAt = at;
        return failWith(f.error);
    }
    case FaultKind::NthWriteError:
        if (active.writeCalls != f.offset) break;
        active.failedAt = offsetOf(fd);
        return failWith(f.error);
    case FaultKind::ShortWrites:
        return real.write(fd, buffer, std::min<size_t>(count, 1));
    default:
        break;
    }
    return real.write(fd, buffer, count);
}

ssize_t faultyRead(FileHandle fd, void* buffer, size_t count) {
    const Fault& f = active.fault;
    switch (f.kind) {
    case FaultKind::ShortReads:
        return real.read(fd, buffer, std::min<size_t>(count, 1));
    case FaultKind::ReadErrorAt:
    case FaultKind::EarlyEndAt: {
        const int64_t at = offsetOf(fd);
        if (at + static_cast<int64_t>(count) <= f.offset) break;
        if (at < f.offset) return real.read(fd, buffer, static_cast<size_t>(f.offset - at));
        if (f.kind == FaultKind::EarlyEndAt) {
            active.fired = true;
            return 0;
        }
        return failWith(f.error);
    }
    default:
        break;
    }
    return real.read(fd, buffer, count);
}

int faultyFsync(FileHandle fd) {
    if (active.fault.kind == FaultKind::FsyncError)
        return static_cast<int>(failWith(active.fault.error));
    return real.fsync(fd);
}

bool isTarget(FileHandle fd) {
    return IsSameFile(fd, active.fault.target.c_str());
}

int faultyClose(FileHandle fd) {
    if (active.fault.kind == FaultKind::CloseError && !active.fired && isTarget(fd)) {
        real.close(fd);
        return static_cast<int>(failWith(active.fault.error));
    }
    return real.close(fd);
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
