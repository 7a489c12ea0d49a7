// The two-byte vector test of the short-pattern search and the start filter, one probe per
// instruction set behind one template: VectorProbes<Width, Count, Shared> tests Width starts at
// once (16: SSE2, 32: AVX2, 64: AVX-512 BW) for Count patterns, each a first byte at one
// distance from the start for all (one load) and a second byte at its own distance (Shared:
// every pattern's second byte at the same distance, one load for all too). Bit i of Marks(p)
// is set when some pattern's two bytes hold at the start p + i; Marks reads Width - 1 + the
// largest distance bytes past p. Fold: the input bytes are or-ed with each probe's fold byte
// (0x20 where the pattern's byte is a lower-case letter, so that its upper case holds too; 0
// elsewhere) before they are compared.
// The wider probes are compiled for their instruction set only (target attributes), so only
// code built for that set (a function with the same attributes) may call them, and only on a
// processor that has it: VectorWidth.h says which.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define BYTEREPLACE_WIDE_VECTORS 1
#endif

template <int Width, std::size_t Count, bool Shared, bool Fold = false> struct VectorProbes;

#if defined(__SSE2__)
template <std::size_t Count, bool Shared, bool Fold> struct VectorProbes<16, Count, Shared, Fold> {
    VectorProbes(int32_t firstOffset, const uint8_t* firstBytes, const uint8_t* secondBytes,
                 const int32_t* secondOffsets, const uint8_t* firstFolds = nullptr,
                 const uint8_t* secondFolds = nullptr)
        : hereOffset(firstOffset) {
        for (std::size_t i = 0; i < Count; ++i) {
            offset[i] = secondOffsets[i];
            first[i] = _mm_set1_epi8(static_cast<char>(firstBytes[i]));
            second[i] = _mm_set1_epi8(static_cast<char>(secondBytes[i]));
            if constexpr (Fold) {
                firstFold[i] = _mm_set1_epi8(static_cast<char>(firstFolds[i]));
                secondFold[i] = _mm_set1_epi8(static_cast<char>(secondFolds[i]));
            }
        }
    }
    uint64_t Marks(const uint8_t* p) const {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + hereOffset));
        __m128i hits = _mm_setzero_si128();
        const __m128i common = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offset[0]));
        for (std::size_t i = 0; i < Count; ++i) {
            __m128i there = Shared || i == 0
                                ? common
                                : _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offset[i]));
            __m128i at = here;
            if constexpr (Fold) {
                at = _mm_or_si128(at, firstFold[i]);
                there = _mm_or_si128(there, secondFold[i]);
            }
            hits = _mm_or_si128(hits, _mm_and_si128(_mm_cmpeq_epi8(at, first[i]),
                                                    _mm_cmpeq_epi8(there, second[i])));
        }
        return static_cast<uint32_t>(_mm_movemask_epi8(hits));
    }
    // The two bytes' distances, and each pattern's two bytes in every lane.
    int64_t hereOffset, offset[Count];
    __m128i first[Count], second[Count];
    __m128i firstFold[Fold ? Count : 1], secondFold[Fold ? Count : 1];
};
#endif

#if defined(BYTEREPLACE_WIDE_VECTORS)
template <std::size_t Count, bool Shared, bool Fold> struct VectorProbes<32, Count, Shared, Fold> {
    __attribute__((target("avx2")))
    VectorProbes(int32_t firstOffset, const uint8_t* firstBytes, const uint8_t* secondBytes,
                 const int32_t* secondOffsets, const uint8_t* firstFolds = nullptr,
                 const uint8_t* secondFolds = nullptr)
        : hereOffset(firstOffset) {
        for (std::size_t i = 0; i < Count; ++i) {
            offset[i] = secondOffsets[i];
            first[i] = _mm256_set1_epi8(static_cast<char>(firstBytes[i]));
            second[i] = _mm256_set1_epi8(static_cast<char>(secondBytes[i]));
            if constexpr (Fold) {
                firstFold[i] = _mm256_set1_epi8(static_cast<char>(firstFolds[i]));
                secondFold[i] = _mm256_set1_epi8(static_cast<char>(secondFolds[i]));
            }
        }
    }
    __attribute__((target("avx2"))) uint64_t Marks(const uint8_t* p) const {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + hereOffset));
        __m256i hits = _mm256_setzero_si256();
        const __m256i common = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + offset[0]));
        for (std::size_t i = 0; i < Count; ++i) {
            __m256i there =
                Shared || i == 0
                    ? common
                    : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + offset[i]));
            __m256i at = here;
            if constexpr (Fold) {
                at = _mm256_or_si256(at, firstFold[i]);
                there = _mm256_or_si256(there, secondFold[i]);
            }
            hits = _mm256_or_si256(hits, _mm256_and_si256(_mm256_cmpeq_epi8(at, first[i]),
                                                          _mm256_cmpeq_epi8(there, second[i])));
        }
        return static_cast<uint32_t>(_mm256_movemask_epi8(hits));
    }
    // The two bytes' distances, and each pattern's two bytes in every lane.
    int64_t hereOffset, offset[Count];
    __m256i first[Count], second[Count];
    __m256i firstFold[Fold ? Count : 1], secondFold[Fold ? Count : 1];
};

template <std::size_t Count, bool Shared, bool Fold> struct VectorProbes<64, Count, Shared, Fold> {
    __attribute__((target("avx512f,avx512bw")))
    VectorProbes(int32_t firstOffset, const uint8_t* firstBytes, const uint8_t* secondBytes,
                 const int32_t* secondOffsets, const uint8_t* firstFolds = nullptr,
                 const uint8_t* secondFolds = nullptr)
        : hereOffset(firstOffset) {
        for (std::size_t i = 0; i < Count; ++i) {
            offset[i] = secondOffsets[i];
            first[i] = _mm512_set1_epi8(static_cast<char>(firstBytes[i]));
            second[i] = _mm512_set1_epi8(static_cast<char>(secondBytes[i]));
            if constexpr (Fold) {
                firstFold[i] = _mm512_set1_epi8(static_cast<char>(firstFolds[i]));
                secondFold[i] = _mm512_set1_epi8(static_cast<char>(secondFolds[i]));
            }
        }
    }
    __attribute__((target("avx512f,avx512bw"))) uint64_t Marks(const uint8_t* p) const {
        const __m512i here = _mm512_loadu_si512(p + hereOffset);
        const __m512i common = _mm512_loadu_si512(p + offset[0]);
        // (here ^ first) | (there ^ second) is zero in a lane where both bytes of a pattern
        // hold, and the smallest over the patterns is zero where any does: plain vector
        // operations, cheaper than comparisons into masks where 512-bit operations are split.
        __m512i misses;
        for (std::size_t i = 0; i < Count; ++i) {
            __m512i there = Shared || i == 0 ? common : _mm512_loadu_si512(p + offset[i]);
            __m512i at = here;
            if constexpr (Fold) {
                at = _mm512_or_si512(at, firstFold[i]);
                there = _mm512_or_si512(there, secondFold[i]);
            }
            const __m512i miss =
                _mm512_ternarylogic_epi32(_mm512_xor_si512(at, first[i]), there, second[i], 0xF6);
            misses = i == 0 ? miss : _mm512_min_epu8(misses, miss);
        }
        return _mm512_testn_epi8_mask(misses, misses);
    }
    // The two bytes' distances, and each pattern's two bytes in every lane.
    int64_t hereOffset, offset[Count];
    __m512i first[Count], second[Count];
    __m512i firstFold[Fold ? Count : 1], secondFold[Fold ? Count : 1];
};
#endif
