// One folder's entries, as a walk of a folder tree reads them: what each entry is, seen
// without following symbolic links (or, on Windows, reparse points), and whether the system
// calls it hidden.
#pragma once

#include <string>
#include <vector>

struct FolderEntry {
    enum class Kind { File, Folder, Link, Other };
    std::string name;
    Kind kind = Kind::Other;
    // A name that starts with '.'; on Windows also the hidden attribute.
    bool hidden = false;
};

// The entries of a folder but "." and "..", sorted by name, byte for byte. Raises EFOpenError
// naming the folder when it cannot be read.
std::vector<FolderEntry> ReadFolder(const std::string& folder);

// A name for the entry `entry` of `folder`: one separator between them.
std::string EntryPath(const std::string& folder, const std::string& entry);
