#include "FileNames.h"

#include <sys/stat.h>

bool FileExists(const std::string& name) {
    struct stat info {};
    if (name.empty() || ::stat(name.c_str(), &info) != 0) return false;
    return !S_ISDIR(info.st_mode);
}

std::string ExtractFileExt(const std::string& name) {
    for (std::size_t i = name.size(); i-- > 0;) {
        const char c = name[i];
        if (c == '.') return name.substr(i);
        if (c == '/' || c == '\\' || c == ':') break;
    }
    return {};
}
