/*
 * Looks at a child process from outside, through its descriptor links in /proc.
 * WaitForWrittenBytes polls WrittenSizeIn, which keeps the descriptors that lead into a folder and
 * are open for writing, and takes the largest size among them. ChildFileSizeLimit works apart from
 * these: it changes this process's soft limit, which children started meanwhile inherit.
 */
#include "ChildFiles.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

std::vector<std::string> EntriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Reading another process's descriptors goes through /proc: POSIX only.
#ifndef _WIN32

namespace {

// The open flags of a descriptor, from the "flags:" line of its fdinfo (octal).
int openFlags(const fs::path& fdinfo) {
    std::ifstream in(fdinfo);
    std::string key;
    while (in >> key) {
        if (key == "flags:") {
            std::string octal;
            in >> octal;
            return static_cast<int>(std::stol(octal, nullptr, 8));
        }
    }
    // A descriptor closed meanwhile has no fdinfo left to read; counted as read-only, it is
    // skipped by WrittenSizeIn.
    return O_RDONLY;
}

} // namespace

int64_t WrittenSizeIn(pid_t process, const std::string& folder) {
    const fs::path proc = "/proc/" + std::to_string(process);
    // The slash keeps siblings out: /tmp/a gives "/tmp/a/", which /tmp/ab/x does not start with.
    // The links hold absolute paths, so folder must be absolute too.
    const std::string prefix = fs::path(folder).lexically_normal().string() + "/";
    int64_t largest = -1;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(proc / "fd", error)) {
        std::error_code ignored;
        const std::string target = fs::read_symlink(entry.path(), ignored).string();
        if (target.rfind(prefix, 0) != 0) continue;
        if ((openFlags(proc / "fdinfo" / entry.path().filename()) & O_ACCMODE) == O_RDONLY)
            continue;
        struct stat info {};
        if (::stat(entry.path().c_str(), &info) == 0)
            largest = std::max<int64_t>(largest, info.st_size);
    }
    return largest;
}

ChildFileSizeLimit::ChildFileSizeLimit() {
    ::getrlimit(RLIMIT_FSIZE, &FBefore);
    rlimit limited = FBefore;
    // The hard limit stays as it was, so the destructor can restore the soft one without
    // privileges.
    limited.rlim_cur = std::min<rlim_t>(FBefore.rlim_max, rlim_t{1} << 30);
    ::setrlimit(RLIMIT_FSIZE, &limited);
}

ChildFileSizeLimit::~ChildFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &FBefore);
}

bool WaitForWrittenBytes(pid_t process, const std::string& folder) {
    for (int i = 0; i < 6000; ++i) {
        if (WrittenSizeIn(process, folder) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
#endif
