// A pattern trie turned into an automaton: failure links, the match each state reports, and
// transitions in a dense table over byte classes when that fits in 16 MiB (failure links are
// followed otherwise, in Rows only below the shallow states whose rows fit). Two kinds:
//  - LeftmostFirst: once a match is seen no later start can win, so a match state, and every
//    state reached only through one, fails to the dead state; a state reports the match of
//    its longest suffix that is a pattern.
//  - AllSuffixes: plain Aho-Corasick; a state is the longest suffix of what was read that is
//    in the trie, and reports the longest pattern among the suffixes of what was read.
//
// A trie with tails (PatternTrie) gives two kinds of state. The trie's nodes are the explicit
// states, 0 to StateCount() - 1, with a row and a word per array below each. A tail's steps are
// the implicit states, numbered on from StateCount(), one after the other along each tail: one
// holds its byte, its failure link (which may lead into another tail) and two flags, so a tail
// costs about 5 bytes a byte where explicit states cost 26. A trie with tails never gets the
// dense table; Rows keeps rows of explicit states only, and beside them a record of 12 bytes
// per tail step while those take at most 16 MiB (a tail step is then one load, not four).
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
    // Rows: the tail steps' records are kept while they take at most tailStepBudget bytes
    // (12 a step): a table of long patterns walks its tails through the arrays of a step's
    // byte and link instead.
    static constexpr std::size_t defaultTailStepBudget = std::size_t(16) << 20;
    void BuildTransitions(Layout layout = Layout::ByState,
                          std::size_t tailStepBudget = defaultTailStepBudget);
    std::size_t RowWidth() const { return FRowWidth; }
    int32_t Entry(int32_t state) const {
        const int32_t matches = state < FExplicit
                                    ? FMatchPattern[state] >= 0
                                    : (FTailLink[state - FExplicit] & reportsFlag) != 0;
        if (state >= FRowStates) return -2 * (state + 1) + matches;
        return static_cast<int32_t>(std::size_t(state) * FRowWidth) + matches;
    }
    // The entry after byte from a negative entry: along the failure links to the first state
    // with a row (at most the state's depth in steps, amortised over the bytes read).
    int32_t RowsNextFromDeep(int32_t entry, uint8_t byte) const {
        return RowsNextFromDeep(entry, byte, FClassOf[byte]);
    }
    // The same, where the byte's class is at hand. With the tail steps' records, a step along
    // a tail reads one word of the record it is at, and a step out of it the failure target's
    // entry from the same record; the rest goes out of line.
    int32_t RowsNextFromDeep(int32_t entry, uint8_t byte, uint16_t byteClass) const {
        if (entry >= -2 * FExplicit || FTailStep.empty()) return RowsNextAlongLinks(entry, byte);
        const TailStep* step = FTailStep.data() + ((~entry >> 1) - FExplicit);
        const uint16_t next = step[1].word;
        if ((next & ~stepReports) == byteClass) return (entry & ~1) - 2 + (next >> 15);
        if (step->failEntry >= 0) return FTable[std::size_t(step->failEntry) + byteClass];
        return RowsNextFromTailLink(step->failEntry, byte, byteClass);
    }
    // The pattern an odd entry reports.
    int32_t EntryPattern(int32_t entry) const {
        if (entry >= 0) return FTable[std::size_t(entry) - 1];
        const int32_t state = ~entry >> 1;
        // In the record the step to the state has just read, where there are records.
        if (state >= FExplicit && !FTailStep.empty())
            return FTailStep[static_cast<std::size_t>(state - FExplicit)].pattern;
        return MatchOf(state);
    }
    // The pieces of Next, for loops that keep them in registers.
    bool Dense() const { return FDense; }
    const int32_t* Table() const { return FTable.get(); }
    const uint16_t* ClassOf() const { return FClassOf; }
    std::size_t ClassCount() const { return static_cast<std::size_t>(FClassCount); }
    // Through the failure links: at most depth + 1 steps, each a search among the children.
    int32_t NfaNext(int32_t state, uint8_t byte) const;
    // Any state, explicit or in a tail.
    int32_t Depth(int32_t state) const {
        if (state < FExplicit) return FDepth[state];
        const int32_t at = state - FExplicit;
        const int32_t tail = TailOf(at);
        return FTailDepth[tail] + (at - FTailStart[tail]);
    }
    // The state of the longest proper suffix that is in the trie (AllSuffixes; the start
    // state's is the dead state).
    int32_t Fail(int32_t state) const {
        return state < FExplicit ? FFail[state]
                                 : static_cast<int32_t>(FTailLink[state - FExplicit] & linkMask);
    }
    // The pattern the state reports, or -1.
    int32_t MatchOf(int32_t state) const {
        return state < FExplicit ? FMatchPattern[state] : TailMatch(state - FExplicit);
    }
    bool Final(int32_t state) const {
        if (state < FExplicit) return FFinal[state] != 0;
        const uint32_t link = FTailLink[state - FExplicit];
        return (link & leafFlag) != 0 && (link & linkMask) == deadState;
    }
    // Whether some pattern goes on past the state.
    bool HasChildren(int32_t state) const {
        if (state < FExplicit) return ChildCount(state) > 0;
        return (FTailLink[state - FExplicit] & leafFlag) == 0;
    }
    // The states in tails.
    std::size_t TailStateCount() const { return FTailByte.size(); }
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
    // The child by byte of any state but the start state, or -1.
    int32_t Child(int32_t state, uint8_t byte) const {
        if (state < FExplicit) return FindChild(state, byte);
        // The step after a tail's end is the next tail's first (marked): the link, a word
        // further away, is read only on the way back.
        const auto next = static_cast<std::size_t>(state - FExplicit) + 1;
        if ((FTailMark[next / 64] >> (next % 64)) & 1) return -1;
        return FTailByte[next] == byte ? state + 1 : -1;
    }
    // The tail that holds tail step at: the marks below it, counted.
    int32_t TailOf(int32_t at) const {
        const auto word = static_cast<std::size_t>(at) / 64;
        const uint64_t below = FTailMark[word] & ((uint64_t(2) << (at % 64)) - 1);
        return FTailRank[word] + bitCount(below) - 1;
    }
    int32_t TailMatch(int32_t at) const;
    int32_t RowsNextAlongLinks(int32_t entry, uint8_t byte) const;
    int32_t RowsNextFromTailLink(int32_t entry, uint8_t byte, uint16_t byteClass) const;
    // Inline: built for any x86-64, the compiler's own count is a call into its library.
    static int32_t bitCount(uint64_t x) {
        x -= (x >> 1) & 0x5555555555555555u;
        x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
        x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
        return static_cast<int32_t>((x * 0x0101010101010101u) >> 56);
    }

    // A tail step's link: its failure target, and two flags.
    static constexpr uint32_t linkMask = (uint32_t(1) << 30) - 1;
    static constexpr uint32_t leafFlag = uint32_t(1) << 30;    // the tail's end, its pattern's
    static constexpr uint32_t reportsFlag = uint32_t(1) << 31; // MatchOf is not -1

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
    // The tails: explicit states are [0, FExplicit), tail step at is state FExplicit + at.
    // Tail t's steps are [FTailStart[t], FTailStart[t + 1]), the first at depth FTailDepth[t];
    // FTailByte[at] is the byte that leads into step at; FTailMark has a bit at each tail's
    // first step and one past the last tail's end, FTailRank the marks before each word of it.
    int32_t FExplicit = 0;
    std::vector<uint8_t> FTailByte;
    std::vector<uint32_t> FTailLink;
    std::vector<int32_t> FTailStart{0};
    std::vector<int32_t> FTailDepth;
    std::vector<int32_t> FTailPattern;
    std::vector<uint64_t> FTailMark;
    std::vector<int32_t> FTailRank;
    // Rows, where they fit in tailStepBudget (BuildTransitions): a record per tail step of what
    // the search reads there, so that a step along a tail, or out of one, touches one place
    // and not four arrays: the entry of its failure target, the pattern it reports (MatchOf),
    // and a word of the class of the byte that leads into it, with stepReports when it reports
    // a match; a tail's first step (and the record past the last tail) also holds stepFirst,
    // so that no class leads into it from the step before.
    static constexpr uint16_t stepReports = uint16_t(1) << 15;
    static constexpr uint16_t stepFirst = uint16_t(1) << 14;
    struct TailStep {
        int32_t failEntry;
        int32_t pattern;
        uint16_t word;
    };
    std::vector<TailStep> FTailStep;
    // The patterns that tail steps other than a tail's end report (a shorter pattern that ends
    // there): (step, pattern), depth by depth, ascending steps within each depth;
    // FShorterAt[d] is where depth d begins.
    std::vector<std::pair<int32_t, int32_t>> FShorter;
    std::vector<int32_t> FShorterAt;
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
