#include "LogOutput.h"

#include "Exceptions.h"
#include "LogFile.h"
#include "Messages.h"
#include "StdioFile.h"

#include <cerrno>
#include <cstring>

namespace {
// A dense run writes a line per replacement: large blocks, each one write. 256 KiB: the lines
// are still in the processor's second-level cache when the write copies them (W2's text and
// tsv logs took 5 to 8 % less time than with 1 MiB).
constexpr std::size_t bufferBytes = std::size_t{256} << 10;
} // namespace

LogOutput::LogOutput(std::string target)
    : FTarget(std::move(target)), FBuffer(new char[bufferBytes]), FEnd(FBuffer.get()),
      FBufferEnd(FBuffer.get() + bufferBytes) {
    FName = FTarget == "-" ? "standard output" : "file " + Quoted(FTarget);
    if (FTarget == "-") {
        FFile = stdout;
        FLineByLine = IsTerminal();
    }
}

void LogOutput::Open(const std::vector<std::string>& runFiles) {
    if (FFile != nullptr) return;
    FFile = CreateLogFile(FTarget, runFiles);
    FOwned = true;
    FLineByLine = IsTerminal();
    // The buffer here is the only one: without the stream's own, each block goes to the file
    // in one write, not copied first.
    if (!FLineByLine) std::setvbuf(FFile, nullptr, _IONBF, 0);
}

void LogOutput::Check(const std::vector<std::string>& runFiles) const {
    if (FTarget != "-") CheckLogFile(FTarget, runFiles);
}

// Closes a file that Finish has not closed. A failure here goes unreported, so lost bytes are
// noticed only if Finish runs.
LogOutput::~LogOutput() {
    if (FOwned && FFile != nullptr) std::fclose(FFile);
}

bool LogOutput::IsTerminal() const {
    return IsTerminalStream(FFile);
}

void LogOutput::Fail(int error) {
    FFailed = true;
    // A call can fail without setting errno; EIO then stands in, so the message never reports
    // success.
    throw EWriteError("Error writing " + FName + ". " + std::strerror(error != 0 ? error : EIO));
}

bool LogOutput::ClosedByReader(int error) {
    if (error != EPIPE) return false;
    FClosed = true;
    std::clearerr(FFile);
    return true;
}

void LogOutput::WriteOut(const char* bytes, std::size_t count) {
    if (FClosed || FFailed || FFile == nullptr || count == 0) return;
    // One thread writes the log: the unlocked call spares a lock.
    errno = 0;
    if (WriteUnlocked(bytes, count, FFile) != count && !ClosedByReader(errno)) Fail(errno);
    if (FLineByLine && std::fflush(FFile) != 0 && !ClosedByReader(errno)) Fail(errno);
}

void LogOutput::Drain() {
    const std::size_t count = static_cast<std::size_t>(FEnd - FBuffer.get());
    FEnd = FBuffer.get();
    WriteOut(FBuffer.get(), count);
}

void LogOutput::WriteLine(std::string_view line) {
    if (line.size() < recordRoom) {
        char* const end = Reserve(line.size() + 1);
        std::memcpy(end, line.data(), line.size());
        end[line.size()] = '\n';
        Commit(end + line.size() + 1);
        return;
    }
    Drain();
    WriteOut(line.data(), line.size());
    WriteOut("\n", 1);
}

void LogOutput::Flush() {
    if (FFile == nullptr) return;
    Drain();
    if (FClosed || FFailed) return;
    errno = 0;
    if (std::fflush(FFile) != 0 && !ClosedByReader(errno)) Fail(errno);
}

void LogOutput::Finish() {
    if (FFile == nullptr) return;
    Drain();
    errno = 0;
    if (!FClosed && !FFailed && (std::fflush(FFile) != 0 || std::ferror(FFile)) &&
        !ClosedByReader(errno))
        Fail(errno);
    if (FOwned) {
        std::FILE* file = FFile;
        FFile = nullptr;
        errno = 0;
        if (std::fclose(file) != 0 && !FClosed && !FFailed && errno != EPIPE) Fail(errno);
    }
}
