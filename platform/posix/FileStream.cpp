#include "FileStream.h"

#include "Exceptions.h"
#include "StreamBookkeeping.h"
#include "SystemIo.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace streams;

namespace {

// How much a new file's written bytes may run ahead of what was sent on to its device. Small
// enough that a slow device (a memory stick) keeps a request short, as the wait it bounds.
constexpr int64_t writeBehindStretch = int64_t(4) << 20;

// A file is entered in the held files (StreamBookkeeping.h) as well as locked: the advisory
// lock alone would catch a second opening, but some file systems emulate flock with
// per-process locks, and the output must never replace or empty a file while it is the open
// input.
FileId idOf(const struct stat& info) {
    return {info.st_dev, info.st_ino};
}

bool refusedKind(mode_t mode) {
    return S_ISDIR(mode) || S_ISFIFO(mode) || S_ISSOCK(mode);
}

std::string kindReason(mode_t mode) {
    return S_ISDIR(mode) ? reasonText(EISDIR) : std::string(notRegularReason);
}

using streams::refuse;

[[noreturn]] void refuse(int error) {
    refuse(reasonText(error));
}

bool allDigits(const std::string& text) {
    return !text.empty() && text.size() < 10 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string folderOf(const std::string& path, std::size_t slash) {
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The descriptor of this process that a name such as /proc/self/fd/1 or /dev/fd/1 stands
// for (/dev/stdout is a link to one), or -1. Opening such a name would open the file behind
// the descriptor anew: at its start, and without the append mode of `>>`.
int descriptorNamed(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || !allDigits(path.substr(slash + 1))) return -1;
    char* real = ::realpath(folderOf(path, slash).c_str(), nullptr);
    if (real == nullptr) return -1;
    const std::string folder = real;
    std::free(real);
    const std::string self = "/proc/" + std::to_string(::getpid());
    const bool ownDescriptors =
        folder == self + "/fd" || (folder.rfind(self + "/task/", 0) == 0 && folder.size() > 3 &&
                                   folder.compare(folder.size() - 3, 3, "/fd") == 0);
    return ownDescriptors ? std::atoi(path.c_str() + slash + 1) : -1;
}

// Where an output goes: a descriptor this process has, or an entry in a folder, reached by
// following the name's symbolic links (the link stays; the file it points to is replaced).
struct OutputPlace {
    int descriptor = -1;
    std::string folder;
    std::string entry;
};

OutputPlace placeOutput(const std::string& name) {
    OutputPlace place;
    std::string path = name;
    for (int hops = 0;; ++hops) {
        place.descriptor = descriptorNamed(path);
        if (place.descriptor >= 0) return place;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            // A missing entry is a new file; a missing folder is refused when it is opened.
            if (errno != ENOENT) refuse(errno);
            break;
        }
        if (!S_ISLNK(info.st_mode)) break;
        if (hops == 40) refuse(ELOOP);
        std::string target(4096, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0) refuse(errno);
        if (length == 0 || static_cast<std::size_t>(length) >= target.size()) refuse(ENAMETOOLONG);
        target.resize(static_cast<std::size_t>(length));
        const std::size_t slash = path.rfind('/');
        if (target[0] != '/' && slash != std::string::npos)
            target = path.substr(0, slash + 1) + target;
        path = target;
    }
    if (path.empty()) refuse(ENOENT);
    if (path.back() == '/') refuse(EISDIR);
    const std::size_t slash = path.rfind('/');
    place.folder = slash == std::string::npos ? std::string(".") : folderOf(path, slash);
    place.entry = path.substr(slash == std::string::npos ? 0 : slash + 1);
    return place;
}

// A hidden name beside the output for its new file, unlikely to be taken.
std::string hiddenName(const std::string& entry) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::string name(1, '.');
    name.append(entry, 0, 200).append(".bytereplace-");
    for (int i = 0; i < 6; ++i)
        name += letters[random() % (sizeof letters - 1)];
    return name;
}

// For the calls whose failure changes nothing that matters.
void ignoreFailure(int) {}

bool clearNonBlocking(int handle) {
    const int status = ::fcntl(handle, F_GETFL);
    return status != -1 && ::fcntl(handle, F_SETFL, status & ~O_NONBLOCK) != -1;
}

} // namespace

