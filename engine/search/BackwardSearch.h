// The search for tables where a pattern extends another one of lower priority ("category"
// before "cat", "aaab" before "a"), which would make the forward automaton read bytes again.
//
// The leftmost-first occurrence is the first start at which some pattern occurs, with the
// lowest-indexed pattern there. Among the patterns that can win (none has an earlier pattern
// as a prefix, PatternTrie), those occurring at one start are prefixes of each other, and the
// longer of two has the lower index. So the winner at a start is the longest such pattern
// starting there, and that does not depend on where the search started.
//
// That longest pattern is found for a block of starts at once by reading the block backwards
// through an Aho-Corasick automaton of the reversed patterns: at each start its state is the
// longest prefix of the input from there that ends some pattern, and it reports the longest
// pattern that starts there. Reading begins L - 1 bytes after the block so every pattern that
// may start in it has been read whole. The answers stay valid across restarts, so each start
// is looked at once. A block holds at least 16 L starts and is read as 8 stretches side by
// side (each step waits for its table load; independent stretches overlap those waits), so
// with the L - 1 bytes read before each stretch a byte is read at most 1.5 times; a block cut
// short by the end of the engine's buffer adds at most L - 1 bytes once per refill. Then one
// step per start to find the first that has a pattern.
#pragma once

#include "PatternList.h"
#include "SearchMethod.h"
#include "StartFilter.h"
#include "TrieAutomaton.h"

#include <string>
#include <vector>

class BackwardSearch final : public SearchMethod {
  public:
    // foldCase: letters in either case (the patterns' are lower case).
    BackwardSearch(const PatternList& patterns, const std::vector<int32_t>& kept,
                   bool foldCase = false);
    void Restart(int64_t position) override { FCursor = position; }
    bool Find(const uint8_t* data, int64_t dataStart, int64_t dataEnd, int64_t limit,
              SearchMatch& match) override;
    std::size_t MemoryBytes() const;

  private:
    // The winning pattern (or -1) of every start in [from, FBlockEnd).
    void FillBlock(const uint8_t* data, int64_t dataStart, int64_t dataEnd, int64_t from);

    StartFilter FFilter;
    TrieAutomaton FReversed;
    int64_t FLongest = 0; // L
    std::vector<int32_t> FWinner;
    int64_t FBlockStart = 0;
    int64_t FBlockEnd = 0;
    int64_t FCursor = 0;
};
