// The fingerprint test of the short-pattern search: the bytes of every pattern at three or four
// offsets the same for all, each looked up by its two halves (4 bits each) in tables of 16
// bytes, one bit per pattern. A start may hold pattern i where bit i survives the and of the
// lookups. Each pattern has a bit of its own (at most 8 patterns), so a half-byte table entry
// names exactly the patterns whose byte there has that half, and the and of the two halves
// exactly the patterns whose byte it is: the test is as strict as comparing those bytes, for
// every pattern at once, in a number of vector operations that does not grow with the patterns
// (FingerprintProbes.h). Folding case, a letter's entry holds both of its cases. A pattern that
// ends before an offset has its bit in every entry there (it tests its bytes at the other
// offsets); a table whose longest pattern is shorter than the offsets has offsets repeated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Fingerprint {
    static constexpr std::size_t maxPatterns = 8;
    static constexpr std::size_t maxBytes = 4;
    // How many offsets are tested (3 or 4): byte j of the fingerprint is the byte offset[j]
    // past the start.
    std::size_t bytes = 3;
    int32_t offset[maxBytes] = {};
    // Bit i of low[j][h]: pattern i's byte at offset[j] has h as its low half; high[j] the same
    // for the high half. Each table of 16 four times over, as the vectors look up in each 16
    // bytes of theirs.
    alignas(64) uint8_t low[maxBytes][64] = {};
    alignas(64) uint8_t high[maxBytes][64] = {};
    // The starts of the sample it was chosen on that it marks.
    std::size_t marked = 0;

    // The patterns whose bytes hold at p (a byte per pattern, bit i for pattern i).
    uint8_t Holds(const uint8_t* p) const {
        uint8_t holds = 0xFF;
        for (std::size_t j = 0; j < bytes; ++j) {
            const uint8_t b = p[offset[j]];
            holds &= static_cast<uint8_t>(low[j][b & 15] & high[j][b >> 4]);
        }
        return holds;
    }
};

// The fingerprints of 3 and of 4 bytes for at most 8 patterns of 1 to 8 bytes (lower case
// where foldCase): the offsets below the longest pattern's length that mark the fewest starts of
// the sample, every choice of them tried (at most 56 and 70), or the first ones without a
// sample. sample: bytes of the input (length bytes, of which the first 4 KiB are looked at; none
// needed; in lower case where foldCase), of which the starts where the longest pattern lies
// within it are counted: each once a byte of the longest pattern, then at most 28 + 56 + 70
// times, 8 starts in one operation.
struct FingerprintChoice {
    static constexpr std::size_t sampleBytes = 4096;
    Fingerprint print[2];    // 3 and 4 bytes
    std::size_t sampled = 0; // the starts counted
};
FingerprintChoice ChooseFingerprints(const std::vector<std::string>& patterns, bool foldCase,
                                     const uint8_t* sample, std::size_t length);
