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

// In the order of the table. Builds a trie of the patterns, each node's children in a list:
// at most 256 steps a byte, so O(total pattern bytes) for any table.
std::vector<UnreachablePattern> FindUnreachablePatterns(const PackedStrings& patterns,
                                                        const MatchModes& modes = {});
