// Where a stream that pauses stops being settled: the starts near the end of the bytes read so
// far at which the result still depends on bytes not yet read. At such a start the bytes read
// are a proper prefix of a pattern that could still win there: a pattern may still begin
// there, or a longer pattern of higher priority may still claim an occurrence that is already
// whole. At every other start each pattern is known to occur or not, so every occurrence that
// starts before the first pending start is final, and so are the bytes between them.
//
// Only the patterns PatternTrie keeps matter (the others never win). The bytes from the
// earliest possible start (at most L - 1 before the end) are fed to an Aho-Corasick automaton
// of the patterns; its state at the end stands for the longest suffix that some pattern begins
// with, and its failure links for the shorter ones: those that a pattern goes on past are the
// pending starts.
//
// Bound, per call on T bytes (at most L - 1 are fed): at most 2T child lookups, each a binary
// search among at most 256 children, plus one step per suffix on the failure links (at most
// T). Building, once, is the trie and links of PatternTrie and TrieAutomaton: O(P log m) for
// m patterns of P bytes, memory O(P).
//
// Whole words: every pattern matters (one may win over a lower-indexed one that a word byte
// follows), and a start where a pattern ends with the last byte read is pending too (the byte
// after it decides); starts from L before the end are looked at, so L bytes are fed, and the
// bound above holds with T at most L. Folding case: the patterns in lower case, the bytes folded.
#pragma once

#include "MatchModes.h"
#include "PatternList.h"
#include "TrieAutomaton.h"

#include <cstdint>
#include <string>
#include <vector>

class PendingStarts {
  public:
    explicit PendingStarts(const PatternList& patterns, MatchModes modes = {});

    // The pending starts in [from, end), ascending, of the bytes data[from, end) (data is
    // indexed by the input's position).
    void Find(const uint8_t* data, int64_t from, int64_t end, std::vector<int64_t>& starts) const;

  private:
    TrieAutomaton FAutomaton;
    int64_t FLongest = 0;
    bool FWholeWords = false;
};
