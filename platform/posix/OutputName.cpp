#include "OutputName.h"

#include "StreamBookkeeping.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string folderOf(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

} // namespace

OutputNameKind LookAtOutputName(const std::string& name) {
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) return OutputNameKind::Free;
    return S_ISREG(info.st_mode) ? OutputNameKind::ExistingFile : OutputNameKind::Other;
}

bool NamesSameFile(const std::string& a, const std::string& b) {
    struct stat infoA {}, infoB {};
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
    if (kind == OutputNameKind::ExistingFile && ::access(name.c_str(), W_OK) != 0)
        return streams::createMessage(name, std::strerror(errno));
    const std::string folder = folderOf(name);
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return streams::createMessage(name, std::strerror(errno));
    if (!S_ISDIR(info.st_mode)) return streams::createMessage(name, std::strerror(ENOTDIR));
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return streams::createMessage(name, std::strerror(errno));
    return {};
}
