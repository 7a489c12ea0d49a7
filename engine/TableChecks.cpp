/*
 * Checks pattern and replacement tables and words the refusal. CheckTables stops at the first
 * problem and returns its details, which Text later turns into a message, reading only the fields
 * that belong to the reason.
 */
#include "TableChecks.h"

std::string TablesRefusal::Text() const {
    switch (reason) {
    case Reason::NoPattern:
        return "no pattern";
    case Reason::CountsDiffer:
        return "patterns: " + std::to_string(patterns) +
               ", replacements: " + std::to_string(replacements) +
               "; each pattern needs one replacement";
    case Reason::EmptyPattern:
        return "pattern " + std::to_string(pattern) + " is empty";
    case Reason::PatternTooLong:
        return "pattern " + std::to_string(pattern) + " has " + std::to_string(length) +
               " bytes; at most " + std::to_string(longestPattern) + " fit";
    }
    // Reached only if reason holds none of the enumerators.
    return {};
}

std::optional<TablesRefusal>
CheckTables(std::size_t patternCount, std::size_t replacementCount,
            const std::function<std::size_t(std::size_t)>& patternLength) {
    TablesRefusal refusal;
    refusal.patterns = patternCount;
    refusal.replacements = replacementCount;
    // The reason is still its default, NoPattern; testing this before the counts makes 0 patterns
    // with 3 replacements report the missing patterns.
    if (patternCount == 0) return refusal;
    if (patternCount != replacementCount) {
        refusal.reason = TablesRefusal::Reason::CountsDiffer;
        return refusal;
    }
    for (std::size_t i = 0; i < patternCount; ++i) {
        const std::size_t length = patternLength(i);
        // The limit itself passes: 32767 bytes are accepted, 32768 refused.
        if (length != 0 && length <= longestPattern) continue;
        refusal.reason = length == 0 ? TablesRefusal::Reason::EmptyPattern
                                     : TablesRefusal::Reason::PatternTooLong;
        refusal.pattern = i;
        refusal.length = length;
        return refusal;
    }
    return std::nullopt;
}
