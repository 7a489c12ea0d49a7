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
// Bound, for every table: with n the bytes searched, L the longest pattern and k the number
// of occurrences found, a search costs O(n + k) steps, each a constant amount of work when the
// automaton's dense table fits in 16 MiB and a search among at most 256 children per failure
// link otherwise; the constant grows neither with the number of patterns nor with L (each
// byte is read at most three times). Building costs O(total pattern length x byte classes)
// for the dense table, and memory is the same, at most 16 MiB for the table plus
// O(total pattern length) for the trie.
#pragma once

#include "SearchMethod.h"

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
    explicit PatternSearch(const std::vector<std::string>& patterns,
                           Method method = Method::Automatic);
    ~PatternSearch();

    using Match = SearchMatch;

    // Forget everything seen: the next search starts at position.
    void Restart(int64_t position) { FMethod->Restart(position); }

    // Looks for the leftmost-first occurrence that starts in [position, limit), where
    // position is where the searcher was restarted or where the previous Find stopped.
    // data points at the input's byte dataStart; it must hold every byte from the restart
    // position up to limit + L - 1, L the longest pattern's length (and may hold more, up to
    // dataEnd), and stay readable for 8 bytes past dataEnd. Returns true with the occurrence, or
    // false when none starts before limit; a false keeps everything learnt, so the next Find with a
    // later limit goes on from there.
    bool Find(const uint8_t* data, int64_t dataStart, int64_t dataEnd, int64_t limit,
              Match& match) {
        return FMethod->Find(data, dataStart, dataEnd, limit, match);
    }

    // The method in use (never Automatic), and the bytes its tables hold.
    Method Chosen() const { return FChosen; }
    std::size_t MemoryBytes() const { return FMemory; }

  private:
    std::unique_ptr<SearchMethod> FMethod;
    Method FChosen = Method::Automatic;
    std::size_t FMemory = 0;
};
