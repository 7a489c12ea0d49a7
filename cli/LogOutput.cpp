#include "LogOutput.h"

#include "Exceptions.h"
#include "LogFile.h"
#include "StdioFile.h"

#include <cerrno>
#include <cstring>

LogOutput::LogOutput(const std::string& target, const std::string& input,
                     const std::string& output) {
    if (target == "-") {
        FName = "standard output";
        FFile = stdout;
    } else {
        FName = "file \"" + target + "\"";
        FFile = CreateLogFile(target, {input, output});
        FOwned = true;
    }
    // Large blocks: a dense run writes a line per replacement. A terminal keeps its lines.
    if (!IsTerminal()) std::setvbuf(FFile, nullptr, _IOFBF, 1 << 20);
}

LogOutput::~LogOutput() {
    if (FOwned && FFile != nullptr) std::fclose(FFile);
}

bool LogOutput::IsTerminal() const {
    return IsTerminalStream(FFile);
}

void LogOutput::Fail(int error) const {
    throw EWriteError("Error writing " + FName + ". " + std::strerror(error != 0 ? error : EIO));
}

void LogOutput::WriteLine(std::string_view line) {
    // One thread writes the log: the unlocked calls spare a lock per line.
    errno = 0;
    if (WriteUnlocked(line.data(), line.size(), FFile) != line.size() ||
        PutUnlocked('\n', FFile) == EOF)
        Fail(errno);
}

void LogOutput::Finish() {
    errno = 0;
    if (std::fflush(FFile) != 0 || std::ferror(FFile)) Fail(errno);
    if (FOwned) {
        std::FILE* file = FFile;
        FFile = nullptr;
        if (std::fclose(file) != 0) Fail(errno);
    }
}
