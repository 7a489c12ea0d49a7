/*
 * Skips input positions where no pattern can start. The constructor turns the patterns into
 * first-and-last-byte probes or, when there are more than eight, into a table of first bytes
 * alone; Next picks the scan by whether probes exist. A returned position is only a candidate,
 * since the bytes between the probes are not compared: a probe for "abc" also stops at "axc". The
 * result limit means there is none.
 */
#include "StartFilter.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// The two-byte test pays off for a handful of patterns; beyond that the first-byte table.
constexpr std::size_t maxProbes = 8;
} // namespace

StartFilter::StartFilter(const std::vector<std::string>& patterns) {
    std::fill(std::begin(FStartByte), std::end(FStartByte), false);
    std::size_t count = 0;
    for (const auto& pattern : patterns) {
        if (pattern.empty()) continue;
        FStartByte[static_cast<uint8_t>(pattern.front())] = true;
        // Probes only while they may be used: a word list must not leave one per word.
        if (++count > maxProbes) continue;
        // A one-byte pattern gets last = 0, so both of its probes test the same byte.
        const auto last = static_cast<int32_t>(pattern.size() - 1);
        FProbes.push_back(
            {0, last, static_cast<uint8_t>(pattern.front()), static_cast<uint8_t>(pattern.back())});
        FMaxSecondOffset = std::max(FMaxSecondOffset, last);
    }
    // Next takes an empty FProbes as the sign to use the table, so the eight probes already stored
    // must go; the swap also releases their memory.
    if (count > maxProbes) {
        std::vector<PairProbe>().swap(FProbes);
        FMaxSecondOffset = 0;
    }
}

template <std::size_t Probes>
int64_t StartFilter::NextWithProbes(const uint8_t* data, int64_t dataStart, int64_t dataEnd,
                                    int64_t from, int64_t limit) const {
    int64_t q = from;
#if defined(__SSE2__)
    // Each block of 16 start positions loads up to 15 + FMaxSecondOffset bytes past its first
    // position; the blocks stop where that would leave the data.
    const int64_t vectorEnd = std::min(limit, dataEnd - 15 - FMaxSecondOffset);
    __m128i first[Probes];
    __m128i second[Probes];
    for (std::size_t i = 0; i < Probes; ++i) {
        first[i] = _mm_set1_epi8(static_cast<char>(FProbes[i].firstByte));
        second[i] = _mm_set1_epi8(static_cast<char>(FProbes[i].secondByte));
    }
    // The last block may run past limit: from 0 with limit 20, blocks start at 0 and 16, q ends at
    // 32, and the loop below is skipped.
    for (; q < vectorEnd; q += 16) {
        const uint8_t* p = data + (q - dataStart);
        __m128i hits = _mm_setzero_si128();
        for (std::size_t i = 0; i < Probes; ++i) {
            const auto* a = reinterpret_cast<const __m128i*>(p + FProbes[i].firstOffset);
            const auto* b = reinterpret_cast<const __m128i*>(p + FProbes[i].secondOffset);
            hits = _mm_or_si128(hits, _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(a), first[i]),
                                                    _mm_cmpeq_epi8(_mm_loadu_si128(b), second[i])));
        }
        const int mask = _mm_movemask_epi8(hits);
        // The lowest set bit is the earliest hit, but it may lie past limit: q = 96, bit 6 and
        // limit 100 give 102, cut to 100, meaning none.
        if (mask != 0) return std::min(limit, q + __builtin_ctz(static_cast<unsigned>(mask)));
    }
#else
    (void)dataEnd;
#endif
    // This loop does not check dataEnd, so limit must leave room for the second probe's offset
    // after each start.
    for (; q < limit; ++q) {
        const uint8_t* p = data + (q - dataStart);
        for (std::size_t i = 0; i < Probes; ++i) {
            const PairProbe& probe = FProbes[i];
            if (p[probe.firstOffset] == probe.firstByte &&
                p[probe.secondOffset] == probe.secondByte)
                return q;
        }
    }
    return limit;
}

int64_t StartFilter::Next(const uint8_t* data, int64_t dataStart, int64_t dataEnd, int64_t from,
                          int64_t limit) const {
    // One instance per probe count, so its inner loop is unrolled.
    using Skip = int64_t (StartFilter::*)(const uint8_t*, int64_t, int64_t, int64_t, int64_t) const;
    static constexpr auto skips = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<Skip, sizeof...(I)>{&StartFilter::NextWithProbes<I + 1>...};
    }
    (std::make_index_sequence<maxProbes>());
    if (!FProbes.empty())
        return (this->*skips[FProbes.size() - 1])(data, dataStart, dataEnd, from, limit);
    // Shifted so that an absolute position indexes it directly: bytes[q] is data[q - dataStart].
    const uint8_t* bytes = data - dataStart;
    int64_t q = from;
    while (q < limit && !FStartByte[bytes[q]])
        ++q;
    return q;
}
