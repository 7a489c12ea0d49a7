/*
 * Finds out, before anything is written, what an output name would meet. LookAtOutputName tells a
 * free name from an existing regular file and from everything else; OutputCreationProblem builds
 * on that answer and returns a message for the first obstacle, or an empty string when it finds
 * none. Nothing is created or opened, so an answer holds only for the moment of the call.
 */
#include "OutputName.h"

#include "StreamBookkeeping.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string folderOf(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    // "out.txt" gives ".", "/out.txt" gives "/" and "a/b/out.txt" gives "a/b".
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

// Whether the name leads, through its symbolic links, to a descriptor of this process
// (/dev/stdout, /dev/fd/N, /proc/self/fd/N): the stream writes there where it stands, on
// whatever the shell opened, so nothing of a file is replaced.
bool namesOwnDescriptor(std::string path) {
    const std::string self = "/proc/" + std::to_string(::getpid());
    // Links are followed one at a time, since resolving the whole name would end at the opened
    // file and lose the descriptor's path. The bound ends a circle of links.
    for (int hops = 0; hops < 40; ++hops) {
        const std::size_t slash = path.rfind('/');
        const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
        if (slash != std::string::npos && !last.empty() &&
            last.find_first_not_of("0123456789") == std::string::npos) {
            // Only the folder is resolved, which turns /proc/self/fd into the form with the
            // process number that is compared below.
            if (char* real = ::realpath(folderOf(path).c_str(), nullptr)) {
                const std::string folder = real;
                std::free(real);
                if (folder == self + "/fd" ||
                    (folder.rfind(self + "/task/", 0) == 0 && folder.size() > 3 &&
                     folder.compare(folder.size() - 3, 3, "/fd") == 0))
                    return true;
            }
        }
        char target[4096];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
        if (length <= 0) return false;
        const std::string next(target, static_cast<std::size_t>(length));
        // A relative target counts from the link's own folder: /a/b pointing to c becomes /a/c.
        path =
            next[0] == '/' || slash == std::string::npos ? next : path.substr(0, slash + 1) + next;
    }
    return false;
}

} // namespace

OutputNameKind LookAtOutputName(const std::string& name) {
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) return OutputNameKind::Free;
    // Asked before the file type: standard output redirected to a file looks like a regular file
    // to stat.
    if (namesOwnDescriptor(name)) return OutputNameKind::Other;
    return S_ISREG(info.st_mode) ? OutputNameKind::ExistingFile : OutputNameKind::Other;
}

bool NamesSameFile(const std::string& a, const std::string& b) {
    struct stat infoA {
    }, infoB{};
    return ::stat(a.c_str(), &infoA) == 0 && ::stat(b.c_str(), &infoB) == 0 &&
           infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}

std::string OutputCreationProblem(const std::string& name) {
    const OutputNameKind kind = LookAtOutputName(name);
    if (kind == OutputNameKind::Other) {
        struct stat info {};
        if (::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            return streams::createMessage(name, std::strerror(EISDIR));
        return {};
    }
    // Replacing a name takes rights on its folder alone, so the file's own write protection has to
    // be asked for separately.
    if (kind == OutputNameKind::ExistingFile && ::access(name.c_str(), W_OK) != 0)
        return streams::createMessage(name, std::strerror(errno));
    const std::string folder = folderOf(name);
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return streams::createMessage(name, std::strerror(errno));
    if (!S_ISDIR(info.st_mode)) return streams::createMessage(name, std::strerror(ENOTDIR));
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return streams::createMessage(name, std::strerror(errno));
    return {};
}
