#include "ShortPatternSearch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

bool ShortPatternSearch::Fits(const std::vector<std::string>& patterns) {
    return std::endian::native == std::endian::little && !patterns.empty() &&
           patterns.size() <= maxPatterns &&
           std::all_of(patterns.begin(), patterns.end(),
                       [](const std::string& p) { return !p.empty() && p.size() <= maxLength; });
}

namespace {

constexpr int64_t sweepLength = 4096;

// The widest integer vectors this processor has, in bytes, asked once.
int vectorWidth() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const int width = __builtin_cpu_supports("avx512bw") ? 64
                             : __builtin_cpu_supports("avx2")   ? 32
                                                                : 16;
    return width;
#else
    return 16;
#endif
}

} // namespace

ShortPatternSearch::ShortPatternSearch(const std::vector<std::string>& patterns)
    : FFilter(patterns), FCount(patterns.size()), FAhead(static_cast<std::size_t>(sweepLength)) {
    for (std::size_t i = 0; i < FCount; ++i) {
        const std::string& pattern = patterns[i];
        std::memcpy(&FValue[i], pattern.data(), pattern.size());
        FMask[i] = pattern.size() == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * pattern.size())) - 1;
        std::memset(FFirstLanes[i], static_cast<uint8_t>(pattern.front()), 16);
        FLongest = std::max(FLongest, static_cast<int64_t>(pattern.size()));
    }
    // The second probe: each pattern's last byte, or, when every pattern has at least two
    // bytes, the byte at one distance for all (the shortest pattern's last), so that a block
    // of starts needs one load for it instead of one per pattern.
    std::size_t shortest = maxLength;
    for (const std::string& pattern : patterns)
        shortest = std::min(shortest, pattern.size());
    const bool shared = FCount > 1 && shortest >= 2;
    for (std::size_t i = 0; i < FCount; ++i) {
        const std::size_t offset = shared ? shortest - 1 : patterns[i].size() - 1;
        std::memset(FLastLanes[i], static_cast<uint8_t>(patterns[i][offset]), 16);
        FLastOffset[i] = static_cast<int32_t>(offset);
    }
    // One instance per pattern count and vector width, chosen for this processor.
    const auto pick = [this, shared]<int Width>() {
        static constexpr auto sweeps = []<std::size_t... I>(std::index_sequence<I...>) {
            return std::array<SweepFunction, sizeof...(I)>{
                &ShortPatternSearch::Sweep<I + 1, Width, false>...};
        }
        (std::make_index_sequence<maxPatterns>());
        static constexpr auto sharedSweeps = []<std::size_t... I>(std::index_sequence<I...>) {
            return std::array<SweepFunction, sizeof...(I)>{
                &ShortPatternSearch::Sweep<I + 1, Width, true>...};
        }
        (std::make_index_sequence<maxPatterns>());
        FSweep = shared ? sharedSweeps[FCount - 1] : sweeps[FCount - 1];
    };
    switch (std::min(vectorWidth(), FWidthLimit)) {
    case 64:
        pick.template operator()<64>();
        break;
    case 32:
        pick.template operator()<32>();
        break;
    default:
        pick.template operator()<16>();
        break;
    }
}

bool ShortPatternSearch::FindBeyond(const uint8_t* data, int64_t dataStart, int64_t dataEnd,
                                    int64_t limit, SearchMatch& match) {
    // None known in [FCursor, FAheadTo).
    while (FNext == FAheadCount) {
        const int64_t from = std::max(FCursor, FAheadTo);
        if (from >= limit) {
            FCursor = limit;
            return false;
        }
        (this->*FSweep)(data, dataStart, dataEnd, from);
    }
    return FindNext(data, dataStart, dataEnd, limit, match);
}

