/*
 * Tells whether a name reaches something other than a directory; a failed lookup counts as no.
 */
#include "FileNames.h"

#include "WinText.h"

bool FileExists(const std::string& name) {
    if (name.empty()) return false;
    const DWORD attributes = ::GetFileAttributesW(WideName(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
