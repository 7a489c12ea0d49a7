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
constexpr int chains = 8;
} // namespace

BackwardSearch::BackwardSearch(const PatternList& patterns, const std::vector<int32_t>& kept,
                               bool foldCase)
    : FFilter(patterns, foldCase),
      FReversed(PatternTrie::Reversed(patterns, kept, PatternTrie::Tails::WhenLarge),
                TrieAutomaton::Kind::AllSuffixes, foldCase) {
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

    // Every start gets the automaton's entry there (TrieAutomaton::Entry), odd when a pattern
    // starts there.
    const int32_t* table = automaton.Table();
    const uint16_t* classOf = automaton.ClassOf();
    const int32_t start = automaton.Entry(TrieAutomaton::startState);
    // One loop per kind of step, so the table's own step carries no test.
    auto fill = [&](auto step) {
        const int64_t count = FBlockEnd - from;
        const int64_t stretch = count / chains;
        if (stretch < 2 * FLongest) {
            int32_t entry = start;
            for (int64_t p = readEnd - 1; p >= FBlockEnd; --p)
                entry = step(entry, p);
            for (int64_t p = FBlockEnd - 1; p >= from; --p)
                winner[p] = entry = step(entry, p);
            return;
        }
        // Stretch j covers [begin[j], begin[j] + stretch), the last one what is left over too.
        int64_t begin[chains];
        int32_t entry[chains];
        for (int j = 0; j < chains; ++j) {
            begin[j] = from + j * stretch;
            const int64_t end = j + 1 < chains ? begin[j] + stretch : FBlockEnd;
            int32_t e = start;
            for (int64_t p = end + warm - 1; p >= end; --p)
                e = step(e, p);
            for (int64_t p = end - 1; p >= begin[j] + stretch; --p)
                winner[p] = e = step(e, p);
            entry[j] = e;
        }
        for (int64_t i = stretch - 1; i >= 0; --i) {
            for (int j = 0; j < chains; ++j) {
                const int64_t p = begin[j] + i;
                winner[p] = entry[j] = step(entry[j], p);
            }
        }
    };
    if (automaton.Dense()) {
        fill([&](int32_t entry, int64_t p) { return table[entry + classOf[bytes[p]]]; });
    } else {
        fill([&](int32_t entry, int64_t p) {
            const uint16_t byteClass = classOf[bytes[p]];
            return entry >= 0 ? table[entry + byteClass]
                              : automaton.RowsNextFromDeep(entry, bytes[p], byteClass);
        });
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
        // Four starts at a time: the low bits moved to the sign bits.
        for (; cursor + 4 <= end; cursor += 4) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(winner + cursor));
            const int odd = _mm_movemask_ps(_mm_castsi128_ps(_mm_slli_epi32(four, 31)));
            if (odd != 0) {
                cursor += __builtin_ctz(static_cast<unsigned>(odd));
                break;
            }
        }
#endif
        while (cursor < end && (winner[cursor] & 1) == 0)
            ++cursor;
        if (cursor < end) {
            const int32_t state = winner[cursor];
            match.start = cursor;
            match.pattern = FReversed.EntryPattern(state);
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
