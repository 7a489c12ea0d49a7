#include "FolderWalk.h"

#include "Exceptions.h"
#include "WinText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

std::vector<FolderEntry> ReadFolder(const std::string& folder) {
    const auto fail = [&folder]() {
        return EFOpenError("Cannot read folder \"" + folder + "\". " +
                           std::strerror(SetErrnoFromLastError()));
    };
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW(WideName(EntryPath(folder, "*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) throw fail();
    std::vector<FolderEntry> entries;
    for (;;) {
        const std::string name = Utf8Text(found.cFileName);
        if (name != "." && name != "..") {
            const DWORD attributes = found.dwFileAttributes;
            // A reparse point (a symbolic link, a junction) is never walked through.
            const FolderEntry::Kind kind =
                (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? FolderEntry::Kind::Link
                : (attributes & FILE_ATTRIBUTE_DIRECTORY)   ? FolderEntry::Kind::Folder
                : (attributes & FILE_ATTRIBUTE_DEVICE)      ? FolderEntry::Kind::Other
                                                            : FolderEntry::Kind::File;
            entries.push_back(
                FolderEntry{name, kind, name[0] == '.' || (attributes & FILE_ATTRIBUTE_HIDDEN)});
        }
        if (!::FindNextFileW(search, &found)) {
            const DWORD error = ::GetLastError();
            ::FindClose(search);
            if (error != ERROR_NO_MORE_FILES) {
                ::SetLastError(error);
                throw fail();
            }
            break;
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

std::string EntryPath(const std::string& folder, const std::string& entry) {
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\' || folder.back() == ':'))
        return folder + entry;
    return folder + "\\" + entry;
}
