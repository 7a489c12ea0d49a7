/*
 * Reads input that may arrive slowly, from a pipe, a console or an already open TFileStream,
 * without blocking on an empty pipe. A caller alternates ReadReady, which takes what is there,
 * with Wait, which sleeps in short steps until a read is worth trying or a stop is requested. A
 * result of 0 from ReadReady can mean "nothing yet"; FEnded records the real end. IsStreamInput
 * tells from a name whether it is such a stream.
 */
#include "StreamInput.h"

#include "FileStream.h"
#include "Signals.h"
#include "StreamBookkeeping.h"
#include "WinText.h"

#include <algorithm>
#include <cstring>

namespace {

// How long a wait sleeps between two looks at a pipe: Windows cannot wait for a pipe to hold
// bytes without reading them.
constexpr DWORD lookInterval = 5;

std::string reason(int error) {
    return std::strerror(error);
}

// Bytes ready on a pipe; -1 when it cannot tell (a file, a console: read it); -2 when the
// writer has closed it.
int64_t readyBytes(HANDLE stream) {
    if (::GetFileType(stream) != FILE_TYPE_PIPE) return -1;
    DWORD available = 0;
    if (!::PeekNamedPipe(stream, nullptr, 0, nullptr, &available, nullptr))
        return ::GetLastError() == ERROR_BROKEN_PIPE ? -2 : -1;
    return available;
}

} // namespace

struct StreamReader::State {
    HANDLE handle = INVALID_HANDLE_VALUE;
    // True only for a handle opened here; the process's standard input is borrowed and must stay
    // open.
    bool owned = false;
};

const char* StandardInputName() {
    return "CONIN$";
}

const char* StandardOutputName() {
    return "CONOUT$";
}

bool IsStreamInput(const std::string& name) {
    if (name == StandardInputName()) return true;
    // Access 0 asks for no data, only enough to query the type. A name that cannot be opened
    // counts as no stream.
    HANDLE look = ::CreateFileW(WideName(name).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (look == INVALID_HANDLE_VALUE) return false;
    const DWORD type = ::GetFileType(look);
    ::CloseHandle(look);
    return type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR;
}

EFOpenError StreamRefusal(const std::string& name) {
    return EFOpenError(streams::openMessage(name, streams::notRegularReason));
}

bool ReportsItsSize(const std::string&) {
    return true;
}

StreamReader::StreamReader(const std::string& name)
    : FName(name), FState(std::make_unique<State>()) {
    // The name stands for standard input, so a redirected input is read from its pipe or file, not
    // from the console.
    if (name == StandardInputName()) {
        FState->handle = ::GetStdHandle(STD_INPUT_HANDLE);
        return;
    }
    FState->handle =
        ::CreateFileW(WideName(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (FState->handle == INVALID_HANDLE_VALUE)
        throw EFOpenError("Cannot open file \"" + name + "\". " + reason(SetErrnoFromLastError()));
    FState->owned = true;
}

// The file is borrowed: it must outlive the reader, and Close leaves it open because the state
// holds no handle.
StreamReader::StreamReader(TFileStream& file)
    : FName(file.FileName()), FFile(&file), FState(std::make_unique<State>()) {}

StreamReader::~StreamReader() {
    Close();
}

int64_t StreamReader::ReadReady(void* buffer, int64_t count) {
    if (FFile != nullptr) {
        const int64_t got = FEnded ? 0 : FFile->Read(buffer, count);
        // For a file a short read means the end, and later calls return 0 without touching it.
        if (got < count) FEnded = true;
        return got;
    }
    if (FEnded || count <= 0) return 0;
    const int64_t ready = readyBytes(FState->handle);
    // An open but empty pipe: ReadFile would block here, so return without setting FEnded.
    if (ready == 0) return 0;
    if (ready == -2) {
        FEnded = true;
        return 0;
    }
    // A pipe gives what it holds without waiting; a console gives a line once it is typed.
    const auto asked = static_cast<DWORD>(
        std::min<int64_t>(ready > 0 ? ready : count, std::min<int64_t>(count, 1 << 30)));
    // With 100 bytes ready and room for 4096, 100 are asked for, so the pipe read need not wait
    // for more. When the ready count is unknown (-1), the whole room is asked for and the call may
    // block.
    DWORD got = 0;
    if (!::ReadFile(FState->handle, buffer, asked, &got, nullptr)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
            FEnded = true;
            return 0;
        }
        throw EReadError("Error reading file \"" + FName + "\". " + reason(ErrnoFromWin32(error)));
    }
    // A successful read of nothing is the end of a file or a console's end-of-input.
    if (got == 0) FEnded = true;
    return got;
}

void StreamReader::Wait(int milliseconds) {
    if (FFile != nullptr || FEnded) return;
    // The time is counted in steps, not measured: 12 ms allows looks at 0, 5 and 10, each followed
    // by a sleep.
    for (int waited = 0; waited < milliseconds && StopSignal() == 0;
         waited += static_cast<int>(lookInterval)) {
        // The negative answers end the wait too: the next ReadReady must run to read the stream or
        // to note its end.
        if (readyBytes(FState->handle) != 0) return;
        ::Sleep(lookInterval);
    }
}

// May be called again, as the destructor does: the handle is reset after the first close.
void StreamReader::Close() {
    if (FState->owned && FState->handle != INVALID_HANDLE_VALUE) ::CloseHandle(FState->handle);
    FState->handle = INVALID_HANDLE_VALUE;
    FState->owned = false;
}