namespace {

// Tests the start q against the patterns in index order and notes the first that holds. No
// branch on the outcome: which pattern, if any, holds at a marked start is as good as random
// on dense text, and a mispredicted branch would cost more than the stores.
template <std::size_t Count>
inline void testStart(const uint8_t* bytes, int64_t q, const uint64_t* value, const uint64_t* mask,
                      SearchMatch* ahead, std::size_t& found) {
    uint64_t word;
    std::memcpy(&word, bytes + q, sizeof word);
    auto pattern = static_cast<int32_t>(Count);
    for (std::size_t i = Count; i-- > 0;)
        pattern = (word & mask[i]) == value[i] ? static_cast<int32_t>(i) : pattern;
    ahead[found] = {q, pattern};
    found += pattern < static_cast<int32_t>(Count) ? 1 : 0;
}

// What one sweep works with.
template <std::size_t Count> struct SweepState {
    const uint8_t* bytes; // indexed by absolute position
    int64_t to;
    uint64_t value[Count];
    uint64_t mask[Count];
    const uint8_t (*firstLanes)[16];
    const uint8_t (*lastLanes)[16];
    const int32_t* lastOffset;
    SearchMatch* ahead;
    std::size_t found;
};

#if defined(__SSE2__)
// Blocks of 16 starts from q while they stay before vectorEnd; returns where they stopped.
template <std::size_t Count, bool Shared>
int64_t sweepBlocks(SweepState<Count>& sweep, int64_t q, int64_t vectorEnd) {
    // A copy the compiler may keep in registers: the stores of the occurrences could alias
    // the caller's state as far as it knows.
    SweepState<Count> state = sweep;
    int64_t offset[Count];
    for (std::size_t i = 0; i < Count; ++i)
        offset[i] = state.lastOffset[i];
    __m128i first[Count], last[Count];
    for (std::size_t i = 0; i < Count; ++i) {
        first[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(state.firstLanes[i]));
        last[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(state.lastLanes[i]));
    }
    for (; q < vectorEnd; q += 16) {
        const uint8_t* p = state.bytes + q;
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hits = _mm_setzero_si128();
        const __m128i common = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offset[0]));
        for (std::size_t i = 0; i < Count; ++i) {
            const __m128i there =
                Shared || i == 0 ? common
                                 : _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offset[i]));
            hits = _mm_or_si128(hits, _mm_and_si128(_mm_cmpeq_epi8(here, first[i]),
                                                    _mm_cmpeq_epi8(there, last[i])));
        }
        auto marks = static_cast<uint32_t>(_mm_movemask_epi8(hits));
        for (; marks != 0; marks &= marks - 1) {
            const int64_t start = q + std::countr_zero(marks);
            if (start >= state.to) break;
            testStart<Count>(state.bytes, start, state.value, state.mask, state.ahead, state.found);
        }
    }
    sweep.found = state.found;
    return q;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// The same, 32 starts at a time, for processors with 256-bit vectors.
template <std::size_t Count, bool Shared>
__attribute__((target("avx2"))) int64_t sweepWideBlocks(SweepState<Count>& sweep, int64_t q,
                                                        int64_t vectorEnd) {
    // A copy the compiler may keep in registers: the stores of the occurrences could alias
    // the caller's state as far as it knows.
    SweepState<Count> state = sweep;
    int64_t offset[Count];
    for (std::size_t i = 0; i < Count; ++i)
        offset[i] = state.lastOffset[i];
    __m256i first[Count], last[Count];
    for (std::size_t i = 0; i < Count; ++i) {
        first[i] = _mm256_set1_epi8(static_cast<char>(state.firstLanes[i][0]));
        last[i] = _mm256_set1_epi8(static_cast<char>(state.lastLanes[i][0]));
    }
    for (; q < vectorEnd; q += 32) {
        const uint8_t* p = state.bytes + q;
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        __m256i hits = _mm256_setzero_si256();
        const __m256i common = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + offset[0]));
        for (std::size_t i = 0; i < Count; ++i) {
            const __m256i there =
                Shared || i == 0
                    ? common
                    : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + offset[i]));
            hits = _mm256_or_si256(hits, _mm256_and_si256(_mm256_cmpeq_epi8(here, first[i]),
                                                          _mm256_cmpeq_epi8(there, last[i])));
        }
        auto marks = static_cast<uint32_t>(_mm256_movemask_epi8(hits));
        for (; marks != 0; marks &= marks - 1) {
            const int64_t start = q + std::countr_zero(marks);
            if (start >= state.to) break;
            testStart<Count>(state.bytes, start, state.value, state.mask, state.ahead, state.found);
        }
    }
    sweep.found = state.found;
    return q;
}

