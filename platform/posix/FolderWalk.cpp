/*
 * Lists one folder without descending into it: names are read from an open directory stream, each
 * is classified through that stream's descriptor, and the list is sorted before it is returned.
 * Failures are thrown as EFOpenError, and the stream is closed on every way out. EntryPath joins a
 * folder with a name from such a list, so a caller can go a level deeper.
 */
#include "FolderWalk.h"

#include "Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

std::vector<FolderEntry> ReadFolder(const std::string& folder) {
    const auto fail = [&folder](int error) {
        return EFOpenError("Cannot read folder \"" + folder + "\". " + std::strerror(error));
    };
    std::unique_ptr<DIR, int (*)(DIR*)> stream(::opendir(folder.c_str()), ::closedir);
    if (!stream) throw fail(errno);
    std::vector<FolderEntry> entries;
    for (;;) {
        // readdir returns null both at the end and on failure, and only a failure sets errno: a
        // value left by an earlier call would pass for an error.
        errno = 0;
        const dirent* entry = ::readdir(stream.get());
        if (entry == nullptr) {
            if (errno != 0) throw fail(errno);
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        // The entry itself, never what a link reaches.
        if (::fstatat(::dirfd(stream.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            // Gone since the folder was read: nothing to walk.
            if (errno == ENOENT) continue;
            throw fail(errno);
        }
        const FolderEntry::Kind kind = S_ISREG(info.st_mode)   ? FolderEntry::Kind::File
                                       : S_ISDIR(info.st_mode) ? FolderEntry::Kind::Folder
                                       : S_ISLNK(info.st_mode) ? FolderEntry::Kind::Link
                                                               : FolderEntry::Kind::Other;
        entries.push_back(FolderEntry{name, kind, name[0] == '.'});
    }
    // readdir promises no order. Names compare as bytes, so "B" comes before "a".
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

std::string EntryPath(const std::string& folder, const std::string& entry) {
    if (!folder.empty() && folder.back() == '/') return folder + entry;
    return folder + "/" + entry;
}
