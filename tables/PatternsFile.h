// Pattern tables kept in a file: one pair a line, the pattern, a tab, the replacement, both
// written as on the command line; a line that starts with '#' is a comment and an empty line
// is skipped.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using PatternPair = std::pair<std::string, std::string>;

// A line that cannot be read as a pair; the message names the file and the line.
class BadPatternsLine : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A file that cannot be read; the message names the file and the reason.
class PatternsFileError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::vector<PatternPair> ReadPatternsFile(const std::string& fileName, bool hex);

// The lines that ReadPatternsFile (without hex) reads back as these pairs, each ending in a
// line feed. A pattern that starts with '#' has it written as \x23, so it is not a comment.
std::string PatternsFileText(const std::vector<PatternPair>& pairs);

// Writes PatternsFileText(pairs) to the file, created or replaced only once it is whole (an
// output stream of the platform: on an error the old file is kept as it was); raises
// PatternsFileError.
void WritePatternsFile(const std::string& fileName, const std::vector<PatternPair>& pairs);
