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
#include <vector>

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

// The folder a path's last component stands in, as a name to look at.
std::string parentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : folderOf(path, slash);
}

// The kernel's protected-symlinks rule, applied whatever the system's own setting: in a sticky
// folder that anyone may write to, a symbolic link is followed only when it belongs to this
// user or to the folder's owner. Anyone could have put any other link there, and following it
// would let them choose which file this user's output replaces.
// name: the output's name as given, which the message names already.
void refuseUnsafeLink(const std::string& name, const std::string& link,
                      const struct stat& linkInfo) {
    struct stat folder {};
    if (::stat(parentOf(link).c_str(), &folder) != 0) refuse(errno);
    const mode_t shared = S_ISVTX | S_IWOTH;
    if ((folder.st_mode & shared) != shared || linkInfo.st_uid == ::geteuid() ||
        linkInfo.st_uid == folder.st_uid)
        return;
    const std::string which = link == name ? "The name is a symbolic link"
                                           : "The symbolic link \"" + link + "\" on its way";
    refuse(which + " belongs to another user in a sticky folder anyone may write to; it is not "
                   "followed");
}

// Every symbolic link on the way to path, the folders' links included, checked as the kernel
// would check it on a system that protects links. The walk follows the links itself, as the
// kernel does, and stops at the first name that does not exist (nothing more is followed
// there) and at the links of /proc that name this process's descriptors.
void checkLinksOnPath(const std::string& path) {
    std::vector<std::string> pending; // the components still to walk, the next one last
    auto push = [&pending](const std::string& text) {
        std::vector<std::string> parts;
        for (std::size_t at = 0; at <= text.size();) {
            const std::size_t end = std::min(text.find('/', at), text.size());
            if (end > at) parts.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        pending.insert(pending.end(), parts.rbegin(), parts.rend());
    };
    std::string walked = !path.empty() && path[0] == '/' ? "/" : "";
    push(path);
    for (int links = 0; !pending.empty();) {
        const std::string part = std::move(pending.back());
        pending.pop_back();
        if (part == ".") continue;
        const std::string next = walked.empty()         ? part
                                 : walked.back() == '/' ? walked + part
                                                        : walked + "/" + part;
        struct stat info {};
        if (part != "..") {
            // What does not exist has no link to follow; the open says what is missing.
            if (::lstat(next.c_str(), &info) != 0) return;
        }
        if (part == ".." || !S_ISLNK(info.st_mode)) {
            walked = next;
            continue;
        }
        if (descriptorNamed(next) >= 0) return;
        refuseUnsafeLink(path, next, info);
        if (++links > 40) refuse(ELOOP);
        std::string target(4096, '\0');
        const ssize_t length = ::readlink(next.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return;
        target.resize(static_cast<std::size_t>(length));
        if (target[0] == '/') walked.assign(1, '/');
        push(target);
    }
}

// Where an output goes: a descriptor this process has, or an entry in a folder, reached by
// following the name's symbolic links (the link stays; the file it points to is replaced).
struct OutputPlace {
    int descriptor = -1;
    std::string folder;
    std::string entry;
};

OutputPlace placeOutput(const std::string& name) {
    checkLinksOnPath(name);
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

// A hidden name beside the output for its new file, unlikely to be taken, and no longer than
// the folder's file system allows a name to be: the output's own name is cut to make room
// for the hidden part, and on a file system of very short names the tag goes first; the
// random letters stay.
std::string hiddenName(int folder, const std::string& entry) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr std::size_t randomLetters = 6;
    const long limit = ::fpathconf(folder, _PC_NAME_MAX);
    const std::size_t nameMax = limit > 0 ? static_cast<std::size_t>(limit) : 255;
    const std::string tag = nameMax >= 40 ? ".bytereplace-" : "~";
    const std::size_t fixed = 1 + tag.size() + randomLetters;
    std::random_device random;
    std::string name(1, '.');
    name.append(entry, 0, nameMax > fixed ? nameMax - fixed : 0).append(tag);
    for (std::size_t i = 0; i < randomLetters; ++i)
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
    // The folder could be opened only as a path: it cannot be synced through its handle.
    bool folderUnreadable = false;
    // A replaced file's bits with set-user-ID or set-group-ID among them, set again by
    // Publish after the last write; 0 when there are none.
    mode_t specialMode = 0;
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

// Why another program's lock on handle's file refuses it: readers hold it shared, a writer
// alone. A shared lock taken to find out is let go at once.
std::string lockHolderReason(int handle) {
    if (::flock(handle, LOCK_SH | LOCK_NB) != 0) return writtenElsewhereReason;
    ::flock(handle, LOCK_UN);
    return readElsewhereReason;
}

// The rename that publishes the output replaces the old file only where this user may remove
// it: in a sticky folder, a file of another user in a folder of another user is kept by the
// kernel (root may). Refused now, before the run, not after the whole output is written.
void refuseUnremovable(int folder, const struct stat& named) {
    struct stat info {};
    if (::fstat(folder, &info) != 0 || (info.st_mode & S_ISVTX) == 0) return;
    const uid_t user = ::geteuid();
    if (user == 0 || named.st_uid == user || info.st_uid == user) return;
    refuse("The folder is sticky and the file belongs to another user: only its owner or the "
           "folder's may replace it");
}

// The existing regular file the output replaces: it must be writable, and it is held (and
// locked against other programs) until it is replaced. source: the open input, whose shared
// lock becomes an exclusive one when the input is this very file (an in-place edit).
void holdOld(TFileStream::State& s, const struct stat& named, bool mayReplaceHeld, int source) {
    const bool heldHere = isHeld(idOf(named));
    if (heldHere && !mayReplaceHeld) refuse(inUseReason);
    if (::faccessat(s.folder, s.entry.c_str(), W_OK, AT_EACCESS) != 0) refuse(errno);
    refuseUnremovable(s.folder, named);
    // Read-only: a running program can be replaced, not opened for writing.
    s.oldHandle = ::openat(s.folder, s.entry.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (s.oldHandle < 0 && errno == EACCES)
        s.oldHandle =
            ::openat(s.folder, s.entry.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (s.oldHandle < 0) refuse(errno);
    struct stat info {};
    if (::fstat(s.oldHandle, &info) != 0) refuse(errno);
    if (idOf(info) != idOf(named)) refuse(inUseReason);
    // A file this process holds is locked by its holder already, shared when it is the
    // input: an in-place edit makes that lock its own, so that no other run reads or
    // rewrites the file meanwhile.
    struct stat held {};
    const int locked = !heldHere ? s.oldHandle
                       : source >= 0 && ::fstat(source, &held) == 0 && idOf(held) == idOf(info)
                           ? source
                           : -1;
    if (locked >= 0 && ::flock(locked, LOCK_EX | LOCK_NB) != 0)
        refuse(errno == EWOULDBLOCK ? lockHolderReason(locked) : std::strerror(errno));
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
        const std::string name = hiddenName(s.folder, s.entry);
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
#ifdef O_PATH
    // A folder this user may write and search but not list (mode 0300) takes the output as
    // well; such a handle cannot sync the folder, so Publish syncs its file system instead.
    if (s.folder < 0 && errno == EACCES) {
        s.folder = ::open(place.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        s.folderUnreadable = s.folder >= 0;
    }
#endif
    if (s.folder < 0) refuse(errno);
    s.entry = place.entry;
    struct stat named {};
    const bool exists = ::fstatat(s.folder, s.entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) refuse(errno);
    if (exists && !S_ISREG(named.st_mode)) return openInPlace(s, named);

    mode_t mode = 0666;
    if (exists) {
        holdOld(s, named, options.mayReplaceHeld, source);
        mode = 0600; // until it has the old file's bits, which the umask must not narrow
    } else if (struct stat from{}; source >= 0 && ::fstat(source, &from) == 0 &&
                                   S_ISREG(from.st_mode) && from.st_nlink > 0) {
        // Only a file with a name: the copy of a stream has none, and the bits it was
        // created with say nothing about the stream's (a new output from a pipe gets 0666
        // less the umask, as cp gives it).
        mode = from.st_mode & 0777;
    }
    createNewFile(s, mode);
    if (exists) takeAttributes(s.handle, named);
    struct stat info {};
    if (::fstat(s.handle, &info) != 0) refuse(errno);
    if (exists && (named.st_mode & (S_ISUID | S_ISGID)) != 0) {
        // Set-user-ID and set-group-ID go with the owner and the group they were for, as cp
        // keeps them: a file that could not keep its owner loses set-user-ID, one that could
        // not keep its group set-group-ID. The kernel clears them again at every write of a
        // user who may not keep them, so Publish sets them once the last byte is written.
        mode_t kept = named.st_mode & 07777;
        if (info.st_uid != named.st_uid) kept &= ~mode_t{S_ISUID};
        if (info.st_gid != named.st_gid) kept &= ~mode_t{S_ISGID};
        if (kept != (named.st_mode & 07777)) ignoreFailure(::fchmod(s.handle, kept));
        if ((kept & (S_ISUID | S_ISGID)) != 0) s.specialMode = kept;
    }
    s.HoldOwn(idOf(info), true);
    s.newFile = true;
    // Synced before it takes the name even when nothing is written: the new file and its
    // attributes must be on the device before the old file goes.
    s.unflushed = true;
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
        // Shared: other runs may read the file at the same time; none may write it meanwhile.
        if (!S_ISCHR(info.st_mode) && ::flock(s.handle, LOCK_SH | LOCK_NB) != 0)
            fail(errno == EWOULDBLOCK ? std::string(writtenElsewhereReason) : reasonText(errno));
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

bool TFileStream::ReplacesExistingFile() const {
    return FState->newFile && FState->holdsOld;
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
    if (s.specialMode != 0 && ::fchmod(s.handle, s.specialMode) == 0) s.unflushed = true;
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
            const std::string name = hiddenName(s.folder, s.entry);
            if (io.linkat(AT_FDCWD, from.c_str(), s.folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                s.tempEntry = name;
            else if (errno != EEXIST || attempt == 100)
                throw WriteError(errno);
        }
    }
    // A folder that cannot be read is synced through its file system, reached by the file.
    const int route = s.folderUnreadable ? ::fcntl(s.handle, F_DUPFD_CLOEXEC, 0) : -1;
    if (io.close(s.TakeHandle()) != 0 && errno != EINTR) {
        const int error = errno;
        if (route >= 0) ::close(route);
        throw WriteError(error);
    }
    if (io.renameat(s.folder, s.tempEntry.c_str(), s.folder, s.entry.c_str()) != 0) {
        const int error = errno;
        if (route >= 0) ::close(route);
        throw WriteError(error);
    }
    s.tempEntry.clear();
    s.published = true;
    // The new name made durable too. The output is in place whatever this says: a folder
    // that cannot be synced is no reason to report a failure now.
    // A batch of in-place files syncs each folder once itself (syncFolder false), through the
    // folder this stream keeps open until it is closed.
    if (route >= 0) {
        if (syncFolder) ::syncfs(route);
        ::close(route);
    } else if (syncFolder) {
        io.fsync(s.folder);
    }
    if (!syncFolder) return;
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
