#include "FileStream.h"

#include "Exceptions.h"
#include "StreamBookkeeping.h"
#include "StreamInput.h"
#include "SystemIo.h"
#include "WinText.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <utility>

using namespace streams;

namespace {

// The share modes keep other programs off a held file; the held files (StreamBookkeeping.h)
// keep a second stream of this process from replacing or emptying the open input.
bool identify(HANDLE handle, FileId& id, DWORD* attributes = nullptr) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) return false;
    id = {info.dwVolumeSerialNumber, (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    if (attributes != nullptr) *attributes = info.dwFileAttributes;
    return true;
}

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

// Why another program's handle refuses a file held without sharing: a run that reads it
// shares it for reading (an opening to read it goes through, and is closed at once), a run
// that writes it shares nothing.
std::string sharingHolderReason(const std::wstring& name) {
    const HANDLE probe = ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return writtenElsewhereReason;
    ::CloseHandle(probe);
    return readElsewhereReason;
}

bool isDiskFile(HANDLE handle) {
    return ::GetFileType(handle) == FILE_TYPE_DISK;
}

// ReadFile and WriteFile take at most 4 GiB - 1 at a time.
constexpr int64_t largestTransfer = int64_t(1) << 30;

// A hidden name beside the output for its new file, unlikely to be taken.
std::wstring hiddenName(const std::wstring& folder, const std::wstring& entry) {
    static std::atomic<unsigned> serial{0};
    const unsigned long long stamp = ::GetTickCount64();
    return folder + L"." + entry.substr(0, 200) + L".bytereplace-" +
           std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(serial++) + L"-" +
           std::to_wstring(stamp % 100000);
}

} // namespace

struct TFileStream::State : StreamBookkeeping {
    // fmCreate only.
    std::wstring target;   // the output's full name
    std::wstring tempName; // the new file's hidden full name, while it has one

    ~State() { Discard(); }

    void ReleaseOld() noexcept {
        if (oldHandle != INVALID_HANDLE_VALUE)
            ::CloseHandle(std::exchange(oldHandle, INVALID_HANDLE_VALUE));
        LetGoOld();
    }

    // Lets go of everything; an unpublished new file goes with its hidden name.
    void Discard() noexcept {
        if (handle != INVALID_HANDLE_VALUE) CurrentSystemIo().close(TakeHandle());
        if (!tempName.empty()) ::DeleteFileW(tempName.c_str());
        tempName.clear();
        ReleaseOld();
    }
};

namespace {

// The output's full name, split into its folder (with its last backslash) and its entry.
void placeOutput(TFileStream::State& s, const std::string& name) {
    const std::wstring wide = WideName(name);
    if (wide.empty()) refuse(reasonText(ENOENT));
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(needed + 1, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), needed + 1, full.data(), nullptr);
    if (needed == 0 || length == 0 || length > needed) refuse(reasonText(SetErrnoFromLastError()));
    full.resize(length);
    if (full.back() == L'\\') refuse(reasonText(EISDIR));
    s.target = full;
}

std::wstring folderOf(const std::wstring& full) {
    return full.substr(0, full.rfind(L'\\') + 1);
}

std::wstring entryOf(const std::wstring& full) {
    return full.substr(full.rfind(L'\\') + 1);
}

// A device, a console or a pipe: written where it stands, never emptied.
void openInPlace(TFileStream::State& s, const std::string& name) {
    s.handle =
        ::CreateFileW(WideName(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (s.handle == INVALID_HANDLE_VALUE) refuse(openFailure(WideName(name), ::GetLastError()));
}

// The existing file the output replaces: it must be writable, and it is held (no other
// program may open it) until it is replaced.
void holdOld(TFileStream::State& s, FileId id, DWORD attributes, bool mayReplaceHeld) {
    const bool heldHere = isHeld(id);
    if (heldHere && !mayReplaceHeld) refuse(inUseReason);
    if (attributes & FILE_ATTRIBUTE_READONLY) refuse(reasonText(EACCES));
    if (!heldHere) {
        // No share mode: another program's run cannot take it meanwhile, nor change it.
        s.oldHandle = ::CreateFileW(s.target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (s.oldHandle == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_SHARING_VIOLATION) refuse(sharingHolderReason(s.target));
            refuse(openFailure(s.target, error));
        }
        FileId again{};
        if (!identify(s.oldHandle, again) || again != id) refuse(inUseReason);
    }
    if (!s.HoldOld(id, mayReplaceHeld)) refuse(inUseReason);
}

// The output's new file, under a hidden name in the output's folder.
void createNewFile(TFileStream::State& s) {
    const std::wstring folder = folderOf(s.target), entry = entryOf(s.target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring name = hiddenName(folder, entry);
        s.handle = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (s.handle != INVALID_HANDLE_VALUE) {
            s.tempName = name;
            return;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            refuse(reasonText(ErrnoFromWin32(error)));
    }
    refuse(reasonText(EEXIST));
}

void openOutput(TFileStream::State& s, const std::string& name, const CreateOptions& options) {
    // Standard output itself, whatever it leads to: written where it stands, never emptied.
    if (name == StandardOutputName()) {
        if (!::DuplicateHandle(::GetCurrentProcess(), ::GetStdHandle(STD_OUTPUT_HANDLE),
                               ::GetCurrentProcess(), &s.handle, 0, FALSE, DUPLICATE_SAME_ACCESS))
            refuse(reasonText(SetErrnoFromLastError()));
        return;
    }
    placeOutput(s, name);
    // What the name is now, looked at without taking any access (so even while held).
    HANDLE look =
        ::CreateFileW(s.target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    bool exists = look != INVALID_HANDLE_VALUE;
    if (!exists) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) refuse(openFailure(s.target, error));
    }
    FileId id{};
    DWORD attributes = 0;
    if (exists) {
        const DWORD type = ::GetFileType(look);
        const bool known = type == FILE_TYPE_DISK && identify(look, id, &attributes);
        ::CloseHandle(look);
        if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) return openInPlace(s, name);
        if (!known) refuse(reasonText(SetErrnoFromLastError()));
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) refuse(reasonText(EISDIR));
        holdOld(s, id, attributes, options.mayReplaceHeld);
    }
    createNewFile(s);
    FileId own{};
    if (!identify(s.handle, own)) refuse(reasonText(SetErrnoFromLastError()));
    s.HoldOwn(own, true);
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
        try {
            openOutput(s, fileName, options);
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
    const std::wstring wide = WideName(fileName);
    if (wide.empty()) fail(reasonText(ENOENT));
    // Shared for reading only: other runs may read the input at the same time, but while
    // the run holds it no opening for writing or deleting succeeds, in this process or
    // another.
    s.handle = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (s.handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        fail(error == ERROR_SHARING_VIOLATION ? std::string(writtenElsewhereReason)
                                              : openFailure(wide, error));
    }
    const DWORD type = ::GetFileType(s.handle);
    if (type == FILE_TYPE_PIPE) fail(notRegularReason);
    // A character device (NUL, a console) is shared by every process: it is not held.
    if (type != FILE_TYPE_DISK) return;
    FileId id{};
    DWORD attributes = 0;
    if (!identify(s.handle, id, &attributes)) fail(reasonText(SetErrnoFromLastError()));
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) fail(reasonText(EISDIR));
    if (!s.HoldOwn(id, false)) fail(inUseReason);
}

