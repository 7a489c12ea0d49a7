/*
 * Decides which paths of a walk are left out, by a list of globs. The constructor strips the
 * markers around each glob into flags and refuses a malformed one; LeavesOut then asks the globs
 * from last to first, and the first that matches decides. Matching is a loop over plain characters
 * and sets that recurses at each star to try the possible splits of the text.
 */
#include "NameGlobs.h"

namespace {

// The end of the set that starts at glob[at] == '[', or npos when it is not closed.
std::size_t setEnd(std::string_view glob, std::size_t at) {
    // A negation sign is passed before the test for a leading ']': in "[!]a]" the ']' at 2 is a
    // member and the set ends at 4.
    std::size_t i = at + 1;
    if (i < glob.size() && (glob[i] == '!' || glob[i] == '^')) ++i;
    // A ']' first in the set is one of its characters.
    if (i < glob.size() && glob[i] == ']') ++i;
    for (; i < glob.size(); ++i)
        if (glob[i] == ']') return i;
    return std::string_view::npos;
}

// Takes the text between the brackets, with its negation sign if there is one.
bool setMatches(std::string_view set, char c) {
    std::size_t i = 0;
    const bool negated = !set.empty() && (set[0] == '!' || set[0] == '^');
    if (negated) ++i;
    bool found = false;
    for (; i < set.size(); ++i) {
        // A '-' makes a range only with a character on each side, so in "a-" it stands for itself.
        // The ends compare as unsigned bytes; a reversed range such as "z-a" matches nothing.
        if (i + 2 < set.size() && set[i + 1] == '-') {
            if (static_cast<unsigned char>(set[i]) <= static_cast<unsigned char>(c) &&
                static_cast<unsigned char>(c) <= static_cast<unsigned char>(set[i + 2]))
                found = true;
            i += 2;
        } else if (set[i] == c) {
            found = true;
        }
    }
    return found != negated;
}

// True only when the glob uses up the whole text.
bool matchFrom(std::string_view glob, std::string_view text) {
    while (!glob.empty()) {
        if (glob.substr(0, 2) == "**") {
            glob.remove_prefix(2);
            // "**/" also matches no folder at all.
            if (!glob.empty() && glob[0] == '/') {
                if (matchFrom(glob.substr(1), text)) return true;
                for (std::size_t i = 0; i < text.size(); ++i)
                    if (text[i] == '/' && matchFrom(glob.substr(1), text.substr(i + 1)))
                        return true;
                return false;
            }
            // The bound includes text.size(), so that a final "**" can take everything, slashes
            // too.
            for (std::size_t i = 0; i <= text.size(); ++i)
                if (matchFrom(glob, text.substr(i))) return true;
            return false;
        }
        if (glob[0] == '*') {
            glob.remove_prefix(1);
            // The star may stop in front of a '/' but never take it: "*.c" does not match "a/b.c".
            // The end is tested before text[i] is read.
            for (std::size_t i = 0;; ++i) {
                if (matchFrom(glob, text.substr(i))) return true;
                if (i == text.size() || text[i] == '/') return false;
            }
        }
        if (text.empty()) return false;
        if (glob[0] == '?') {
            if (text[0] == '/') return false;
            glob.remove_prefix(1);
        } else if (glob[0] == '[') {
            const std::size_t end = setEnd(glob, 0);
            if (end == std::string_view::npos)
                throw std::invalid_argument("a set is not closed by ']'");
            if (text[0] == '/' || !setMatches(glob.substr(1, end - 1), text[0])) return false;
            glob.remove_prefix(end + 1);
        } else {
            // A backslash makes the next character literal, so "\*" matches a star; as the glob's
            // last character it stands for itself.
            if (glob[0] == '\\' && glob.size() > 1) glob.remove_prefix(1);
            if (glob[0] != text[0]) return false;
            glob.remove_prefix(1);
        }
        text.remove_prefix(1);
    }
    return text.empty();
}

// Every set closed, so that a bad glob is refused before any walk rather than at a name.
void checkSets(std::string_view glob) {
    for (std::size_t i = 0; i < glob.size(); ++i) {
        if (glob[i] == '\\') {
            // The escaped character is skipped, so "\[" opens no set.
            ++i;
        } else if (glob[i] == '[') {
            i = setEnd(glob, i);
            if (i == std::string_view::npos)
                throw std::invalid_argument("a set is not closed by ']'");
        }
    }
}

} // namespace

bool GlobMatches(std::string_view glob, std::string_view text) {
    checkSets(glob);
    return matchFrom(glob, text);
}

NameGlobs::NameGlobs(const std::vector<std::string>& globs) {
    for (const std::string& written : globs) {
        Glob glob;
        std::string_view pattern = written;
        if (!pattern.empty() && pattern[0] == '!') {
            glob.exclude = true;
            pattern.remove_prefix(1);
        }
        if (pattern.size() > 1 && pattern.back() == '/') {
            glob.foldersOnly = true;
            pattern.remove_suffix(1);
        }
        // Tested after a trailing '/' is gone but before a leading one is: "/a" and "a/b" are
        // matched against the whole relative path, "a/" against the last name alone.
        glob.anchored = pattern.find('/') != std::string_view::npos;
        if (!pattern.empty() && pattern[0] == '/') pattern.remove_prefix(1);
        if (pattern.empty()) throw std::invalid_argument("the glob is empty");
        checkSets(pattern);
        glob.pattern = pattern;
        FAnyInclude = FAnyInclude || !glob.exclude;
        FGlobs.push_back(std::move(glob));
    }
}

bool NameGlobs::LeavesOut(std::string_view relative, bool isFolder) const {
    const std::size_t slash = relative.rfind('/');
    const std::string_view name =
        slash == std::string_view::npos ? relative : relative.substr(slash + 1);
    // Later globs override earlier ones: with "*.txt" and then "!a.txt", b.txt is taken and a.txt
    // left out.
    for (auto glob = FGlobs.rbegin(); glob != FGlobs.rend(); ++glob) {
        if (glob->foldersOnly && !isFolder) continue;
        if (matchFrom(glob->pattern, glob->anchored ? relative : name)) return glob->exclude;
    }
    // Folders are walked unless a glob leaves them out: a file deep inside may be taken.
    return !isFolder && FAnyInclude;
}
