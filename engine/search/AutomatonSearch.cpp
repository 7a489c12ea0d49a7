#include "AutomatonSearch.h"

#include <utility>

AutomatonSearch::AutomatonSearch(const PatternList& patterns, TrieAutomaton automaton,
                                 bool foldCase)
    : FFilter(patterns, foldCase), FAutomaton(std::move(automaton)) {
    FAutomaton.BuildTransitions();
}

void AutomatonSearch::Restart(int64_t position) {
    FCursor = position;
    FState = TrieAutomaton::startState;
    FHasMatch = false;
}

bool AutomatonSearch::Find(const uint8_t* data, int64_t dataStart, int64_t dataEnd, int64_t limit,
                           SearchMatch& match) {
    if (FAutomaton.Dense()) return FindWith<true>(data, dataStart, dataEnd, limit, match);
    return FindWith<false>(data, dataStart, dataEnd, limit, match);
}

// One loop per kind of step: the dense table's carries no test, and the other may meet the
// states of tails, which hold no word of their own in the arrays the dense loop reads.
template <bool dense>
bool AutomatonSearch::FindWith(const uint8_t* data, int64_t dataStart, int64_t dataEnd,
                               int64_t limit, SearchMatch& match) {
    constexpr int32_t deadState = TrieAutomaton::deadState;
    constexpr int32_t startState = TrieAutomaton::startState;
    // Locals throughout: stores to members inside the loop would make the compiler reload
    // every table pointer at each byte.
    int64_t cursor = FCursor;
    int32_t state = FState;
    bool hasMatch = FHasMatch;
    SearchMatch pending = FPending;
    bool found = false;
    const uint8_t* bytes = data - dataStart; // indexed by absolute position below
    const TrieAutomaton& automaton = FAutomaton;
    const int32_t* depth = automaton.Depths();
    const int32_t* patternLength = automaton.PatternLengths();
    const int32_t* matchPattern = automaton.MatchPatterns();
    const uint8_t* final = automaton.Finals();
    const int32_t* table = automaton.Table();
    const uint16_t* classOf = automaton.ClassOf();
    const std::size_t classes = automaton.ClassCount();
    auto depthOf = [&](int32_t s) { return dense ? depth[s] : automaton.Depth(s); };
    for (;;) {
        if (state == deadState) {
            // The pending match is final; it belongs to the first search whose range holds it.
            if (pending.start < limit) {
                match = pending;
                hasMatch = false;
                found = true;
            }
            break;
        }
        if (!hasMatch) {
            if (state == startState) {
                if (cursor >= limit) break;
                cursor = FFilter.Next(data, dataStart, dataEnd, cursor, limit);
                if (cursor >= limit) break;
            } else if (cursor - depthOf(state) >= limit) {
                break; // what is being matched starts after this search's range
            }
        } else if (pending.start >= limit && cursor - depthOf(state) >= limit) {
            break;
        }
        const uint8_t byte = bytes[cursor];
        state = dense ? table[std::size_t(state) * classes + classOf[byte]]
                      : automaton.NfaNext(state, byte);
        ++cursor;
        if (const int32_t matched = dense ? matchPattern[state] : automaton.MatchOf(state);
            matched >= 0) {
            hasMatch = true;
            pending.start = cursor - patternLength[matched];
            pending.pattern = matched;
            if (dense ? final[state] != 0 : automaton.Final(state)) state = deadState;
        }
    }
    FCursor = cursor;
    FState = state;
    FHasMatch = hasMatch;
    FPending = pending;
    return found;
}
