// The system-call replacements behind FaultInjector. The table holds plain function
// pointers, so the one active fault lives in file-scope state.
#include "FaultInjector.h"

#include "SystemIo.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The constructor of FaultInjector fills this state and then points the call table at the
// functions below. They consult it on each call and note what happened in it, and the accessors
// read it back until the destructor clears it.
struct ActiveFault {
    Fault fault;
    bool installed = false;
    bool fired = false;
    // Stays -1 until a write fault lands; read faults do not set it.
    int64_t failedAt = -1;
    // Counts interrupted and failed writes too, since it goes up before any fault is considered.
    int64_t writeCalls = 0;
    bool interruptNext = true;
    int zeroWrites = 0;
    std::vector<IoCall> calls = {};
    std::vector<std::string> callNames = {};
};

ActiveFault active;
// The calls a fault passes through to.
const SystemIo real = RealSystemIo();

int64_t offsetOf(FileHandle fd) {
    return CurrentOffset(fd);
}

#ifndef _WIN32
uint64_t inodeOf(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? info.st_ino : 0;
}

uint64_t inodeAt(int folder, const char* name, int flags) {
    struct stat info {};
    return ::fstatat(folder, name, &info, flags) == 0 ? info.st_ino : 0;
}

// A call that went through, recorded; its result passed on.
template <typename Result> Result recorded(Result result, IoCall call) {
    // A negative result leaves no entry, so Calls() shows what took effect, while CallNames() also
    // holds attempts that failed.
    if (result >= 0) active.calls.push_back(std::move(call));
    return result;
}

std::string entryOf(const char* name) {
    const std::string path = name;
    // "sub/e.bak" gives "e.bak". Without a slash, rfind returns npos, and npos + 1 wraps to 0,
    // which keeps the whole name.
    return path.substr(path.rfind('/') + 1);
}
#endif

ssize_t failWith(int error) {
    active.fired = true;
    errno = error;
    return -1;
}

// For Interrupted: true on every other call, the first included.
bool interruptThisCall() {
    if (active.fault.kind != FaultKind::Interrupted) return false;
    // The flag starts true: the first call flips it to false and is interrupted, the second flips
    // it back and goes through. Reads and writes share it.
    active.interruptNext = !active.interruptNext;
    return !active.interruptNext;
}

void record(const char* call) {
    // Only a write right after a write is dropped: write, write, fsync file, write leaves "write",
    // "fsync file", "write". The std::string makes this a comparison of text, not of pointers.
    if (active.callNames.empty() || active.callNames.back() != call || call != std::string("write"))
        active.callNames.push_back(call);
}

ssize_t faultyWrite(FileHandle fd, const void* buffer, size_t count) {
    const Fault& f = active.fault;
    ++active.writeCalls;
    record("write");
    if (interruptThisCall()) return failWith(EINTR);
    switch (f.kind) {
    case FaultKind::WriteErrorAt: {
        const int64_t at = offsetOf(fd);
        // With offset 10, a write of 8 bytes at 4 would end at 12, so it is cut to 6 bytes, and
        // the next one, at 10, fails. A write ending exactly at 10 passes whole. Once fired, later
        // writes go through, so a retry or cleanup can succeed.
        if (active.fired || at + static_cast<int64_t>(count) <= f.offset) break;
        if (at < f.offset) return real.write(fd, buffer, static_cast<size_t>(f.offset - at));
        active.failedAt = at;
        return failWith(f.error);
    }
    case FaultKind::NthWriteError:
        // Here offset is a call number, not a position. The count only grows, so it matches at
        // most once.
        if (active.writeCalls != f.offset) break;
        active.failedAt = offsetOf(fd);
        return failWith(f.error);
    case FaultKind::ShortWrites:
        // The minimum keeps an empty request empty.
        return real.write(fd, buffer, std::min<size_t>(count, 1));
    case FaultKind::ZeroWriteAt: {
        const int64_t at = offsetOf(fd);
        // After a hundred empty results the writes pass again, which ends the loop of a caller
        // that keeps retrying.
        if (active.zeroWrites == 100 || at + static_cast<int64_t>(count) <= f.offset) break;
        if (at < f.offset) return real.write(fd, buffer, static_cast<size_t>(f.offset - at));
        // Only the first empty write sets the position.
        if (!active.fired) active.failedAt = at;
        active.fired = true;
        ++active.zeroWrites;
        return 0;
    }
    default:
        break;
    }
#ifndef _WIN32
    return recorded(real.write(fd, buffer, count), IoCall{IoCall::Write, inodeOf(fd), {}});
#else
    return real.write(fd, buffer, count);
#endif
}

