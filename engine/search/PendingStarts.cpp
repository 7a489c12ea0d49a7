/*
 * Replays the tail of the bytes through an automaton built once by the constructor, then reads the
 * undecided starts off the state reached and its failure links. Find is const and begins at the
 * start state on each call, so nothing carries over from one call to the next.
 */
#include "PendingStarts.h"

#include "PatternTrie.h"

#include <algorithm>
#include <numeric>

namespace {

// An empty list gives 0; Find then feeds no bytes and reports no start.
int64_t longestOf(const PatternList& patterns) {
    std::size_t longest = 0;
    for (std::string_view pattern : patterns)
        longest = std::max(longest, pattern.size());
    return static_cast<int64_t>(longest);
}

PatternTrie trieFor(const PatternList& patterns, bool wholeWords) {
    if (!wholeWords) return PatternTrie(patterns);
    std::vector<int32_t> all(patterns.size());
    std::iota(all.begin(), all.end(), 0);
    return PatternTrie::Every(patterns, all);
}

} // namespace

PendingStarts::PendingStarts(const PatternList& patterns, MatchModes modes)
    : FAutomaton(modes.ignoreCase ? trieFor(FoldedPatterns(patterns).List(), modes.wholeWords)
                                  : trieFor(patterns, modes.wholeWords),
                 TrieAutomaton::Kind::AllSuffixes, modes.ignoreCase),
      FLongest(longestOf(patterns)), FWholeWords(modes.wholeWords) {}

void PendingStarts::Find(const uint8_t* data, int64_t from, int64_t end,
                         std::vector<int64_t>& starts) const {
    starts.clear();
    // A start at least L bytes before the end sees every pattern whole (and, for whole words,
    // the byte after it from L + 1 before).
    const int64_t first = std::max(from, end - FLongest + (FWholeWords ? 0 : 1));
    int32_t state = TrieAutomaton::startState;
    // With abc and bcd, L = 3 and end = 10, positions 8 and 9 are fed; if they hold ab, the starts
    // are 8 (ab) and 9 (b).
    for (int64_t p = first; p < end; ++p)
        state = FAutomaton.NfaNext(state, data[p]);
    const int32_t* pattern = FAutomaton.MatchPatterns();
    const int32_t* length = FAutomaton.PatternLengths();
    // The length must equal the depth, so a pattern that is only a shorter suffix of the state
    // does not count.
    auto endsHere = [&](int32_t s) {
        return FWholeWords && pattern[s] >= 0 && length[pattern[s]] == FAutomaton.Depth(s);
    };
    // Longest suffix first: the starts come out ascending.
    for (; state > TrieAutomaton::startState; state = FAutomaton.Fail(state))
        if (FAutomaton.HasChildren(state) || endsHere(state))
            starts.push_back(end - FAutomaton.Depth(state));
}
