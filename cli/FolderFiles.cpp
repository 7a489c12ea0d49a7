/*
 * Collects the files below a folder by recursion: each level reads one folder, filters its
 * entries, then descends or appends to one result that the whole walk shares. A folder that cannot
 * be read adds its message there and ends only its own branch.
 */
#include "FolderFiles.h"

#include "Exceptions.h"
#include "FolderWalk.h"

namespace {

void walk(const std::string& folder, const std::string& relative, const NameGlobs& globs,
          bool hidden, FolderFiles& found) {
    std::vector<FolderEntry> entries;
    try {
        entries = ReadFolder(folder);
    } catch (const Exception& error) {
        found.errors.push_back(error.Message());
        return;
    }
    for (const FolderEntry& entry : entries) {
        const bool isFolder = entry.kind == FolderEntry::Kind::Folder;
        if (entry.name == ".git" || (entry.hidden && !hidden)) continue;
        if (!isFolder && entry.kind != FolderEntry::Kind::File) continue;
        const std::string path = relative.empty() ? entry.name : relative + "/" + entry.name;
        // A folder left out here is never read, so no glob can bring back a file inside it.
        if (globs.LeavesOut(path, isFolder)) continue;
        if (isFolder)
            walk(EntryPath(folder, entry.name), path, globs, hidden, found);
        else
            found.files.push_back(EntryPath(folder, entry.name));
    }
}

} // namespace

FolderFiles WalkFolder(const std::string& folder, const NameGlobs& globs, bool hidden) {
    FolderFiles found;
    walk(folder, "", globs, hidden, found);
    return found;
}
