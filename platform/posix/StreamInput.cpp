#include "StreamInput.h"

#include "FileStream.h"
#include "StreamBookkeeping.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

std::string reason(int error) {
    return std::strerror(error);
}

// The file systems whose files report a size that is not their content: procfs and cgroup
// files say 0, sysfs, debugfs, tracefs, securityfs and configfs say 4096 and hold a few bytes.
constexpr long pseudoFileSystems[] = {
    0x9fa0,     // proc
    0x62656572, // sysfs
    0x64626720, // debugfs
    0x74726163, // tracefs
    0x73636673, // securityfs
    0x62656570, // configfs
    0x27e0eb,   // cgroup
    0x63677270, // cgroup2
};

// A pipe of 256 KiB instead of 64 KiB: a fast producer and this reader take turns less
// often, and each turn is a pause that writes out what is settled. Not more: what the producer
// writes into the pipe should still be in the processor's cache when it is read, searched and
// written out (with the engine's steps of 256 KiB for a stream, measured with the producer on
// the same processor: 5 to 10 % less time than a pipe and steps of 1 MiB). A hint: the pipe
// works as it is without it, and one already wider stays so.
void widenPipe(int handle) {
#if defined(F_SETPIPE_SZ) && defined(F_GETPIPE_SZ)
    constexpr int pipeSize = 256 << 10;
    struct stat info {};
    if (::fstat(handle, &info) == 0 && S_ISFIFO(info.st_mode) &&
        ::fcntl(handle, F_GETPIPE_SZ) < pipeSize)
        ::fcntl(handle, F_SETPIPE_SZ, pipeSize);
#else
    (void)handle;
#endif
}

} // namespace

struct StreamReader::State {
    int handle = -1;
    bool owned = false;
};

const char* StandardInputName() {
    return "/dev/stdin";
}

const char* StandardOutputName() {
    return "/dev/stdout";
}

bool IsStreamInput(const std::string& name) {
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) return false;
    return S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) || S_ISCHR(info.st_mode);
}

EFOpenError StreamRefusal(const std::string& name) {
    return EFOpenError(streams::openMessage(name, streams::notRegularReason));
}

bool ReportsItsSize(const std::string& name) {
    struct stat info {};
    struct statfs system {};
    if (::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        ::statfs(name.c_str(), &system) != 0)
        return true;
    for (const long type : pseudoFileSystems)
        if (static_cast<long>(system.f_type) == type) return false;
    return true;
}

StreamReader::StreamReader(const std::string& name)
    : FName(name), FState(std::make_unique<State>()) {
    if (name == StandardInputName()) {
        FState->handle = STDIN_FILENO;
        widenPipe(FState->handle);
        return;
    }
    // Not blocking at the open: a FIFO without a writer yet would hold the process before
    // any stop signal could be seen. Its own descriptor then blocks again; reads wait for
    // poll, which reports nothing on a FIFO whose writer has not come yet.
    FState->handle = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (FState->handle < 0)
        throw EFOpenError("Cannot open file \"" + name + "\". " + reason(errno));
    FState->owned = true;
    const int flags = ::fcntl(FState->handle, F_GETFL);
    if (flags != -1) ::fcntl(FState->handle, F_SETFL, flags & ~O_NONBLOCK);
    widenPipe(FState->handle);
}

StreamReader::StreamReader(TFileStream& file)
    : FName(file.FileName()), FFile(&file), FState(std::make_unique<State>()) {}

StreamReader::~StreamReader() {
    Close();
}

int64_t StreamReader::ReadReady(void* buffer, int64_t count) {
    auto* bytes = static_cast<char*>(buffer);
    if (FFile != nullptr) {
        // A file never makes its reader wait for long: what it holds is ready.
        const int64_t got = FEnded ? 0 : FFile->Read(bytes, count);
        if (got < count) FEnded = true;
        return got;
    }
    int64_t done = 0;
    while (done < count && !FEnded) {
        pollfd ready{FState->handle, POLLIN, 0};
        const int answer = ::poll(&ready, 1, 0);
        if (answer < 0 && errno != EINTR)
            throw EReadError("Error reading file \"" + FName + "\". " + reason(errno));
        if (answer <= 0) break;
        const ssize_t got = ::read(FState->handle, bytes + done, static_cast<size_t>(count - done));
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) break;
            throw EReadError("Error reading file \"" + FName + "\". " + reason(errno));
        }
        if (got == 0) FEnded = true;
        done += got;
    }
    return done;
}

void StreamReader::Wait(int milliseconds) {
    if (FFile != nullptr || FEnded || FState->handle < 0) return;
    // poll is never restarted after a signal handler: a stop signal ends the wait.
    pollfd ready{FState->handle, POLLIN, 0};
    ::poll(&ready, 1, milliseconds);
}

void StreamReader::Close() {
    if (FState->owned && FState->handle >= 0) ::close(FState->handle);
    FState->handle = -1;
    FState->owned = false;
}
