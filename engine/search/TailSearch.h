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
// Only the patterns whose first bytes (up to 32) occur in the tail go into the automaton: a
// word list over a short tail builds almost nothing.
//
// Bound, for a tail of T bytes and m patterns, any table: the filter hashes at most 32T
// prefixes of the tail and 32 bytes of each pattern; the search makes at most 2T child
// lookups, each a binary search among at most 256 children (each byte deepens the state by
// at most one, each failure link followed makes it shallower): O(T + m), no dependence on L.
// Building takes the patterns that pass the filter, m' of them with P' bytes in all: sorting
// O(P' log m'), the trie and its links O(P') lookups, memory O(P') while the search lives. On
// tables whose patterns all begin like the tail, P' is the whole table's size: measured at
// 0.7 to 1.6 times the building of the passes' search (bench/tail_cost.cpp).
//
// The modes (MatchModes.h): folding case, the patterns are searched in lower case and the tail's
// letters folded. Whole words, a winner counts only between non-word bytes (wordBefore: the
// byte before the tail is a word byte); where the byte after it is a word byte, the walk of
// WholeWordSearch from that start looks for a longer pattern, over a trie of the candidates:
// at most L steps per start, so O(T L) at worst.
#pragma once

#include "MatchModes.h"
#include "PatternList.h"
#include "PatternTrie.h"
#include "TrieAutomaton.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TailSearch {
  public:
    // The tail: count bytes at tail, the input's last ones; it must stay readable while the
    // search lives.
    TailSearch(const PatternList& patterns, const uint8_t* tail, int64_t count,
               MatchModes modes = {}, bool wordBefore = false);

    // For each start j of the tail, the pattern that wins at j among those that end within
    // the tail, or -1.
    void Winners(std::vector<int32_t>& winner) const;

  private:
    const uint8_t* FTail;
    int64_t FCount;
    std::optional<TrieAutomaton> FReversed; // none when no pattern can occur
    MatchModes FModes;
    bool FWordBefore = false;
    // Whole words: every pattern's length, and the candidates' trie when one begins another.
    std::vector<int32_t> FLength;
    std::optional<PatternTrie> FEvery;
};
