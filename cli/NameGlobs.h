// --glob: the names a folder walk takes or leaves out, chosen as ripgrep's -g chooses them.
// A glob without '/' matches an entry's own name at any depth, one with '/' the path from the
// walked folder ("src/*.c", "/top.txt"); '*' and '?' stop at '/', "**" crosses folders,
// [abc], [a-z], [!a] and [^a] are sets, '\' takes the next character as it is, and a trailing
// '/' matches folders only. A leading '!' leaves out what the glob matches. The last glob that
// matches decides; a file that none matches is taken only when every glob leaves out.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Whether a whole text matches a glob, '/' being the separator '*' and '?' do not cross.
// Raises std::invalid_argument for a set that is not closed.
bool GlobMatches(std::string_view glob, std::string_view text);

class NameGlobs {
  public:
    // Raises std::invalid_argument naming a glob that cannot be read ("[a", "!").
    explicit NameGlobs(const std::vector<std::string>& globs);

    // relative: the entry's path from the walked folder, '/' between its names.
    bool LeavesOut(std::string_view relative, bool isFolder) const;

  private:
    struct Glob {
        std::string pattern;
        bool exclude = false;
        bool anchored = false;
        bool foldersOnly = false;
    };
    std::vector<Glob> FGlobs;
    bool FAnyInclude = false;
};
