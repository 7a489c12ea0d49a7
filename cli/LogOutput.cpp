#include "LogOutput.h"

#include "Exceptions.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool sameFile(const struct stat& log, const std::string& name) {
    struct stat other {};
    return ::stat(name.c_str(), &other) == 0 && other.st_dev == log.st_dev &&
           other.st_ino == log.st_ino;
}

} // namespace

LogOutput::LogOutput(const std::string& target, const std::string& input,
                     const std::string& output) {
    if (target == "-") {
        FName = "standard output";
        FFile = stdout;
    } else {
        FName = "file \"" + target + "\"";
        // Not truncated at open: a log name that reaches the input must leave it whole.
        const int handle = ::open(target.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
        if (handle < 0)
            throw EFCreateError("Cannot create file \"" + target + "\". " + std::strerror(errno));
        struct stat info {};
        if (::fstat(handle, &info) != 0 || sameFile(info, input) ||
            (!output.empty() && sameFile(info, output))) {
            ::close(handle);
            throw EFCreateError("Cannot create file \"" + target +
                                "\". It is the input or the output of the run");
        }
        if (S_ISREG(info.st_mode) && ::ftruncate(handle, 0) != 0) {
            const int error = errno;
            ::close(handle);
            throw EFCreateError("Cannot create file \"" + target + "\". " + std::strerror(error));
        }
        FFile = ::fdopen(handle, "w");
        if (FFile == nullptr) {
            ::close(handle);
            throw EFCreateError("Cannot create file \"" + target + "\". " + std::strerror(errno));
        }
        FOwned = true;
    }
    // Large blocks: a dense run writes a line per replacement. A terminal keeps its lines.
    if (!IsTerminal()) std::setvbuf(FFile, nullptr, _IOFBF, 1 << 20);
}

LogOutput::~LogOutput() {
    if (FOwned && FFile != nullptr) std::fclose(FFile);
}

bool LogOutput::IsTerminal() const {
    return FFile != nullptr && ::isatty(::fileno(FFile)) == 1;
}

void LogOutput::Fail(int error) const {
    throw EWriteError("Error writing " + FName + ". " + std::strerror(error != 0 ? error : EIO));
}

void LogOutput::WriteLine(std::string_view line) {
    // One thread writes the log: the unlocked calls spare a lock per line.
    errno = 0;
    if (fwrite_unlocked(line.data(), 1, line.size(), FFile) != line.size() ||
        fputc_unlocked('\n', FFile) == EOF)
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
