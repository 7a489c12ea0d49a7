#include "ShortPatternSearch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

bool ShortPatternSearch::Fits(const std::vector<std::string>& patterns) {
    return std::endian::native == std::endian::little && !patterns.empty() &&
           patterns.size() <= maxPatterns &&
           std::all_of(patterns.begin(), patterns.end(),
                       [](const std::string& p) { return !p.empty() && p.size() <= maxLength; });
}

namespace {
constexpr int64_t sweepLength = 4096;
}

ShortPatternSearch::ShortPatternSearch(const std::vector<std::string>& patterns)
    : FFilter(patterns), FCount(patterns.size()), FAhead(static_cast<std::size_t>(sweepLength)) {
    for (std::size_t i = 0; i < FCount; ++i) {
        const std::string& pattern = patterns[i];
        std::memcpy(&FValue[i], pattern.data(), pattern.size());
        FMask[i] = pattern.size() == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * pattern.size())) - 1;
        std::memset(FFirstLanes[i], static_cast<uint8_t>(pattern.front()), 16);
        std::memset(FLastLanes[i], static_cast<uint8_t>(pattern.back()), 16);
        FLastOffset[i] = static_cast<int32_t>(pattern.size() - 1);
        FLongest = std::max(FLongest, static_cast<int64_t>(pattern.size()));
    }
    static constexpr auto sweeps = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<SweepFunction, sizeof...(I)>{&ShortPatternSearch::Sweep<I + 1>...};
    }
    (std::make_index_sequence<maxPatterns>());
    FSweep = sweeps[FCount - 1];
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

template <std::size_t Count>
void ShortPatternSearch::Sweep(const uint8_t* data, int64_t dataStart, int64_t dataEnd,
                               int64_t from) {
    // Only starts where every pattern lies within the data.
    const int64_t to = std::min(from + sweepLength, dataEnd - FLongest + 1);
    const uint8_t* bytes = data - dataStart; // indexed by absolute position
    uint64_t value[Count], mask[Count];
    for (std::size_t i = 0; i < Count; ++i) {
        value[i] = FValue[i];
        mask[i] = FMask[i];
    }
    SearchMatch* ahead = FAhead.data();
    std::size_t found = 0;
    auto test = [&](int64_t q) {
        uint64_t word;
        std::memcpy(&word, bytes + q, sizeof word);
        for (std::size_t i = 0; i < Count; ++i) {
            if ((word & mask[i]) == value[i]) {
                ahead[found++] = {q, static_cast<int32_t>(i)};
                return;
            }
        }
    };
    int64_t q = from;
#if defined(__SSE2__)
    __m128i first[Count], last[Count];
    int32_t lastOffset[Count];
    for (std::size_t i = 0; i < Count; ++i) {
        first[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(FFirstLanes[i]));
        last[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(FLastLanes[i]));
        lastOffset[i] = FLastOffset[i];
    }
    // A block of 16 starts loads up to 15 + 7 bytes past its first start.
    const int64_t vectorEnd = std::min(to, dataEnd - 22);
    for (; q < vectorEnd; q += 16) {
        const uint8_t* p = bytes + q;
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hits = _mm_setzero_si128();
        for (std::size_t i = 0; i < Count; ++i) {
            const __m128i there =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + lastOffset[i]));
            hits = _mm_or_si128(hits, _mm_and_si128(_mm_cmpeq_epi8(here, first[i]),
                                                    _mm_cmpeq_epi8(there, last[i])));
        }
        auto marks = static_cast<uint32_t>(_mm_movemask_epi8(hits));
        for (; marks != 0; marks &= marks - 1) {
            const int64_t start = q + std::countr_zero(marks);
            if (start >= to) break;
            test(start);
        }
    }
#endif
    // Near the end of the data, or without vectors: one start at a time.
    for (; q < to; ++q) {
        q = FFilter.Next(data, dataStart, dataEnd, q, to);
        if (q < to) test(q);
    }
    FAheadCount = found;
    FNext = 0;
    FAheadTo = to;
}