// The same, 64 starts at a time, for processors with 512-bit byte vectors.
template <std::size_t Count, bool Shared>
__attribute__((target("avx512f,avx512bw"))) int64_t
sweepWidestBlocks(SweepState<Count>& sweep, int64_t q, int64_t vectorEnd) {
    // A copy the compiler may keep in registers: the stores of the occurrences could alias
    // the caller's state as far as it knows.
    SweepState<Count> state = sweep;
    int64_t offset[Count];
    for (std::size_t i = 0; i < Count; ++i)
        offset[i] = state.lastOffset[i];
    __m512i first[Count], last[Count];
    for (std::size_t i = 0; i < Count; ++i) {
        first[i] = _mm512_set1_epi8(static_cast<char>(state.firstLanes[i][0]));
        last[i] = _mm512_set1_epi8(static_cast<char>(state.lastLanes[i][0]));
    }
    for (; q < vectorEnd; q += 64) {
        const uint8_t* p = state.bytes + q;
        const __m512i here = _mm512_loadu_si512(p);
        uint64_t marks = 0;
        const __m512i common = _mm512_loadu_si512(p + offset[0]);
        for (std::size_t i = 0; i < Count; ++i) {
            const __m512i there = Shared || i == 0 ? common : _mm512_loadu_si512(p + offset[i]);
            marks |=
                _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(here, first[i]), there, last[i]);
        }
        for (; marks != 0; marks &= marks - 1) {
            const int64_t start = q + std::countr_zero(marks);
            if (start >= state.to) break;
            testStart<Count>(state.bytes, start, state.value, state.mask, state.ahead, state.found);
        }
    }
    sweep.found = state.found;
    return q;
}
#endif

} // namespace

template <std::size_t Count, int Width, bool Shared>
void ShortPatternSearch::Sweep(const uint8_t* data, int64_t dataStart, int64_t dataEnd,
                               int64_t from) {
    SweepState<Count> state;
    state.bytes = data - dataStart;
    // Only starts where every pattern lies within the data.
    state.to = std::min(from + sweepLength, dataEnd - FLongest + 1);
    for (std::size_t i = 0; i < Count; ++i) {
        state.value[i] = FValue[i];
        state.mask[i] = FMask[i];
    }
    state.firstLanes = FFirstLanes;
    state.lastLanes = FLastLanes;
    state.lastOffset = FLastOffset;
    state.ahead = FAhead.data();
    state.found = 0;
    int64_t q = from;
#if defined(__x86_64__) && defined(__GNUC__)
    // A block of n starts loads up to n - 1 + 7 bytes past its first start.
    if constexpr (Width >= 64)
        q = sweepWidestBlocks<Count, Shared>(state, q, std::min(state.to, dataEnd - 70));
    if constexpr (Width >= 32)
        q = sweepWideBlocks<Count, Shared>(state, q, std::min(state.to, dataEnd - 38));
#endif
#if defined(__SSE2__)
    q = sweepBlocks<Count, Shared>(state, q, std::min(state.to, dataEnd - 22));
#endif
    // Near the end of the data, or without vectors: one start at a time.
    for (; q < state.to; ++q) {
        q = FFilter.Next(data, dataStart, dataEnd, q, state.to);
        if (q < state.to)
            testStart<Count>(state.bytes, q, state.value, state.mask, state.ahead, state.found);
    }
    FAheadCount = state.found;
    FNext = 0;
    FAheadTo = state.to;
}
