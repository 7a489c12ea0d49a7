// The vector form of the fingerprint test (Fingerprint.h): FingerprintProbes<Width, Bytes> tests
// Width starts at once (16: SSSE3, 32: AVX2, 64: AVX-512 BW) for all of at most 8 patterns, at
// Bytes offsets (3 or 4). For each: one load, the two halves split (an and, a shift and an
// and), each looked up with a byte shuffle, and the two lookups and-ed into the rest: 6 or 7
// operations, then two to find the starts where a pattern's bit survives, whatever the number
// of patterns. Bit i of
// Marks(p) is set when some pattern's bytes hold at the start p + i; Marks reads
// Width - 1 + the largest offset bytes past p.
// Like VectorProbes.h, each width is compiled for its instruction set only; VectorWidth.h says
// whether the processor has it (ProcessorHasByteShuffle for the 16-byte one,
// ProcessorHasBytePermute for FingerprintPermutes).
#pragma once

#include "Fingerprint.h"

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define BYTEREPLACE_FINGERPRINT_VECTORS 1
#endif

template <int Width, std::size_t Bytes> struct FingerprintProbes;

#if defined(BYTEREPLACE_FINGERPRINT_VECTORS)
template <std::size_t Bytes> struct FingerprintProbes<16, Bytes> {
    __attribute__((target("ssse3"))) explicit FingerprintProbes(const Fingerprint& print) {
        for (std::size_t j = 0; j < Bytes; ++j) {
            offset[j] = print.offset[j];
            low[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(print.low[j]));
            high[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(print.high[j]));
        }
    }
    __attribute__((target("ssse3"))) uint64_t Marks(const uint8_t* p) const {
        const __m128i halves = _mm_set1_epi8(0x0F);
        __m128i holds = _mm_set1_epi8(-1);
        for (std::size_t j = 0; j < Bytes; ++j) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offset[j]));
            const __m128i lows = _mm_and_si128(bytes, halves);
            const __m128i highs = _mm_and_si128(_mm_srli_epi16(bytes, 4), halves);
            holds = _mm_and_si128(holds, _mm_and_si128(_mm_shuffle_epi8(low[j], lows),
                                                       _mm_shuffle_epi8(high[j], highs)));
        }
        const auto none =
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(holds, _mm_setzero_si128())));
        return ~none & 0xFFFF;
    }
    int64_t offset[Bytes];
    __m128i low[Bytes], high[Bytes];
};

template <std::size_t Bytes> struct FingerprintProbes<32, Bytes> {
    __attribute__((target("avx2"))) explicit FingerprintProbes(const Fingerprint& print) {
        for (std::size_t j = 0; j < Bytes; ++j) {
            offset[j] = print.offset[j];
            low[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(print.low[j]));
            high[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(print.high[j]));
        }
    }
    __attribute__((target("avx2"))) uint64_t Marks(const uint8_t* p) const {
        const __m256i halves = _mm256_set1_epi8(0x0F);
        __m256i holds = _mm256_set1_epi8(-1);
        for (std::size_t j = 0; j < Bytes; ++j) {
            const __m256i bytes =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + offset[j]));
            const __m256i lows = _mm256_and_si256(bytes, halves);
            const __m256i highs = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), halves);
            holds = _mm256_and_si256(holds, _mm256_and_si256(_mm256_shuffle_epi8(low[j], lows),
                                                             _mm256_shuffle_epi8(high[j], highs)));
        }
        const auto none = static_cast<uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(holds, _mm256_setzero_si256())));
        return ~none;
    }
    int64_t offset[Bytes];
    __m256i low[Bytes], high[Bytes];
};

template <std::size_t Bytes> struct FingerprintProbes<64, Bytes> {
    __attribute__((target("avx512f,avx512bw"))) explicit FingerprintProbes(
        const Fingerprint& print) {
        for (std::size_t j = 0; j < Bytes; ++j) {
            offset[j] = print.offset[j];
            low[j] = _mm512_load_si512(print.low[j]);
            high[j] = _mm512_load_si512(print.high[j]);
        }
    }
    __attribute__((target("avx512f,avx512bw"))) uint64_t Marks(const uint8_t* p) const {
        const __m512i halves = _mm512_set1_epi8(0x0F);
        __m512i holds = _mm512_set1_epi8(-1);
        for (std::size_t j = 0; j < Bytes; ++j) {
            const __m512i bytes = _mm512_loadu_si512(p + offset[j]);
            const __m512i lows = _mm512_and_si512(bytes, halves);
            const __m512i highs = _mm512_and_si512(_mm512_srli_epi16(bytes, 4), halves);
            // holds & low & high in one operation.
            holds = _mm512_ternarylogic_epi32(holds, _mm512_shuffle_epi8(low[j], lows),
                                              _mm512_shuffle_epi8(high[j], highs), 0x80);
        }
        return _mm512_test_epi8_mask(holds, holds);
    }
    int64_t offset[Bytes];
    __m512i low[Bytes], high[Bytes];
};

// The 64-byte test again with AVX-512 VBMI's byte permute, which looks up in 64 bytes by the
// low 6 bits of each index: the tables hold four copies of 16, so the 2 bits above a half
// select a copy, and neither half needs the and that clears them (4 operations a byte).
template <std::size_t Bytes> struct FingerprintPermutes {
    __attribute__((target("avx512f,avx512bw,avx512vbmi"))) explicit FingerprintPermutes(
        const Fingerprint& print) {
        for (std::size_t j = 0; j < Bytes; ++j) {
            offset[j] = print.offset[j];
            low[j] = _mm512_load_si512(print.low[j]);
            high[j] = _mm512_load_si512(print.high[j]);
        }
    }
    __attribute__((target("avx512f,avx512bw,avx512vbmi"))) uint64_t Marks(const uint8_t* p) const {
        __m512i holds = _mm512_set1_epi8(-1);
        // Every lane (the compiler's unmasked form leaves a value it warns about).
        constexpr __mmask64 all = ~__mmask64(0);
        for (std::size_t j = 0; j < Bytes; ++j) {
            const __m512i bytes = _mm512_loadu_si512(p + offset[j]);
            holds = _mm512_ternarylogic_epi32(
                holds, _mm512_maskz_permutexvar_epi8(all, bytes, low[j]),
                _mm512_maskz_permutexvar_epi8(all, _mm512_srli_epi16(bytes, 4), high[j]), 0x80);
        }
        return _mm512_test_epi8_mask(holds, holds);
    }
    int64_t offset[Bytes];
    __m512i low[Bytes], high[Bytes];
};
#endif
