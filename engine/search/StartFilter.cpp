/*
 * Finds the next input position where a pattern could begin, so that a caller can pass over the
 * bytes before it. The constructor reduces the patterns to a table of first bytes and, for up to
 * eight non-empty ones, to pairs of first and last byte; Next then takes the pairs if there are
 * any, else the table. A position returned is only a candidate: the pair test for "abc" also stops
 * at "axc", so the caller still has to compare the whole pattern.
 */
#include "StartFilter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <iterator>
#include <utility>

#include "MatchModes.h"
#include "VectorProbes.h"

StartFilter::StartFilter(const PatternList& patterns, bool foldCase) : FFoldCase(foldCase) {
    std::fill(std::begin(FStartByte), std::end(FStartByte), false);
    auto fold = [foldCase](char byte) -> uint8_t {
        return foldCase && IsAsciiLetter(static_cast<uint8_t>(byte)) ? 0x20 : 0;
    };
    std::size_t count = 0;
    for (const auto& pattern : patterns) {
        if (pattern.empty()) continue;
        FStartByte[static_cast<uint8_t>(pattern.front())] = true;
        // Patterns are lower case here, so clearing 0x20 adds the capital: 'a' (0x61) also enters
        // 0x41.
        if (fold(pattern.front()) != 0)
            FStartByte[static_cast<uint8_t>(pattern.front()) & 0xDF] = true;
        const auto last = static_cast<int32_t>(pattern.size() - 1);
        // Patterns past the eighth are counted but not stored; the count then turns the probes
        // off, and the table, which holds every first byte, serves instead.
        if (count < maxProbes) {
            FFirstByte[count] = static_cast<uint8_t>(pattern.front());
            FSecondByte[count] = static_cast<uint8_t>(pattern.back());
            FSecondOffset[count] = last;
            FFirstFold[count] = fold(pattern.front());
            FSecondFold[count] = fold(pattern.back());
        }
        ++count;
        FMaxSecondOffset = std::max(FMaxSecondOffset, last);
    }
    // The two-byte test pays off for a handful of patterns; beyond that the first-byte table.
    FProbeCount = count <= maxProbes ? count : 0;
}

template <std::size_t Probes, bool Fold>
int64_t StartFilter::NextWithProbes(const uint8_t* data, int64_t dataStart, int64_t dataEnd,
                                    int64_t from, int64_t limit) const {
    int64_t q = from;
#if defined(__SSE2__)
    // Each block of 16 start positions loads up to 15 + FMaxSecondOffset bytes past its first
    // position; the blocks stop where that would leave the data.
    const int64_t vectorEnd = std::min(limit, dataEnd - 15 - FMaxSecondOffset);
    const VectorProbes<16, Probes, false, Fold> probes(0, FFirstByte, FSecondByte, FSecondOffset,
                                                       FFirstFold, FSecondFold);
    for (; q < vectorEnd; q += 16) {
        const uint64_t mask = probes.Marks(data + (q - dataStart));
        // The lowest set bit is the earliest marked start; it may lie past limit, since a block
        // always covers 16 starts.
        if (mask != 0) return std::min(limit, q + std::countr_zero(mask));
    }
#else
    (void)dataEnd;
#endif
    // Takes the starts left over by the blocks one by one, reading no further than each pattern's
    // last byte.
    for (; q < limit; ++q) {
        const uint8_t* p = data + (q - dataStart);
        for (std::size_t i = 0; i < Probes; ++i) {
            if constexpr (Fold) {
                if ((p[0] | FFirstFold[i]) == FFirstByte[i] &&
                    (p[FSecondOffset[i]] | FSecondFold[i]) == FSecondByte[i])
                    return q;
            } else if (p[0] == FFirstByte[i] && p[FSecondOffset[i]] == FSecondByte[i]) {
                return q;
            }
        }
    }
    return limit;
}

int64_t StartFilter::Next(const uint8_t* data, int64_t dataStart, int64_t dataEnd, int64_t from,
                          int64_t limit) const {
    // One instance per probe count, so its inner loop is unrolled.
    using Skip = int64_t (StartFilter::*)(const uint8_t*, int64_t, int64_t, int64_t, int64_t) const;
    static constexpr auto skips = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<Skip, sizeof...(I)>{&StartFilter::NextWithProbes<I + 1, false>...};
    }
    (std::make_index_sequence<maxProbes>());
    static constexpr auto foldedSkips = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<Skip, sizeof...(I)>{&StartFilter::NextWithProbes<I + 1, true>...};
    }
    (std::make_index_sequence<maxProbes>());
    if (FProbeCount != 0)
        return (this->*(FFoldCase ? foldedSkips : skips)[FProbeCount - 1])(data, dataStart, dataEnd,
                                                                           from, limit);
    const uint8_t* bytes = data - dataStart;
    int64_t q = from;
    while (q < limit && !FStartByte[bytes[q]])
        ++q;
    return q;
}
