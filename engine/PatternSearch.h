// Leftmost-first search of many byte patterns at once, resumable across the engine's passes.
//
// Match rules: the occurrence that starts first wins; at an equal start the pattern with the
// lowest index wins (so a pattern that has a lower-indexed pattern as a prefix, or repeats
// one, never matches where both occur). The caller decides what follows an occurrence, the
// searcher never looks back before the position it is restarted at.
//
// The patterns are compiled into one Aho-Corasick automaton with leftmost-first semantics
// (a dense table over byte classes when it fits in 16 MiB, failure links otherwise), and a
// vector filter on two bytes of each pattern skips the stretches where no pattern can start.
// When every pattern is at most 8 bytes long and there are at most 8 of them, the automaton
// is not needed at all: each position the filter lets through is checked against the
// patterns in index order with one 8-byte comparison each, and the first that matches is
// the leftmost-first occurrence.
// Otherwise every input byte is fed to the automaton once, with one exception: when a pattern
// extends a lower-priority one ("aaab" before "a"), the automaton reads on past an occurrence of
// the short one to see whether the long one completes, and restarts right after the short one,
// reading those bytes again. Repeated at every occurrence that would cost up to L steps per
// byte ("aaa...ab" before "a" in "aaaa..."), so such tables of up to 16 patterns are searched
// pattern by pattern instead: one streaming Knuth-Morris-Pratt matcher per pattern, each
// remembering its next occurrence, so each pattern reads each byte at most once.
// Memory is proportional to the total pattern length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PatternSearch {
  public:
    // How the search runs; every way finds the same occurrences. Automatic picks the fastest
    // that stays linear; the others exist so tests can hold each against the rest.
    enum class Method { Automatic, Automaton, PerPattern, ShortPatterns };

    // Every pattern holds at least one byte. A method the table does not allow
    // (ShortPatterns with a long pattern) falls back to the automaton.
    explicit PatternSearch(const std::vector<std::string>& patterns,
                           Method method = Method::Automatic);

    struct Match {
        int64_t start = 0;
        int32_t pattern = 0;
    };

    // Forget everything seen: the next search starts at position.
    void Restart(int64_t position);

    // Looks for the leftmost-first occurrence that starts in [position, limit), where
    // position is where the searcher was restarted or where the previous Find stopped.
    // data points at the input's byte dataStart; it must hold every byte from the restart
    // position up to limit + L - 1, L the longest pattern's length (and may hold more, up to
    // dataEnd), and stay readable for 8 bytes past dataEnd. Returns true with the occurrence, or
    // false when none starts before limit; a false keeps everything learnt, so the next Find with a
    // later limit goes on from there.
    bool Find(const uint8_t* data, int64_t dataStart, int64_t dataEnd, int64_t limit, Match& match);

  private:
    struct PairProbe {
        int32_t firstOffset;
        int32_t secondOffset;
        uint8_t firstByte;
        uint8_t secondByte;
    };

    struct TrieNode;
    void Build(const std::vector<std::string>& patterns, Method method);
    // The automaton's states, transitions and failure links, from the trie.
    void BuildAutomaton(std::vector<TrieNode>& nodes);
    int32_t NfaNext(int32_t state, uint8_t byte) const;
    int32_t FindNfaChild(int32_t state, uint8_t byte) const;
    // First position in [from, limit) where some pattern may start, or limit.
    int64_t SkipToCandidate(const uint8_t* data, int64_t dataStart, int64_t dataEnd, int64_t from,
                            int64_t limit) const;
    template <std::size_t Probes>
    int64_t SkipWithProbes(const uint8_t* data, int64_t dataStart, int64_t dataEnd, int64_t from,
                           int64_t limit) const;

    // Automaton: state 0 is dead (the leftmost match is decided), state 1 the start.
    std::vector<int32_t> FDepth;
    std::vector<int32_t> FMatchLength; // 0: no match ends in this state
    std::vector<int32_t> FMatchPattern;
    // A match state from which every byte leads to the dead state: decided without reading on.
    std::vector<uint8_t> FFinal;
    std::vector<int32_t> FFail;
    std::vector<int32_t> FChildStart; // children of state s: FChildren[FChildStart[s] ...
    std::vector<int32_t> FChildCount;
    std::vector<std::pair<uint8_t, int32_t>> FChildren; // sorted by byte within a state
    int32_t FStartChild[256];
    // Dense transitions, when they fit: FTable[state * FClassCount + FClassOf[byte]].
    std::vector<int32_t> FTable;
    uint16_t FClassOf[256]; // up to 257 classes: 0 for bytes in no pattern
    int32_t FClassCount = 0;
    bool FDense = false;

    // Start filter.
    std::vector<PairProbe> FProbes;
    // Short patterns as 8-byte words: a position holds pattern i when the 8 bytes there,
    // masked with FShortMask[i], equal FShortValue[i].
    bool FShortPatterns = false;
    std::vector<uint64_t> FShortValue;
    std::vector<uint64_t> FShortMask;
    int32_t FMaxSecondOffset = 0;
    bool FStartByte[256];

    // Pattern-by-pattern search, for tables where the automaton would read bytes again.
    struct Matcher {
        std::string pattern;
        std::vector<int32_t> border; // border[k]: longest proper border of pattern[0..k]
        int64_t fed = 0;             // next byte to feed
        int32_t matched = 0;         // bytes of the pattern matched before fed
        int64_t next = -1;           // start of its next occurrence at or after the restart
    };
    bool FindShortPatterns(const uint8_t* data, int64_t dataStart, int64_t dataEnd, int64_t limit,
                           Match& match);
    bool FindPerPattern(const uint8_t* data, int64_t dataStart, int64_t limit, Match& match);
    bool FPerPattern = false;
    std::vector<Matcher> FMatchers;

    // Search position.
    int64_t FCursor = 0;
    int32_t FState = 1;
    bool FHasMatch = false;
    Match FPending;
};
