#include "TailSearch.h"

#include "PatternTrie.h"

TailSearch::TailSearch(const std::vector<std::string>& patterns, int64_t room) {
    std::vector<int32_t> fitting;
    for (std::size_t i = 0; i < patterns.size(); ++i)
        if (static_cast<int64_t>(patterns[i].size()) <= room)
            fitting.push_back(static_cast<int32_t>(i));
    if (fitting.empty()) return;
    // A pattern that fits has all its prefixes fitting too, so choosing among the fitting
    // ones alone leaves out no pattern that could win.
    FReversed.emplace(PatternTrie::Reversed(patterns, PatternTrie::CanWin(patterns, fitting)),
                      TrieAutomaton::Kind::AllSuffixes);
}

void TailSearch::Winners(const uint8_t* bytes, int64_t count, std::vector<int32_t>& winner) const {
    winner.assign(static_cast<std::size_t>(count), -1);
    if (!FReversed) return;
    const TrieAutomaton& automaton = *FReversed;
    const int32_t* pattern = automaton.MatchPatterns();
    int32_t state = TrieAutomaton::startState;
    for (int64_t j = count - 1; j >= 0; --j) {
        state = automaton.NfaNext(state, bytes[j]);
        winner[static_cast<std::size_t>(j)] = pattern[state];
    }
}
