#include "LogFile.h"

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

[[noreturn]] void refuse(const std::string& name, const std::string& reason) {
    throw EFCreateError("Cannot create file \"" + name + "\". " + reason);
}

} // namespace

std::FILE* CreateLogFile(const std::string& name, const std::vector<std::string>& runFiles) {
    // Not truncated at open: a log name that reaches the input must leave it whole.
    const int handle = ::open(name.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    if (handle < 0) refuse(name, std::strerror(errno));
    struct stat info {};
    bool clash = ::fstat(handle, &info) != 0;
    for (const std::string& other : runFiles)
        clash = clash || (!other.empty() && sameFile(info, other));
    if (clash) {
        ::close(handle);
        refuse(name, "It is the input or the output of the run");
    }
    if (S_ISREG(info.st_mode) && ::ftruncate(handle, 0) != 0) {
        const int error = errno;
        ::close(handle);
        refuse(name, std::strerror(error));
    }
    std::FILE* file = ::fdopen(handle, "w");
    if (file == nullptr) {
        const int error = errno;
        ::close(handle);
        refuse(name, std::strerror(error));
    }
    return file;
}

bool IsTerminalStream(std::FILE* stream) {
    return stream != nullptr && ::isatty(::fileno(stream)) == 1;
}
