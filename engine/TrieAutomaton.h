// A pattern trie turned into an automaton: failure links, the match each state reports, and
// transitions in a dense table over byte classes when that fits in 16 MiB (failure links are
// followed otherwise, in Rows only below the shallow states whose rows fit). Two kinds:
//  - LeftmostFirst: once a match is seen no later start can win, so a match state, and every
//    state reached only through one, fails to the dead state; a state reports the match of
//    its longest suffix that is a pattern.
//  - AllSuffixes: plain Aho-Corasick; a state is the longest suffix of what was read that is
//    in the trie, and reports the longest pattern among the suffixes of what was read.
#pragma once

#include "PatternTrie.h"

#include <cstdint>
#include <memory>
#include <vector>

class TrieAutomaton {
  public:
    static constexpr int32_t deadState = 0;
    static constexpr int32_t startState = 1;
    enum class Kind { LeftmostFirst, AllSuffixes };

    // Links and matches only; the transitions come with BuildTransitions. The trie's nodes
    // are given back as soon as they are copied (its Kept() stays), so the two are never
    // held whole at once. foldCase: the trie's letters are all lower case, and an upper-case
    // input byte steps as its lower-case letter (the same byte class: free in the table).
    TrieAutomaton(PatternTrie&& trie, Kind kind, bool foldCase = false);
    // True when some state that reports a match can still go on to a deeper state.
    bool MatchCanGrow() const;
    // The dense table, when it fits. ByState: Table()[state * ClassCount() + class] is the
    // next state. Rows: every state has a row of RowWidth() entries (an even number), and
    // stands for its entry, the index of its row, plus 1 when it reports a match. Its
    // transitions are Table()[entry + class] (the entries of the states they lead to), and the
    // pattern a state with an odd entry reports is Table()[entry - 1]: a loop needs no
    // multiplication and no second load per step, and an odd entry marks a match.
    // When not every row fits, Rows keeps those of the first states (the shallow ones, which
    // hold every failure target of the rest), and a deeper state's entry is the negative
    // -2 (state + 1), plus 1 when it reports a match.
    enum class Layout { ByState, Rows };
    void BuildTransitions(Layout layout = Layout::ByState);
    std::size_t RowWidth() const { return FRowWidth; }
    int32_t Entry(int32_t state) const {
        const int32_t matches = FMatchPattern[state] >= 0;
        if (state >= FRowStates) return -2 * (state + 1) + matches;
        return static_cast<int32_t>(std::size_t(state) * FRowWidth) + matches;
    }
    // The entry after byte from a negative entry: along the failure links to the first state
    // with a row (at most the state's depth in steps, amortised over the bytes read).
    int32_t RowsNextFromDeep(int32_t entry, uint8_t byte) const;
    // The pattern an odd entry reports.
    int32_t EntryPattern(int32_t entry) const {
        return entry >= 0 ? FTable[std::size_t(entry) - 1] : FMatchPattern[~entry >> 1];
    }
    // The pieces of Next, for loops that keep them in registers.
    bool Dense() const { return FDense; }
    const int32_t* Table() const { return FTable.get(); }
    const uint16_t* ClassOf() const { return FClassOf; }
    std::size_t ClassCount() const { return static_cast<std::size_t>(FClassCount); }
    // Through the failure links: at most depth + 1 steps, each a search among the children.
    int32_t NfaNext(int32_t state, uint8_t byte) const;
    int32_t Depth(int32_t state) const { return FDepth[state]; }
    // The state of the longest proper suffix that is in the trie (AllSuffixes; the start
    // state's is the dead state).
    int32_t Fail(int32_t state) const { return FFail[state]; }
    // Whether some pattern goes on past the state.
    bool HasChildren(int32_t state) const { return ChildCount(state) > 0; }
    // The index of the pattern a state reports, -1 for none; a pattern's length, by index
    // (kept per pattern, not per state: most states report nothing).
    const int32_t* MatchPatterns() const { return FMatchPattern.data(); }
    const int32_t* PatternLengths() const { return FPatternLength.data(); }
    // A match state from which every byte leads to the dead state.
    const uint8_t* Finals() const { return FFinal.data(); }
    const int32_t* Depths() const { return FDepth.data(); }
    std::size_t StateCount() const { return FDepth.size(); }
    // Bytes held by the tables.
    std::size_t MemoryBytes() const;

  private:
    int32_t FindChild(int32_t state, uint8_t byte) const;
    int32_t ChildCount(int32_t state) const { return FChildStart[state + 1] - FChildStart[state]; }

    // Per state: a few words, the least that the search's steps and the failure links need.
    std::vector<int32_t> FDepth;
    std::vector<int32_t> FMatchPattern;
    std::vector<uint8_t> FFinal;
    std::vector<int32_t> FFail;
    // The children of state s are [FChildStart[s], FChildStart[s + 1]) in the two arrays
    // below, sorted by byte; one entry more than the states.
    std::vector<int32_t> FChildStart;
    std::vector<uint8_t> FChildByte;
    std::vector<int32_t> FChildState;
    std::vector<int32_t> FOrder; // every state but the dead one, breadth first
    std::vector<int32_t> FPatternLength;
    int32_t FStartChild[256];
    // Left uninitialised where no transition is kept (the spare entry of a row): building a
    // table of several MiB is then one write per entry.
    struct FreeTable {
        void operator()(int32_t* table) const;
    };
    std::unique_ptr<int32_t[], FreeTable> FTable;
    std::size_t FTableSize = 0;
    uint16_t FClassOf[256]; // up to 257 classes: 0 for bytes in no pattern
    int32_t FClassCount = 1;
    std::size_t FRowWidth = 1;
    int32_t FRowStates = 0; // the states with a row in Rows
    bool FDense = false;
    bool FFoldCase = false;
};
