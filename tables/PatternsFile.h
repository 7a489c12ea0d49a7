// Pattern tables kept in a file: one pair a line, the pattern, a tab, the replacement, both
// written as on the command line; a line that starts with '#' is a comment and an empty line
// is skipped. A UTF-8 byte order mark at the start of the file is skipped, and a line may end
// with CR LF as well as with LF: a CR at the end of a line belongs to the line end.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The longest line a patterns file may hold, line end left out; a longer one is refused as
// soon as it is seen, so a file without line ends (a device, a binary file) cannot exhaust
// the memory. A pattern is at most 32767 bytes; the rest is room for the replacement.
constexpr std::size_t longestPatternsLine = std::size_t{1} << 24;

using PatternPair = std::pair<std::string, std::string>;

// A line that cannot be read as a pair; the message names the file and the line.
class BadPatternsLine : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A file that cannot be read; the message names the file and the reason.
class PatternsFileError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Raises PatternsFileError (PatternsOutOfMemory when the pairs do not fit in memory) or
// BadPatternsLine. refuseEmptyPatterns: a line whose pattern is empty is a BadPatternsLine too
// (the command line's tables take no empty pattern; the window shows the pair so that it can
// be mended).
std::vector<PatternPair> ReadPatternsFile(const std::string& fileName, bool hex,
                                          bool refuseEmptyPatterns = false);

// The same, each pair handed to take as it is read, in the file's order: for a caller that
// keeps the pairs in its own form (millions of short pairs packed in one block), so that no
// list of pairs is held beside it. What take raises leaves the call (std::bad_alloc as
// PatternsOutOfMemory).
using PatternPairSink = std::function<void(std::string_view pattern, std::string_view replacement)>;
void ReadPatternsFile(const std::string& fileName, bool hex, bool refuseEmptyPatterns,
                      const PatternPairSink& take);

// The error of a file whose patterns do not fit in memory: it names the file and its size.
PatternsFileError PatternsOutOfMemory(const std::string& fileName);

// The lines that ReadPatternsFile (without hex) reads back as these pairs, each ending in a
// line feed. A pattern that starts with '#' has it written as \x23, so it is not a comment.
std::string PatternsFileText(const std::vector<PatternPair>& pairs);

// Writes PatternsFileText(pairs) to the file, created or replaced only once it is whole (an
// output stream of the platform: on an error the old file is kept as it was); raises
// PatternsFileError.
void WritePatternsFile(const std::string& fileName, const std::vector<PatternPair>& pairs);
