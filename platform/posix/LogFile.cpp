#include "LogFile.h"

#include "Exceptions.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Device and inode together identify a file, so hard links and symbolic links to it match too.
bool sameFile(const struct stat& log, const std::string& name) {
    struct stat other {};
    return ::stat(name.c_str(), &other) == 0 && other.st_dev == log.st_dev &&
           other.st_ino == log.st_ino;
}

// Also for a name not created yet (an output that takes its name at the end of the run).
bool samePath(const std::string& a, const std::string& b) {
    // A path that cannot be resolved counts as different, not as an error.
    std::error_code errorA, errorB;
    const auto pathA = std::filesystem::weakly_canonical(a, errorA);
    const auto pathB = std::filesystem::weakly_canonical(b, errorB);
    return !errorA && !errorB && pathA == pathB;
}

[[noreturn]] void refuse(const std::string& name, const std::string& reason) {
    throw EFCreateError("Cannot create file \"" + name + "\". " + reason);
}

} // namespace

void CheckLogFile(const std::string& name, const std::vector<std::string>& runFiles) {
    struct stat info {};
    const bool exists = ::stat(name.c_str(), &info) == 0;
    // A character device (/dev/null, a terminal) keeps nothing that a log could overwrite:
    // it may be the output's device too.
    if (exists && S_ISCHR(info.st_mode)) return;
    for (const std::string& file : runFiles)
        if (!file.empty() && (samePath(name, file) || (exists && sameFile(info, file))))
            refuse(name, "It is the input or the output of the run");
}

std::FILE* CreateLogFile(const std::string& name, const std::vector<std::string>& runFiles) {
    CheckLogFile(name, runFiles);
    // Not truncated at open: a log name that reaches the input must leave it whole.
    const int handle = ::open(name.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    if (handle < 0) refuse(name, std::strerror(errno));
    struct stat info {};
    if (::fstat(handle, &info) != 0) {
        const int error = errno;
        ::close(handle);
        refuse(name, std::strerror(error));
    }
    for (const std::string& file : runFiles)
        if (!S_ISCHR(info.st_mode) && !file.empty() && sameFile(info, file)) {
            ::close(handle);
            refuse(name, "It is the input or the output of the run");
        }
    // An empty file is left as it is: on ext4 a truncation, even to the size the file has,
    // makes its close write out every page the log gave it, in the program's time.
    if (S_ISREG(info.st_mode) && info.st_size > 0 && ::ftruncate(handle, 0) != 0) {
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