ssize_t faultyRead(FileHandle fd, void* buffer, size_t count) {
    const Fault& f = active.fault;
    if (interruptThisCall()) return failWith(EINTR);
    switch (f.kind) {
    case FaultKind::ShortReads:
        return real.read(fd, buffer, std::min<size_t>(count, 1));
    case FaultKind::ReadErrorAt:
    case FaultKind::EarlyEndAt: {
        const int64_t at = offsetOf(fd);
        // With offset 10, a read of 8 bytes at 4 gets 6 bytes, and the next one gets the error or
        // the end of input. Unlike the write error, this does not look at fired, so reading there
        // again gives the same outcome.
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
#ifdef _WIN32
    record("fsync file");
#else
    struct stat info {};
    // A descriptor that cannot be examined is named as a file.
    record(::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) ? "fsync folder" : "fsync file");
#endif
    if (active.fault.kind == FaultKind::FsyncError)
        return static_cast<int>(failWith(active.fault.error));
#ifndef _WIN32
    return recorded(real.fsync(fd), IoCall{IoCall::Fsync, inodeOf(fd), {}});
#else
    return real.fsync(fd);
#endif
}

#ifdef _WIN32
// A handle open for writing (a null write goes through) on a file in the target folder.
bool isTarget(FileHandle fd) {
    DWORD ignored = 0;
    // Writing zero bytes changes nothing but fails on a handle without write access.
    if (!::WriteFile(fd, "", 0, &ignored, nullptr)) return false;
    wchar_t path[4096];
    const DWORD length = ::GetFinalPathNameByHandleW(fd, path, 4096, FILE_NAME_NORMALIZED);
    wchar_t folder[4096];
    const std::wstring target(active.fault.target.begin(), active.fault.target.end());
    const DWORD folderLength = ::GetFullPathNameW(target.c_str(), 4096, folder, nullptr);
    // Both functions return 0 on failure and the size they need when the buffer is too small, so
    // either value means there is no usable path.
    if (length == 0 || length >= 4096 || folderLength == 0 || folderLength >= 4096) return false;
    // The final path comes as \\?\C:\...; the folder as C:\....
    std::wstring file(path, length);
    if (file.rfind(L"\\\\?\\", 0) == 0) file.erase(0, 4);
    // The closing backslash keeps a folder "sub" from matching "sub2". The size test below also
    // ensures that the comparison, which ignores case, stays inside the file's path.
    const std::wstring prefix = std::wstring(folder, folderLength) + L"\\";
    return file.size() > prefix.size() &&
           ::CompareStringOrdinal(file.c_str(), static_cast<int>(prefix.size()), prefix.c_str(),
                                  static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}
#else
// A descriptor open for writing on a file in the target folder.
bool isTarget(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || (flags & O_ACCMODE) == O_RDONLY) return false;
    char target[4096];
    // The link holds an absolute path, so the target folder must be absolute too. A nameless file
    // also shows up under its folder there.
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    const std::string folder = active.fault.target + "/";
    // readlink does not end the text with a null, so the length bounds it.
    return length > 0 &&
           std::string(target, static_cast<std::size_t>(length)).rfind(folder, 0) == 0;
}
#endif

int faultyClose(FileHandle fd) {
    if (active.fault.kind == FaultKind::CloseError && !active.fired && isTarget(fd)) {
        // The real close comes first, so the descriptor is not leaked and cannot overwrite the
        // errno set next. Later closes go through, because fired is then set.
        real.close(fd);
        return static_cast<int>(failWith(active.fault.error));
    }
    return real.close(fd);
}

#ifdef _WIN32
int faultyRename(const wchar_t* from, const wchar_t* to) {
    if (active.fault.kind == FaultKind::RenameError)
        return static_cast<int>(failWith(active.fault.error));
    return real.rename(from, to);
}
#else
int faultyOpenat(int folder, const char* name, int flags, mode_t mode) {
    // O_TMPFILE contains the O_DIRECTORY bit, so the whole mask is compared; testing for any
    // common bit would also catch plain opens of a folder. This refusal imitates a file system's
    // limit, so it does not count as the fault having fired.
    if (active.fault.noUnnamedFiles && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    if (active.fault.kind == FaultKind::TmpfileOpenError && (flags & O_TMPFILE) == O_TMPFILE)
        return static_cast<int>(failWith(active.fault.error));
    return ::openat(folder, name, flags, mode);
}

int faultyLinkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    record("link");
    if (active.fault.kind == FaultKind::LinkError)
        return static_cast<int>(failWith(active.fault.error));
    // linkat follows a symbolic link only when asked, fstatat unless told not to, so the flag is
    // turned round. Both then mean the same file, even when the source is a link to an open
    // descriptor.
    const uint64_t inode =
        inodeAt(fromFolder, from, flags & AT_SYMLINK_FOLLOW ? 0 : AT_SYMLINK_NOFOLLOW);
    return recorded(::linkat(fromFolder, from, toFolder, to, flags),
                    IoCall{IoCall::Link, inode, entryOf(to)});
}

int faultyRenameat(int fromFolder, const char* from, int toFolder, const char* to) {
    record("rename");
    if (active.fault.kind == FaultKind::RenameError)
        return static_cast<int>(failWith(active.fault.error));
    // Looked up before the rename, since the old name is gone afterwards.
    const uint64_t inode = inodeAt(fromFolder, from, AT_SYMLINK_NOFOLLOW);
    return recorded(::renameat(fromFolder, from, toFolder, to),
                    IoCall{IoCall::Rename, inode, entryOf(to)});
}

int faultyWriteBehind(int file, int64_t from, int64_t count) {
    if (active.fault.kind == FaultKind::WriteBehindError)
        return static_cast<int>(failWith(active.fault.error));
    return recorded(real.writeBehind(file, from, count),
                    IoCall{IoCall::WriteBehind, inodeOf(file), {}});
}

int64_t faultyUnwrittenBytes() {
    // The real figure is never asked for, so a busy machine cannot change a test's outcome.
    return active.fault.othersWriting ? int64_t(1) << 30 : 0;
}

int faultySyncFileSystem(int file) {
    // FsyncError covers this call too; otherwise data could still become durable through the file
    // system's sync.
    if (active.fault.kind == FaultKind::SyncfsError || active.fault.kind == FaultKind::FsyncError)
        return static_cast<int>(failWith(active.fault.error));
    return recorded(real.syncFileSystem(file), IoCall{IoCall::SyncFileSystem, inodeOf(file), {}});
}
#endif

} // namespace