struct TFileStream::State : StreamBookkeeping {
    // fmCreate only: the output's folder, opened.
    int folder = -1;
    std::string entry;     // the output's name in the folder
    std::string tempEntry; // the new file's hidden name, while it has one
    // A new file's bytes before this offset are on their way to the device.
    int64_t writtenBehind = 0;

    ~State() { Discard(); }

    void ReleaseOld() noexcept {
        if (oldHandle >= 0) ::close(std::exchange(oldHandle, -1));
        LetGoOld();
        if (folder >= 0) ::close(std::exchange(folder, -1));
    }

    // Lets go of everything; an unpublished new file goes with its hidden name, if any.
    void Discard() noexcept {
        if (handle >= 0) CurrentSystemIo().close(TakeHandle());
        if (!tempEntry.empty() && folder >= 0) ::unlinkat(folder, tempEntry.c_str(), 0);
        tempEntry.clear();
        ReleaseOld();
    }
};

namespace {

// The descriptor itself, shared with whoever passed it down: writes go where it stands, in
// its mode (appending after `>>`), and nothing is emptied.
void openDescriptor(TFileStream::State& s, int descriptor) {
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) refuse(errno);
    if (S_ISDIR(info.st_mode)) refuse(EISDIR);
    s.handle = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (s.handle < 0) refuse(errno);
    if (!s.HoldOwn(idOf(info), false)) refuse(inUseReason);
}

// A device, a terminal or a FIFO: written where it stands, never emptied.
void openInPlace(TFileStream::State& s, const struct stat& named) {
    if (S_ISDIR(named.st_mode)) refuse(EISDIR);
    if (S_ISSOCK(named.st_mode) || S_ISLNK(named.st_mode)) refuse(notRegularReason);
    // O_NONBLOCK: a FIFO without a reader is refused (ENXIO) instead of waiting for one.
    s.handle = ::openat(s.folder, s.entry.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (s.handle < 0) refuse(errno);
    struct stat info {};
    if (::fstat(s.handle, &info) != 0) refuse(errno);
    if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode) || S_ISSOCK(info.st_mode))
        refuse(inUseReason); // it changed under the name since it was looked at
    if (!s.HoldOwn(idOf(info), false)) refuse(inUseReason);
    // Character devices and FIFOs are shared by every process on the machine; locking them
    // would make two unrelated runs refuse each other.
    if (!S_ISCHR(info.st_mode) && !S_ISFIFO(info.st_mode) &&
        ::flock(s.handle, LOCK_EX | LOCK_NB) != 0)
        refuse(errno == EWOULDBLOCK ? inUseReason : std::strerror(errno));
    if (!clearNonBlocking(s.handle)) refuse(errno);
}

