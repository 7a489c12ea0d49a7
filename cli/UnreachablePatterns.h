// The patterns of a table that can never be replaced: at an equal start the first pattern
// wins, so a pattern that an earlier one starts (or equals) loses every occurrence it has.
// The rule is right; a word list with a word before its longer forms is the trap it sets.
// Ignoring case, patterns compare with their letters folded; for whole words a longer pattern
// may win where the earlier one is followed by a word byte, so only a repeat is unreachable.
#pragma once

#include "MatchModes.h"
#include "PackedStrings.h"

#include <cstddef>
#include <vector>

struct UnreachablePattern {
    std::size_t index;
    // The earlier pattern that starts it; the shortest one when several do.
    std::size_t shadowedBy;
};

// In the order of the table. Sorts the patterns (O(P log m) byte comparisons for m patterns of
// P bytes in all) and keeps a word or two per pattern beside them, not a node per byte
// (ignoring case, a folded copy of the patterns too).
std::vector<UnreachablePattern> FindUnreachablePatterns(const PackedStrings& patterns,
                                                        const MatchModes& modes = {});
