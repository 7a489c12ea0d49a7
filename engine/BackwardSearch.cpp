#include "BackwardSearch.h"

#include "PatternTrie.h"

#include <algorithm>

namespace {
constexpr int64_t minBlock = 8192;
}

BackwardSearch::BackwardSearch(const std::vector<std::string>& patterns,
                               const std::vector<int32_t>& kept)
    : FFilter(patterns),
      FReversed(PatternTrie::Reversed(patterns, kept), TrieAutomaton::Kind::AllSuffixes) {
    FReversed.BuildTransitions();
    for (const auto& pattern : patterns)
        FLongest = std::max<int64_t>(FLongest, static_cast<int64_t>(pattern.size()));
    FWinner.resize(static_cast<std::size_t>(std::max(minBlock, 2 * FLongest)));
}

void BackwardSearch::FillBlock(const uint8_t* data, int64_t dataStart, int64_t dataEnd,
                               int64_t from) {
    const int64_t readEnd =
        std::min(dataEnd, from + static_cast<int64_t>(FWinner.size()) + FLongest - 1);
    FBlockStart = from;
    FBlockEnd = std::min(from + static_cast<int64_t>(FWinner.size()), readEnd - FLongest + 1);
    const uint8_t* bytes = data - dataStart;
    const TrieAutomaton& automaton = FReversed;
    const int32_t* table = automaton.Table();
    const uint16_t* classOf = automaton.ClassOf();
    const std::size_t classes = automaton.ClassCount();
    const int32_t* pattern = automaton.MatchPatterns();
    int32_t* winner = FWinner.data() - from;
    int32_t state = TrieAutomaton::startState;
    if (automaton.Dense()) {
        for (int64_t p = readEnd - 1; p >= FBlockEnd; --p)
            state = table[std::size_t(state) * classes + classOf[bytes[p]]];
        for (int64_t p = FBlockEnd - 1; p >= from; --p) {
            state = table[std::size_t(state) * classes + classOf[bytes[p]]];
            winner[p] = pattern[state];
        }
    } else {
        for (int64_t p = readEnd - 1; p >= FBlockEnd; --p)
            state = automaton.NfaNext(state, bytes[p]);
        for (int64_t p = FBlockEnd - 1; p >= from; --p) {
            state = automaton.NfaNext(state, bytes[p]);
            winner[p] = pattern[state];
        }
    }
}

bool BackwardSearch::Find(const uint8_t* data, int64_t dataStart, int64_t dataEnd, int64_t limit,
                          SearchMatch& match) {
    int64_t cursor = FCursor;
    while (cursor < limit) {
        if (cursor < FBlockStart || cursor >= FBlockEnd) {
            cursor = FFilter.Next(data, dataStart, dataEnd, cursor, limit);
            if (cursor >= limit) break;
            FillBlock(data, dataStart, dataEnd, cursor);
        }
        const int32_t* winner = FWinner.data() - FBlockStart;
        const int64_t end = std::min(limit, FBlockEnd);
        while (cursor < end && winner[cursor] < 0)
            ++cursor;
        if (cursor < end) {
            match.start = cursor;
            match.pattern = winner[cursor];
            FCursor = cursor;
            return true;
        }
    }
    FCursor = limit;
    return false;
}

std::size_t BackwardSearch::MemoryBytes() const {
    return FReversed.MemoryBytes() + FWinner.size() * sizeof(int32_t);
}
