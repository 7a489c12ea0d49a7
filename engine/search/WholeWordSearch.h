// Whole words: another search's occurrences, kept only where the bytes just before and just
// after them are not word bytes (MatchModes.h), or are the input's edges.
//
// At a start the winner is the lowest-indexed pattern that occurs there with a non-word byte
// (or the input's end) after it. The search inside gives the lowest-indexed pattern that occurs
// at each start; where the byte after it is a word byte, a walk along the trie of every pattern
// from that start finds the lowest-indexed one that ends before a non-word byte, as it may be a
// longer pattern that the search inside leaves out (it can never win there in the exact mode).
// Tables where no pattern begins another one need no walk and no trie.
//
// Bound, for n bytes searched and L the longest pattern: at most L steps of the walk (each a
// binary search among at most 256 children) at each start where a pattern occurs, the byte
// before is not a word byte and the byte after the first pattern is; and a restart of the
// search inside at the first start after each one passed over whose byte before is not a word
// byte, which costs the short-pattern and the backward search nothing (their answers stay) and
// the forward automaton up to L bytes read again. O(n L) at worst: patterns with non-word
// bytes inside them, "a a a b" in "a a a a ..." (the walk); a run of word bytes is passed over
// once (L times "a" in a run of "a" costs what the exact mode does; bench/run-benchmarks.sh).
#pragma once

#include "PatternTrie.h"
#include "SearchMethod.h"
#include "ShortPatternSearch.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class WholeWordSearch final : public SearchMethod {
  public:
    // patterns: as the search inside was given them (lower case when folding case); shortInner:
    // the search inside again when it is a ShortPatternSearch, called without the virtual call.
    WholeWordSearch(std::unique_ptr<SearchMethod> inner, ShortPatternSearch* shortInner,
                    const PatternList& patterns, bool foldCase);
    void Restart(int64_t position) override {
        if (FShortInner)
            FShortInner->Restart(position);
        else
            FInner->Restart(position);
    }
    // As PatternSearch::Find; an occurrence that ends at dataEnd counts as ending at the
    // input's end, and the byte before a start is taken from data or, at dataStart, from what
    // an earlier Find saw there (the byte before where it stopped or what it found ended).
    bool Find(const uint8_t* data, int64_t dataStart, int64_t dataEnd, int64_t limit,
              SearchMatch& match) override;
    uint8_t ByteBefore(int64_t position) const override {
        return position - 1 == FBeforeAt ? FBeforeByte : 0;
    }
    std::size_t MemoryBytes() const;

    // The lowest-indexed pattern of the trie that occurs at start (bytes indexed by the input's
    // position, letters folded when foldCase) and ends at end or before a non-word byte; -1
    // for none. The bytes up to end must be readable.
    static int32_t LowestWholeWord(const PatternTrie& trie, const uint8_t* bytes, int64_t start,
                                   int64_t end, bool foldCase);
    // Whether a table needs the walk: some pattern begins another, longer one.
    static std::optional<PatternTrie> WalkTrie(const PatternList& patterns,
                                               const std::vector<int32_t>& indexes);

  private:
    // Find past a first candidate that does not hold as it stands, and where a Find that found
    // nothing stopped.
    [[gnu::noinline]] bool FindFrom(const uint8_t* data, int64_t dataStart, int64_t dataEnd,
                                    int64_t limit, SearchMatch& match);
    [[gnu::noinline]] bool Stopped(const uint8_t* data, int64_t dataStart, int64_t dataEnd,
                                   int64_t limit);
    bool FindInner(const uint8_t* data, int64_t dataStart, int64_t dataEnd, int64_t limit,
                   SearchMatch& match) {
        if (FShortInner) return FShortInner->FindNext(data, dataStart, dataEnd, limit, match);
        return FInner->Find(data, dataStart, dataEnd, limit, match);
    }

    std::unique_ptr<SearchMethod> FInner;
    ShortPatternSearch* FShortInner;
    std::vector<int32_t> FLength;
    std::optional<PatternTrie> FEvery;
    bool FFoldCase;
    // The last byte a Find saw before where the next one may start, and its position.
    int64_t FBeforeAt = -1;
    uint8_t FBeforeByte = 0;
};
