/*
 * Scans a name backwards: "a.tar.gz" gives ".gz", while "dir.d/name" gives an empty string.
 */
#include "FileNames.h"

std::string ExtractFileExt(const std::string& name) {
    for (std::size_t i = name.size(); i-- > 0;) {
        const char c = name[i];
        if (c == '.') return name.substr(i);
        if (c == '/' || c == '\\' || c == ':') break;
    }
    return {};
}