TFileStream::~TFileStream() = default;

int64_t TFileStream::Size() const {
    if (!isDiskFile(FState->handle)) return 0;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(FState->handle, &size))
        throw ReadError(reasonText(SetErrnoFromLastError()));
    return size.QuadPart;
}

void TFileStream::SetPosition(int64_t position) {
    LARGE_INTEGER to{};
    to.QuadPart = position;
    if (position < 0 || !::SetFilePointerEx(FState->handle, to, nullptr, FILE_BEGIN))
        throw EReadError("Error seeking in file \"" + FFileName + "\". " +
                         reasonText(position < 0 ? EINVAL : SetErrnoFromLastError()));
    FPosition = position;
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
    auto* bytes = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const auto ask = static_cast<size_t>(std::min(count - done, largestTransfer));
        const ssize_t got = CurrentSystemIo().read(FState->handle, bytes + done, ask);
        if (got == 0) break;
        if (got < 0) throw ReadError(reasonText(errno));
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
        const auto give = static_cast<size_t>(std::min(count - done, largestTransfer));
        const ssize_t put = CurrentSystemIo().write(s.handle, bytes + done, give);
        if (put <= 0) throw WriteError(put < 0 ? errno : EIO);
        done += put;
        FPosition += put;
    }
}

void TFileStream::Flush() {
    State& s = *FState;
    // NUL, a console and a pipe have nothing to flush, and FlushFileBuffers refuses some.
    if (!isDiskFile(s.handle)) return;
    if (CurrentSystemIo().fsync(s.handle) == 0) {
        s.unflushed = false;
        return;
    }
    const int error = errno;
    if (error == EINVAL) return;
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

// The move is write-through: there is no folder to sync afterwards.
void TFileStream::PublishName(bool) {
    State& s = *FState;
    if (!s.newFile || s.published) return;
    if (s.handle == INVALID_HANDLE_VALUE) throw WriteError(EBADF);
    SystemIo& io = CurrentSystemIo();
    if (s.unflushed) Flush();

    // Never over a file this process holds, should the name have come to reach one since
    // the output was created (the file it replaces is held by this stream itself).
    HANDLE look =
        ::CreateFileW(s.target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (look != INVALID_HANDLE_VALUE) {
        FileId now{};
        const bool known = identify(look, now);
        ::CloseHandle(look);
        if (known && isHeld(now) && !(s.holdsOld && now == s.old))
            throw EWriteError(writeMessage(FFileName, inUseReason));
    }

    // Closed first, so that closing can still fail without touching the old file; the move
    // then replaces the old file in one step (the old file's own hold let go just before).
    if (io.close(s.TakeHandle()) != 0) throw WriteError(errno);
    if (s.oldHandle != INVALID_HANDLE_VALUE)
        ::CloseHandle(std::exchange(s.oldHandle, INVALID_HANDLE_VALUE));
    if (io.rename(s.tempName.c_str(), s.target.c_str()) != 0) throw WriteError(errno);
    s.tempName.clear();
    ::SetFileAttributesW(s.target.c_str(), FILE_ATTRIBUTE_NORMAL);
    s.published = true;
    s.ReleaseOld();
}

void TFileStream::Close() {
    State& s = *FState;
    if (s.newFile) {
        s.Discard();
        return;
    }
    if (s.handle == INVALID_HANDLE_VALUE) return;
    if (CurrentSystemIo().close(s.TakeHandle()) != 0) throw WriteError(errno);
}

FileHandle TFileStream::NewFileHandle() const {
    return FState->newFile ? FState->handle : noFileHandle;
}

FileHandle TFileStream::ReplacedFileHandle() const {
    return FState->oldHandle;
}

FileHandle TFileStream::FolderHandle() const {
    return noFileHandle;
}

void TFileStream::TakeAsSynced() {
    FState->unflushed = false;
}
