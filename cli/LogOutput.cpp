#include "LogOutput.h"

#include "Exceptions.h"
#include "LogFile.h"
#include "Messages.h"
#include "StdioFile.h"

#include <cerrno>
#include <cstring>

LogOutput::LogOutput(std::string target) : FTarget(std::move(target)) {
    FName = FTarget == "-" ? "standard output" : "file " + Quoted(FTarget);
    if (FTarget == "-") FFile = stdout;
}

void LogOutput::Open(const std::vector<std::string>& runFiles) {
    if (FFile != nullptr) return;
    FFile = CreateLogFile(FTarget, runFiles);
    FOwned = true;
    // Large blocks: a dense run writes a line per replacement. A terminal keeps its lines.
    if (!IsTerminal()) std::setvbuf(FFile, nullptr, _IOFBF, 1 << 20);
}

void LogOutput::Check(const std::vector<std::string>& runFiles) const {
    if (FTarget != "-") CheckLogFile(FTarget, runFiles);
}

LogOutput::~LogOutput() {
    if (FOwned && FFile != nullptr) std::fclose(FFile);
}

bool LogOutput::IsTerminal() const {
    return IsTerminalStream(FFile);
}

void LogOutput::Fail(int error) {
    FFailed = true;
    throw EWriteError("Error writing " + FName + ". " + std::strerror(error != 0 ? error : EIO));
}

bool LogOutput::ClosedByReader(int error) {
    if (error != EPIPE) return false;
    FClosed = true;
    std::clearerr(FFile);
    return true;
}

void LogOutput::WriteLine(std::string_view line) {
    if (FClosed || FFailed || FFile == nullptr) return;
    // One thread writes the log: the unlocked calls spare a lock per line.
    errno = 0;
    if ((WriteUnlocked(line.data(), line.size(), FFile) != line.size() ||
         PutUnlocked('\n', FFile) == EOF) &&
        !ClosedByReader(errno))
        Fail(errno);
}

void LogOutput::Flush() {
    if (FClosed || FFailed || FFile == nullptr) return;
    errno = 0;
    if (std::fflush(FFile) != 0 && !ClosedByReader(errno)) Fail(errno);
}

void LogOutput::Finish() {
    if (FFile == nullptr) return;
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
