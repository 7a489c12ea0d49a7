// -R: the regular files of a folder tree that -i rewrites. Symbolic links are never followed
// (a loop or a file outside the tree cannot be reached); hidden entries are left out unless
// asked for, and ".git" always, so that a repository's own files are never rewritten.
#pragma once

#include "NameGlobs.h"

#include <string>
#include <vector>

struct FolderFiles {
    // Their names from the folder as given, in the order of a sorted walk, depth first.
    std::vector<std::string> files;
    // The message of each folder that could not be read; the walk went on without it.
    std::vector<std::string> errors;
};

FolderFiles WalkFolder(const std::string& folder, const NameGlobs& globs, bool hidden);
