// Leftmost-first search of many byte patterns at once, resumable across the engine's passes.
//
// Match rules: the occurrence that starts first wins; at an equal start the pattern with the
// lowest index wins (so a pattern that has a lower-indexed pattern as a prefix, or repeats
// one, never matches where both occur). The caller decides what follows an occurrence, the
// searcher never looks back before the position it is restarted at.
//
// The table's shape picks the method, each in its own class behind SearchMethod:
//  - ShortPatternSearch, for at most 8 patterns of at most 8 bytes;
//  - AutomatonSearch, a forward leftmost-first automaton, when no pattern can still grow
//    after a match (no state that reports a match has children);
//  - BackwardSearch otherwise, when a pattern extends a lower-priority one.
//
// Bound, for every table, with n the bytes searched and k the occurrences found: O(n + k)
// steps, and the constant depends neither on the number of patterns nor on L. The start
// filter looks at each start at most twice (16 to 64 at a time with at most 8 two-byte probes,
// the second look only for the up to 63 starts before a sweep's first, which align its loads;
// or one table lookup); ShortPatternSearch then makes at most 8 comparisons per start, once it
// has chosen its probes from a sample of at most 8 KiB (at most 28 pairs of bytes a pattern,
// counted 64 starts at a time: about 40 us for 8 patterns of 8 bytes, measured by
// bench/probe_choice_cost.cpp, and again at most once every 4 MiB), and from 4 KiB of it the
// offsets of its fingerprint, the test it may make instead of the probes (at most 162 looks at
// each start, most of them 8 starts at a time: about 60 us);
// AutomatonSearch feeds each byte at most twice (again only the byte that ended a match);
// BackwardSearch reads each byte at most 1.5 times plus L - 1 bytes once per refill of the engine's
// buffer, and makes one step per start. A step is one table load while the automaton's dense table
// fits in 16 MiB, otherwise a walk along failure links that is amortised over the bytes read, each
// link a binary search among at most 256 children or, in a tail, one byte compared
// (BackwardSearch keeps the rows of as many shallow explicit states as fit in 16 MiB, and walks
// only until it reaches one of them). Building sorts the patterns (O(P log m) for m patterns of P
// bytes in all) and fills the table (O(states x byte classes)); memory is at most 16 MiB for the
// table plus O(P) for the automaton and 64 L bytes for BackwardSearch's block (which also keeps
// its tail steps' records while they fit in 16 MiB: TrieAutomaton.h). The automaton takes
// 26 bytes an explicit state and 4 a pattern; the trie, 13 bytes a node, is given back while the
// automaton is made, so the two together never hold more than about 26 bytes a node. A table too
// large for the dense table keeps each pattern's bytes past what it shares with any other as a tail
// (PatternTrie): about 5 bytes a byte (plus 8 for a tail step that reports a shorter pattern, which
// it finds by a binary search once per occurrence), and one explicit state for the tail. So the
// explicit states are the trie's nodes that two patterns or more share, and one per pattern: a
// table of long patterns costs about 5 bytes a pattern byte (100 000 random patterns of 1000 bytes,
// bench/table-memory.sh), one of short patterns that share most of their bytes up to 26 bytes a
// node.
//
// The modes (MatchModes.h): folding case, each method searches the patterns in lower case and
// folds the input's letters as it reads them (the automata through their byte classes, the
// vector probes and comparisons with an or of 0x20 where the pattern has a letter): the same
// bounds. Whole words, WholeWordSearch wraps the method chosen for the table; its own bound
// holds then (O(n L) at worst).
#pragma once

#include "MatchModes.h"
#include "PatternList.h"
#include "SearchMethod.h"
#include "ShortPatternSearch.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PatternSearch {
  public:
    // Automatic picks by the table's shape; the others exist so tests can hold each against
    // the rest. A method the table does not allow (ShortPatterns with a long pattern) falls
    // back to Automatic. Automaton on a table that Automatic gives to Backward finds the same
    // occurrences, but may read up to L bytes again per occurrence.
    enum class Method { Automatic, Automaton, Backward, ShortPatterns };

    // Every pattern holds at least one byte.
    explicit PatternSearch(const PatternList& patterns, Method method = Method::Automatic,
                           MatchModes modes = {});
    ~PatternSearch();

    using Match = SearchMatch;

    // Forget everything seen: the next search starts at position.
    void Restart(int64_t position) {
        if (FShort)
            FShort->Restart(position);
        else
            FMethod->Restart(position);
    }

    // Looks for the leftmost-first occurrence that starts in [position, limit), where
    // position is where the searcher was restarted or where the previous Find stopped.
    // data points at the input's byte dataStart; it must hold every byte from the restart
    // position up to limit + L - 1, L the longest pattern's length (and may hold more, up to
    // dataEnd), and stay readable for 8 bytes past dataEnd. Returns true with the occurrence, or
    // false when none starts before limit; a false keeps everything learnt, so the next Find with a
    // later limit goes on from there. What a method keeps across Restart concerns only starts
    // before dataEnd - L + 1 (the engine relies on it where a stream pauses, with bytes past
    // those it has standing in for bytes not read yet). Whole words: data also holds the byte
    // after every occurrence before dataEnd (one that ends at dataEnd counts as ending at the
    // input's end), and the byte before the position unless an earlier Find stopped there or
    // found an occurrence that ends there (see WholeWordSearch.h).
    bool Find(const uint8_t* data, int64_t dataStart, int64_t dataEnd, int64_t limit,
              Match& match) {
        if (FShort) return FShort->FindNext(data, dataStart, dataEnd, limit, match);
        return FMethod->Find(data, dataStart, dataEnd, limit, match);
    }

    // Whole words: the byte before position, where the last Find stopped at position or found
    // an occurrence that ends there (the engine's position after each pass); 0 otherwise.
    uint8_t ByteBefore(int64_t position) const;

    // The method in use (never Automatic), and the bytes its tables hold.
    Method Chosen() const { return FChosen; }
    std::size_t MemoryBytes() const { return FMemory; }

  private:
    void Choose(const PatternList& patterns, Method method, bool foldCase);

    std::unique_ptr<SearchMethod> FMethod;
    // The method again when it is ShortPatternSearch: the window's own table uses it, and a
    // dense file makes a pass per occurrence, so it is called without the virtual call.
    ShortPatternSearch* FShort = nullptr;
    Method FChosen = Method::Automatic;
    std::size_t FMemory = 0;
};
