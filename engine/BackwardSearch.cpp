#include "BackwardSearch.h"

#include "PatternTrie.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
constexpr int64_t minBlock = 8192;
// A block is read as this many stretches side by side: each step of one waits for its table
// load, so independent stretches keep the loads overlapping.
constexpr int chains = 4;
} // namespace

BackwardSearch::BackwardSearch(const std::vector<std::string>& patterns,
                               const std::vector<int32_t>& kept)
    : FFilter(patterns),
      FReversed(PatternTrie::Reversed(patterns, kept), TrieAutomaton::Kind::AllSuffixes) {
    FReversed.BuildTransitions(TrieAutomaton::Layout::Rows);
    for (const auto& pattern : patterns)
        FLongest = std::max<int64_t>(FLongest, static_cast<int64_t>(pattern.size()));
    // Every stretch of a block at least 2L starts long, so the L - 1 bytes read before each
    // stretch cost at most half a read per start.
    FWinner.resize(static_cast<std::size_t>(std::max(minBlock, 2 * chains * FLongest)));
}

void BackwardSearch::FillBlock(const uint8_t* data, int64_t dataStart, int64_t dataEnd,
                               int64_t from) {
    const int64_t readEnd =
        std::min(dataEnd, from + static_cast<int64_t>(FWinner.size()) + FLongest - 1);
    FBlockStart = from;
    FBlockEnd = std::min(from + static_cast<int64_t>(FWinner.size()), readEnd - FLongest + 1);
    const uint8_t* bytes = data - dataStart;
    int32_t* winner = FWinner.data() - from;
    const TrieAutomaton& automaton = FReversed;
    const int64_t warm = FLongest - 1; // read before each stretch, nothing recorded

    if (!automaton.Dense()) {
        int32_t state = TrieAutomaton::startState;
        const int32_t* pattern = automaton.MatchPatterns();
        for (int64_t p = readEnd - 1; p >= from; --p) {
            state = automaton.NfaNext(state, bytes[p]);
            if (p < FBlockEnd) winner[p] = pattern[state];
        }
        return;
    }
    const int32_t* table = automaton.Table();
    const uint16_t* classOf = automaton.ClassOf();
    const std::size_t match = automaton.ClassCount(); // the row's last entry
    const auto start = static_cast<int32_t>(TrieAutomaton::startState * automaton.RowWidth());
    auto step = [&](int32_t row, int64_t p) { return table[row + classOf[bytes[p]]]; };

    const int64_t count = FBlockEnd - from;
    const int64_t stretch = count / chains;
    if (stretch < 2 * FLongest) {
        int32_t row = start;
        for (int64_t p = readEnd - 1; p >= FBlockEnd; --p)
            row = step(row, p);
        for (int64_t p = FBlockEnd - 1; p >= from; --p) {
            row = step(row, p);
            winner[p] = table[row + match];
        }
        return;
    }
    // Stretch j covers [begin[j], begin[j] + stretch), the last one what is left over too.
    int64_t begin[chains];
    int32_t row[chains];
    for (int j = 0; j < chains; ++j) {
        begin[j] = from + j * stretch;
        const int64_t end = j + 1 < chains ? begin[j] + stretch : FBlockEnd;
        int32_t r = start;
        for (int64_t p = end + warm - 1; p >= end; --p)
            r = step(r, p);
        for (int64_t p = end - 1; p >= begin[j] + stretch; --p) {
            r = step(r, p);
            winner[p] = table[r + match];
        }
        row[j] = r;
    }
    for (int64_t i = stretch - 1; i >= 0; --i) {
        for (int j = 0; j < chains; ++j) {
            const int64_t p = begin[j] + i;
            row[j] = step(row[j], p);
            winner[p] = table[row[j] + match];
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
#if defined(__SSE2__)
        // Four starts at a time: all four without a winner have their sign bits set.
        for (; cursor + 4 <= end; cursor += 4) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(winner + cursor));
            const int none = _mm_movemask_ps(_mm_castsi128_ps(four));
            if (none != 0xF) {
                cursor += __builtin_ctz(static_cast<unsigned>(~none));
                break;
            }
        }
#endif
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
