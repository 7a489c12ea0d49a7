#include "PendingStarts.h"

#include "PatternTrie.h"

#include <algorithm>

namespace {

int64_t longestOf(const std::vector<std::string>& patterns) {
    std::size_t longest = 0;
    for (const std::string& pattern : patterns)
        longest = std::max(longest, pattern.size());
    return static_cast<int64_t>(longest);
}

} // namespace

PendingStarts::PendingStarts(const std::vector<std::string>& patterns)
    : FAutomaton(PatternTrie(patterns), TrieAutomaton::Kind::AllSuffixes),
      FLongest(longestOf(patterns)) {}

void PendingStarts::Find(const uint8_t* data, int64_t from, int64_t end,
                         std::vector<int64_t>& starts) const {
    starts.clear();
    // A start at least L bytes before the end sees every pattern whole.
    const int64_t first = std::max(from, end - FLongest + 1);
    int32_t state = TrieAutomaton::startState;
    for (int64_t p = first; p < end; ++p)
        state = FAutomaton.NfaNext(state, data[p]);
    // Longest suffix first: the starts come out ascending.
    for (; state > TrieAutomaton::startState; state = FAutomaton.Fail(state))
        if (FAutomaton.HasChildren(state)) starts.push_back(end - FAutomaton.Depth(state));
}
