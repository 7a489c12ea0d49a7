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

ShortPatternSearch::ShortPatternSearch(const std::vector<std::string>& patterns)
    : FFilter(patterns), FCount(patterns.size()) {
    for (std::size_t i = 0; i < FCount; ++i) {
        const std::string& pattern = patterns[i];
        std::memcpy(&FValue[i], pattern.data(), pattern.size());
        FMask[i] = pattern.size() == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * pattern.size())) - 1;
        std::memset(FFirstLanes[i], static_cast<uint8_t>(pattern.front()), 16);
        std::memset(FLastLanes[i], static_cast<uint8_t>(pattern.back()), 16);
        FLastOffset[i] = static_cast<int32_t>(pattern.size() - 1);
    }
    static constexpr auto finds = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<FindFunction, sizeof...(I)>{&ShortPatternSearch::FindWith<I + 1>...};
    }
    (std::make_index_sequence<maxPatterns>());
    FFind = finds[FCount - 1];
}

bool ShortPatternSearch::FindOneByOne(const uint8_t* data, int64_t dataStart, int64_t dataEnd,
                                      int64_t from, int64_t limit, SearchMatch& match) {
    for (int64_t q = from; q < limit; ++q) {
        q = FFilter.Next(data, dataStart, dataEnd, q, limit);
        if (q >= limit) break;
        uint64_t word;
        std::memcpy(&word, data + (q - dataStart), sizeof word);
        for (std::size_t i = 0; i < FCount; ++i) {
            if ((word & FMask[i]) == FValue[i]) {
                match.start = q;
                match.pattern = static_cast<int32_t>(i);
                FCursor = q;
                return true;
            }
        }
    }
    FCursor = limit;
    return false;
}

template <std::size_t Count>
bool ShortPatternSearch::FindWith(const uint8_t* data, int64_t dataStart, int64_t dataEnd,
                                  int64_t limit, SearchMatch& match) {
    int64_t cursor = FCursor;
#if defined(__SSE2__)
    const uint8_t* bytes = data - dataStart; // indexed by absolute position
    __m128i first[Count], last[Count];
    int32_t lastOffset[Count];
    uint64_t value[Count], mask[Count];
    for (std::size_t i = 0; i < Count; ++i) {
        first[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(FFirstLanes[i]));
        last[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(FLastLanes[i]));
        lastOffset[i] = FLastOffset[i];
        value[i] = FValue[i];
        mask[i] = FMask[i];
    }
    auto marks = [&](int64_t q) {
        const uint8_t* p = bytes + q;
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hits = _mm_setzero_si128();
        for (std::size_t i = 0; i < Count; ++i) {
            const __m128i there =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + lastOffset[i]));
            hits = _mm_or_si128(hits, _mm_and_si128(_mm_cmpeq_epi8(here, first[i]),
                                                    _mm_cmpeq_epi8(there, last[i])));
        }
        return static_cast<uint32_t>(_mm_movemask_epi8(hits));
    };
    // A block of 16 starts loads up to 15 + 7 bytes past its first start.
    const int64_t vectorEnd = std::min(limit, dataEnd - 22);
    int64_t block = FBlock;
    uint32_t bits;
    if (cursor >= block && cursor < block + 16) {
        bits = FBlockMarks & (~uint32_t(0) << (cursor - block));
    } else {
        block = cursor - 16; // the loop below starts its first block at cursor
        bits = 0;
    }
    for (;;) {
        while (bits == 0) {
            block += 16;
            if (block >= vectorEnd) {
                FBlock = -16;
                return FindOneByOne(data, dataStart, dataEnd, std::max(cursor, block), limit,
                                    match);
            }
            bits = FBlockMarks = marks(block);
            FBlock = block;
        }
        const int64_t q = block + std::countr_zero(bits);
        if (q >= limit) break;
        uint64_t word;
        std::memcpy(&word, bytes + q, sizeof word);
        for (std::size_t i = 0; i < Count; ++i) {
            if ((word & mask[i]) == value[i]) {
                match.start = q;
                match.pattern = static_cast<int32_t>(i);
                FCursor = q;
                return true;
            }
        }
        bits &= bits - 1;
    }
    FCursor = limit;
    return false;
#else
    return FindOneByOne(data, dataStart, dataEnd, cursor, limit, match);
#endif
}