FaultInjector::FaultInjector(Fault fault) {
    // Thrown before anything is changed, and a constructor that throws runs no destructor, so the
    // first injector keeps working.
    if (active.installed) throw std::logic_error("one fault at a time");
    // Counters and recorded calls start afresh for each injector.
    active = ActiveFault{};
    active.fault = std::move(fault);
    active.installed = true;
    SystemIo& io = CurrentSystemIo();
    io.read = faultyRead;
    io.write = faultyWrite;
    io.fsync = faultyFsync;
    io.close = faultyClose;
#ifdef _WIN32
    io.rename = faultyRename;
#else
    io.openat = faultyOpenat;
    io.linkat = faultyLinkat;
    io.renameat = faultyRenameat;
    io.writeBehind = faultyWriteBehind;
    io.syncFileSystem = faultySyncFileSystem;
    io.unwrittenBytes = faultyUnwrittenBytes;
#endif
}

FaultInjector::~FaultInjector() {
    // The table is restored before the state is cleared, so no replacement runs on an empty fault.
    ResetSystemIo();
    active = ActiveFault{};
}

bool FaultInjector::Fired() const {
    return active.fired;
}

int64_t FaultInjector::FailedAt() const {
    return active.failedAt;
}

const std::vector<IoCall>& FaultInjector::Calls() const {
    // A reference into the shared state: it grows with later calls and is emptied with the
    // injector, so copy it to keep it longer.
    return active.calls;
}

const std::vector<std::string>& FaultInjector::CallNames() const {
    return active.callNames;
}
