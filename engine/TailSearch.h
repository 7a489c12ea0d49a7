// The search of the input's last bytes, where the passes end: there the longest patterns no
// longer fit, so a pattern counts only where it ends inside the input. PatternSearch reads
// L - 1 bytes past every start it tests and cannot be used there.
//
// At each start the winner is the lowest-indexed pattern that occurs there and fits. It never
// has an earlier pattern as a prefix (that one would occur and fit too), so only the patterns
// PatternTrie keeps matter; those occurring at one start are prefixes of each other, the
// longer with the lower index, so the winner is the longest of them that ends inside the
// input. Reading the tail backwards from the input's last byte through an Aho-Corasick
// automaton of the reversed patterns gives it at every start: the state there stands for the
// bytes from that start to the end, and reports the longest reversed pattern they begin with.
//
// Bound, for a tail of T bytes and any table: at most 2T child lookups, each a binary search
// among at most 256 children (each byte deepens the state by at most one, each failure link
// followed makes it shallower), so O(T) steps with no dependence on L or on the number of
// patterns. Building takes only the patterns of at most T bytes, m of them with P bytes in
// all: sorting O(P log m), the trie and its links O(P) lookups, memory O(P) for as long as the
// search lives.
#pragma once

#include "TrieAutomaton.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TailSearch {
  public:
    // room: the number of bytes the tail holds; longer patterns are left out.
    TailSearch(const std::vector<std::string>& patterns, int64_t room);

    // For each start j of the count bytes (count <= room), the pattern that wins at bytes + j
    // among those that end within the count bytes, or -1.
    void Winners(const uint8_t* bytes, int64_t count, std::vector<int32_t>& winner) const;

  private:
    std::optional<TrieAutomaton> FReversed; // none when no pattern fits
};