// The existing regular file the output replaces: it must be writable, and it is held (and
// locked against other programs) until it is replaced.
void holdOld(TFileStream::State& s, const struct stat& named, bool mayReplaceHeld) {
    const bool heldHere = isHeld(idOf(named));
    if (heldHere && !mayReplaceHeld) refuse(inUseReason);
    if (::faccessat(s.folder, s.entry.c_str(), W_OK, AT_EACCESS) != 0) refuse(errno);
    // Read-only: a running program can be replaced, not opened for writing.
    s.oldHandle = ::openat(s.folder, s.entry.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (s.oldHandle < 0 && errno == EACCES)
        s.oldHandle =
            ::openat(s.folder, s.entry.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (s.oldHandle < 0) refuse(errno);
    struct stat info {};
    if (::fstat(s.oldHandle, &info) != 0) refuse(errno);
    if (idOf(info) != idOf(named)) refuse(inUseReason);
    // A file this process holds is locked by its holder already.
    if (!heldHere && ::flock(s.oldHandle, LOCK_EX | LOCK_NB) != 0)
        refuse(errno == EWOULDBLOCK ? inUseReason : std::strerror(errno));
    if (!s.HoldOld(idOf(info), mayReplaceHeld)) refuse(inUseReason);
}

// The output's new file in its folder: nameless where the file system can make one that
// /proc can give a name later, else under a hidden name.
void createNewFile(TFileStream::State& s, mode_t mode) {
    SystemIo& io = CurrentSystemIo();
#ifdef O_TMPFILE
    const int nameless = io.openat(s.folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (nameless >= 0) {
        if (::access(("/proc/self/fd/" + std::to_string(nameless)).c_str(), F_OK) == 0) {
            s.handle = nameless;
            return;
        }
        ::close(nameless);
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOSYS) {
        refuse(errno);
    }
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = hiddenName(s.entry);
        const int named = io.openat(s.folder, name.c_str(),
                                    O_CREAT | O_EXCL | O_RDWR | O_NOCTTY | O_CLOEXEC, mode);
        if (named >= 0) {
            s.handle = named;
            s.tempEntry = name;
            return;
        }
        if (errno != EEXIST) refuse(errno);
    }
    refuse(EEXIST);
}

// A replaced file keeps its permission bits and, where this process may set them, its owner
// and group (chown first: it clears the set-user-ID bits).
void takeAttributes(int handle, const struct stat& old) {
    if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
        ::fchown(handle, old.st_uid, old.st_gid) != 0)
        ignoreFailure(::fchown(handle, static_cast<uid_t>(-1), old.st_gid));
    // A file system without permission bits (FAT) refuses; nothing is lost there.
    ignoreFailure(::fchmod(handle, old.st_mode & 07777));
}

// source: the open file whose permission bits a new output takes, or -1.
void openOutput(TFileStream::State& s, const std::string& name, const CreateOptions& options,
                int source) {
    const OutputPlace place = placeOutput(name);
    if (place.descriptor >= 0) return openDescriptor(s, place.descriptor);

    s.folder = ::open(place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (s.folder < 0) refuse(errno);
    s.entry = place.entry;
    struct stat named {};
    const bool exists = ::fstatat(s.folder, s.entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) refuse(errno);
    if (exists && !S_ISREG(named.st_mode)) return openInPlace(s, named);

    mode_t mode = 0666;
    if (exists) {
        holdOld(s, named, options.mayReplaceHeld);
        mode = 0600; // until it has the old file's bits, which the umask must not narrow
    } else if (struct stat from{}; source >= 0 && ::fstat(source, &from) == 0) {
        mode = from.st_mode & 0777;
    }
    createNewFile(s, mode);
    if (exists) takeAttributes(s.handle, named);
    struct stat info {};
    if (::fstat(s.handle, &info) != 0) refuse(errno);
    s.HoldOwn(idOf(info), true);
    s.newFile = true;
}

} // namespace

TFileStream::TFileStream(const std::string& fileName, uint16_t mode, const CreateOptions& options)
    : FFileName(fileName), FState(std::make_unique<State>()) {
    State& s = *FState;
    if (mode == fmCreate) {
        const TFileStream* from = options.permissionsFrom;
        const int source = from != nullptr && from->FState ? from->FState->handle : -1;
        try {
            openOutput(s, fileName, options, source);
        } catch (const Refusal& refusal) {
            s.Discard();
            throw EFCreateError(createMessage(fileName, refusal.reason));
        }
        return;
    }

    auto fail = [&](const std::string& reason) {
        s.Discard();
        throw EFOpenError(openMessage(fileName, reason));
    };
    // O_NONBLOCK keeps a FIFO without a writer from blocking the open; it is cleared below.
    s.handle = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (s.handle < 0) fail(reasonText(errno));

    struct stat info {};
    if (::fstat(s.handle, &info) != 0) fail(reasonText(errno));
    if (refusedKind(info.st_mode)) fail(kindReason(info.st_mode));
    {
        HeldFiles held;
        if (held.Holds(idOf(info))) fail(inUseReason);
        // A character device (/dev/null, /dev/full, a terminal) is shared by every process
        // on the machine; locking it would make two unrelated runs refuse each other.
        if (!S_ISCHR(info.st_mode) && ::flock(s.handle, LOCK_EX | LOCK_NB) != 0)
            fail(errno == EWOULDBLOCK ? std::string(inUseReason) : reasonText(errno));
        held.Enter(idOf(info));
        s.holdsOwn = true;
        s.own = idOf(info);
    }
    if (!clearNonBlocking(s.handle)) fail(reasonText(errno));
}

TFileStream::~TFileStream() = default;

int64_t TFileStream::Size() const {
    const int handle = FState->handle;
    struct stat info {};
    if (::fstat(handle, &info) != 0) throw ReadError(reasonText(errno));
    if (S_ISREG(info.st_mode)) return info.st_size;
    const off_t end = ::lseek(handle, 0, SEEK_END);
    ::lseek(handle, FPosition, SEEK_SET);
    return end < 0 ? 0 : end;
}

void TFileStream::SetPosition(int64_t position) {
    if (::lseek(FState->handle, position, SEEK_SET) < 0)
        throw EReadError("Error seeking in file \"" + FFileName + "\". " + reasonText(errno));
    FPosition = position;
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
    const int handle = FState->handle;
    auto* bytes = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t got = CurrentSystemIo().read(handle, bytes + done, count - done);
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
    State& s = *FState;
    const auto* bytes = static_cast<const char*>(buffer);
    int64_t done = 0;
    s.unflushed = true;
    while (done < count) {
        const ssize_t put = CurrentSystemIo().write(s.handle, bytes + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) throw WriteError(put < 0 ? errno : EIO);
        done += put;
        FPosition += put;
    }
    // A new file's written bytes are sent on to the device as the run goes, in the
    // background: the sync before it takes its name (at the end of a run, and after an abort
    // while the user waits for the result box) then waits for the last stretch only, not for
    // every byte written so far. A hint: its failure loses nothing, the sync still follows.
    if (s.newFile && FPosition - s.writtenBehind >= writeBehindStretch) {
        CurrentSystemIo().writeBehind(s.handle, s.writtenBehind, FPosition - s.writtenBehind);
        s.writtenBehind = FPosition;
    }
}

void TFileStream::Flush() {
    State& s = *FState;
    if (CurrentSystemIo().fsync(s.handle) == 0) {
        s.unflushed = false;
        return;
    }
    const int error = errno;
    // Devices and pipes that have nothing to sync are not a loss of data.
    if (error == EINVAL || error == EROFS || error == ENOTSUP) return;
    throw WriteError(error);
}

void TFileStream::Publish() {
    PublishName(true);
}

void TFileStream::PublishLeavingFolder() {
    PublishName(false);
}

void TFileStream::PublishName(bool syncFolder) {
    State& s = *FState;
    if (!s.newFile || s.published) return;
    if (s.handle < 0) throw WriteError(EBADF);
    SystemIo& io = CurrentSystemIo();
    if (s.unflushed) Flush();

    // Never over a file this process holds, should the name have come to reach one since
    // the output was created (the file it replaces is held by this stream itself).
    struct stat now {};
    if (::fstatat(s.folder, s.entry.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && isHeld(idOf(now)) &&
        !(s.holdsOld && idOf(now) == s.old))
        throw EWriteError(writeMessage(FFileName, inUseReason));

    // The new file gets a hidden name first, so that closing it can still fail without
    // touching the old file; the rename then replaces the old file in one step.
    if (s.tempEntry.empty()) {
        const std::string from = "/proc/self/fd/" + std::to_string(s.handle);
        for (int attempt = 0; s.tempEntry.empty(); ++attempt) {
            const std::string name = hiddenName(s.entry);
            if (io.linkat(AT_FDCWD, from.c_str(), s.folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                s.tempEntry = name;
            else if (errno != EEXIST || attempt == 100)
                throw WriteError(errno);
        }
    }
    if (io.close(s.TakeHandle()) != 0 && errno != EINTR) throw WriteError(errno);
    if (io.renameat(s.folder, s.tempEntry.c_str(), s.folder, s.entry.c_str()) != 0)
        throw WriteError(errno);
    s.tempEntry.clear();
    s.published = true;
    // The new name made durable too. The output is in place whatever this says: a folder
    // that cannot be synced is no reason to report a failure now.
    if (!syncFolder) return;
    io.fsync(s.folder);
    s.ReleaseOld();
}

void TFileStream::Close() {
    State& s = *FState;
    if (s.newFile) {
        s.Discard();
        return;
    }
    if (s.handle < 0) return;
    if (CurrentSystemIo().close(s.TakeHandle()) != 0 && errno != EINTR) throw WriteError(errno);
}

FileHandle TFileStream::NewFileHandle() const {
    return FState->newFile ? FState->handle : noFileHandle;
}

FileHandle TFileStream::ReplacedFileHandle() const {
    return FState->oldHandle;
}

FileHandle TFileStream::FolderHandle() const {
    return FState->folder;
}

void TFileStream::TakeAsSynced() {
    FState->unflushed = false;
}
