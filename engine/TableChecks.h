// The tables the engine takes, and why it refuses the others: the one place of the pattern
// limit and of the table checks. Both programs check their tables here before anything is
// opened, each saying the reason in its own words, and the engine refuses the same tables
// the same way.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

// A pass reads a window of this many bytes and tests the starts that leave a whole pattern in
// it: a pattern must be shorter than the window.
constexpr std::size_t windowBytes = 32768;
constexpr std::size_t longestPattern = windowBytes - 1;

struct TablesRefusal {
    enum class Reason { NoPattern, CountsDiffer, EmptyPattern, PatternTooLong };
    Reason reason = Reason::NoPattern;
    std::size_t patterns = 0; // the table's counts
    std::size_t replacements = 0;
    std::size_t pattern = 0; // EmptyPattern, PatternTooLong: the pattern's index
    std::size_t length = 0;  // PatternTooLong: its bytes

    // The reason in words, as the command line writes it after "the tables do not fit: ".
    std::string Text() const;
};

// The first reason to refuse a table of patternCount patterns (pattern i of patternLength(i)
// bytes) and replacementCount replacements, or nothing when the engine takes it. In this
// order: no pattern, counts that differ, then pattern by pattern an empty one or one longer
// than longestPattern. Allocates nothing.
std::optional<TablesRefusal>
CheckTables(std::size_t patternCount, std::size_t replacementCount,
            const std::function<std::size_t(std::size_t)>& patternLength);
