// The forward search: every input byte is fed once to a leftmost-first automaton of the
// patterns, and the start filter skips the stretches where no pattern can start.
//
// After a match the automaton reads on only while a longer, higher-priority pattern may still
// complete at the same start; the next search then starts right after the match and reads
// those bytes again. For tables where no state that reports a match has children
// (TrieAutomaton::MatchCanGrow false) that is at most the one byte that ended the match, so
// each byte is read at most twice. Other tables ("aaab" before "a") can make it read up to L
// bytes again per occurrence; PatternSearch gives those to BackwardSearch.
#pragma once

#include "PatternList.h"
#include "PatternTrie.h"
#include "SearchMethod.h"
#include "StartFilter.h"
#include "TrieAutomaton.h"

#include <string>
#include <vector>

class AutomatonSearch final : public SearchMethod {
  public:
    // foldCase: the automaton folds case (and the patterns are lower case).
    AutomatonSearch(const PatternList& patterns, TrieAutomaton automaton, bool foldCase = false);
    void Restart(int64_t position) override;
    bool Find(const uint8_t* data, int64_t dataStart, int64_t dataEnd, int64_t limit,
              SearchMatch& match) override;
    std::size_t MemoryBytes() const { return FAutomaton.MemoryBytes(); }

  private:
    template <bool dense>
    bool FindWith(const uint8_t* data, int64_t dataStart, int64_t dataEnd, int64_t limit,
                  SearchMatch& match);

    StartFilter FFilter;
    TrieAutomaton FAutomaton;
    int64_t FCursor = 0;
    int32_t FState = TrieAutomaton::startState;
    bool FHasMatch = false;
    SearchMatch FPending;
};
