#include "StreamInput.h"

#include "Exceptions.h"
#include "WinText.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr DWORD blockSize = 1 << 20;
constexpr DWORD waitMilliseconds = 200;

std::string reason(int error) {
    return std::strerror(error);
}

std::string temporaryFolder() {
    wchar_t path[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, path);
    if (length == 0 || length > MAX_PATH) return ".\\";
    return Utf8Text(path, static_cast<int>(length));
}

// Bytes ready on a pipe, or -1 when it cannot tell (a file, a console: read it).
int64_t readyBytes(HANDLE stream) {
    DWORD available = 0;
    if (::GetFileType(stream) != FILE_TYPE_PIPE) return -1;
    if (!::PeekNamedPipe(stream, nullptr, 0, nullptr, &available, nullptr))
        return ::GetLastError() == ERROR_BROKEN_PIPE ? -1 : -1;
    return available;
}

} // namespace

const char* StandardInputName() {
    return "CONIN$";
}

const char* StandardOutputName() {
    return "CONOUT$";
}

bool IsStreamInput(const std::string& name) {
    if (name == StandardInputName()) return true;
    HANDLE look = ::CreateFileW(WideName(name).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (look == INVALID_HANDLE_VALUE) return false;
    const DWORD type = ::GetFileType(look);
    ::CloseHandle(look);
    return type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR;
}

// The copy has a name of its own in the temporary folder (the streams open names); it goes
// when this object does.
SpooledInput::SpooledInput(FileHandle handle, int64_t size, std::string name)
    : FHandle(handle), FSize(size), FName(std::move(name)) {}

SpooledInput::~SpooledInput() {
    ::DeleteFileW(WideName(FName).c_str());
}

std::unique_ptr<SpooledInput> SpoolStream(const std::string& name,
                                          const std::function<bool(int64_t)>& keepGoing) {
    HANDLE stream = INVALID_HANDLE_VALUE;
    bool owned = false;
    if (name == StandardInputName()) {
        stream = ::GetStdHandle(STD_INPUT_HANDLE);
    } else {
        stream =
            ::CreateFileW(WideName(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (stream == INVALID_HANDLE_VALUE)
            throw EFOpenError("Cannot open file \"" + name + "\". " +
                              reason(SetErrnoFromLastError()));
        owned = true;
    }
    struct Closer {
        HANDLE handle;
        bool owned;
        ~Closer() {
            if (owned) ::CloseHandle(handle);
        }
    } closeStream{stream, owned};

    static std::atomic<unsigned> serial{0};
    const std::string folder = temporaryFolder();
    const std::string copyName = folder + "bytereplace-input-" +
                                 std::to_string(::GetCurrentProcessId()) + "-" +
                                 std::to_string(serial++) + ".tmp";
    HANDLE copy = ::CreateFileW(WideName(copyName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (copy == INVALID_HANDLE_VALUE)
        throw EFCreateError("Cannot create a temporary file in \"" + folder + "\". " +
                            reason(SetErrnoFromLastError()));
    auto discard = [&] {
        ::CloseHandle(copy);
        ::DeleteFileW(WideName(copyName).c_str());
    };

    std::vector<char> block(blockSize);
    int64_t total = 0;
    for (;;) {
        // A pipe with nothing in it yet: look again soon, so a stop request is seen.
        if (readyBytes(stream) == 0) {
            ::Sleep(waitMilliseconds / 4);
            if (!keepGoing(total)) return discard(), nullptr;
            continue;
        }
        DWORD got = 0;
        if (!::ReadFile(stream, block.data(), blockSize, &got, nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;
            discard();
            throw EReadError("Error reading file \"" + name + "\". " +
                             reason(ErrnoFromWin32(error)));
        }
        if (got == 0) break;
        // Looked at before every block: on a small disk one block may be all that is left
        // above the reserve.
        ULARGE_INTEGER available{}, diskBytes{};
        if (::GetDiskFreeSpaceExW(WideName(folder).c_str(), &available, &diskBytes, nullptr) &&
            !StreamCopyFits(diskBytes.QuadPart, available.QuadPart, got)) {
            discard();
            throw EWriteError("Error writing a temporary file in \"" + folder +
                              "\". The copy of the input, " + std::to_string(total) +
                              " bytes so far, would fill the disk; TMP names a folder with "
                              "more room");
        }
        DWORD put = 0;
        if (!::WriteFile(copy, block.data(), got, &put, nullptr) || put != got) {
            const int error =
                put != got && ::GetLastError() == 0 ? ENOSPC : SetErrnoFromLastError();
            if (!keepGoing(total)) return discard(), nullptr;
            discard();
            throw EWriteError("Error writing a temporary file in \"" + folder + "\". " +
                              reason(error) + " (after " + std::to_string(total) + " bytes)");
        }
        total += got;
        if (!keepGoing(total)) return discard(), nullptr;
    }
    // Closed, so that the engine's stream can open it without sharing.
    ::CloseHandle(copy);
    return std::make_unique<SpooledInput>(noFileHandle, total, copyName);
}
