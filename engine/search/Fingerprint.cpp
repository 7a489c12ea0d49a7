#include "Fingerprint.h"

#include "MatchModes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

namespace {

// Bit i of entry b: pattern i's byte at offset is b (either case of a letter, folding case), or
// pattern i ends before offset.
std::array<uint8_t, 256> patternsWithByte(const std::vector<std::string>& patterns,
                                          std::size_t count, std::size_t offset, bool foldCase) {
    std::array<uint8_t, 256> table{};
    for (std::size_t i = 0; i < count; ++i) {
        const auto bit = static_cast<uint8_t>(1u << i);
        if (offset >= patterns[i].size()) {
            for (uint8_t& entry : table)
                entry |= bit;
            continue;
        }
        const auto byte = static_cast<uint8_t>(patterns[i][offset]);
        table[byte] |= bit;
        if (foldCase && IsAsciiLetter(byte)) table[byte & 0xDF] |= bit;
    }
    return table;
}

// The bytes of word(0) ... word(words - 1) that are not zero, counted in the bytes of a word
// (without the processor's count of bits, which not every processor has).
template <class Word> std::size_t nonZeroBytes(std::size_t words, Word word) {
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7F, halves = 0x00FF00FF00FF00FF;
    std::size_t count = 0;
    for (std::size_t w = 0; w < words;) {
        // Each byte of flags counts up to 255.
        const std::size_t end = std::min(words, w + 255);
        uint64_t flags = 0;
        for (; w < end; ++w) {
            const uint64_t x = word(w);
            flags += ((((x & low7) + low7) | x) & ~low7) >> 7;
        }
        const uint64_t pairs = (flags & halves) + ((flags >> 8) & halves);
        count += static_cast<std::size_t>((pairs * 0x0001000100010001) >> 48);
    }
    return count;
}

// The table's fingerprint of bytes offsets (fewer when the longest pattern is shorter) at the
// offsets in set (a bit each).
Fingerprint fingerprintAt(const std::vector<std::string>& patterns, std::size_t count,
                          bool foldCase, std::size_t bytes, unsigned set, std::size_t marked) {
    Fingerprint print;
    print.bytes = bytes;
    print.marked = marked;
    std::size_t j = 0;
    for (unsigned rest = set; rest != 0; rest &= rest - 1)
        print.offset[j++] = std::countr_zero(rest);
    // Offsets past the longest pattern: the first again.
    for (; j < bytes; ++j)
        print.offset[j] = print.offset[0];
    for (j = 0; j < bytes; ++j) {
        const auto table =
            patternsWithByte(patterns, count, static_cast<std::size_t>(print.offset[j]), foldCase);
        for (int b = 0; b < 256; ++b)
            for (int copy = 0; copy < 64; copy += 16) {
                print.low[j][copy + (b & 15)] |= table[b];
                print.high[j][copy + (b >> 4)] |= table[b];
            }
    }
    return print;
}

} // namespace

FingerprintChoice ChooseFingerprints(const std::vector<std::string>& patterns, bool foldCase,
                                     const uint8_t* sample, std::size_t length) {
    const std::size_t count = std::min(patterns.size(), Fingerprint::maxPatterns);
    std::size_t longest = 1;
    for (std::size_t i = 0; i < count; ++i)
        longest = std::max(longest, patterns[i].size());
    length = std::min(length, FingerprintChoice::sampleBytes);
    const std::size_t starts = sample != nullptr && length >= longest ? length - longest + 1 : 0;
    // possible[o]: at each start of the sample, the patterns whose byte at o holds there, 8
    // starts to a word (the last word padded with none).
    const std::size_t words = (starts + 7) / 8;
    std::vector<uint64_t> possible(longest * words + 2 * words);
    for (std::size_t o = 0; o < longest && starts != 0; ++o) {
        const auto table = patternsWithByte(patterns, count, o, foldCase);
        auto* out = reinterpret_cast<uint8_t*>(possible.data() + o * words);
        for (std::size_t s = 0; s < starts; ++s)
            out[s] = table[sample[s + o]];
    }
    const auto row = [&](std::size_t o) { return possible.data() + o * words; };
    uint64_t* pair = possible.data() + longest * words;
    uint64_t* triple = pair + words;
    // Every choice of 3 and of 4 offsets, the fewest marks first, then the lowest offsets; the
    // and of the first two and of the first three are shared by the choices that extend them.
    std::size_t bestMarks[2] = {std::numeric_limits<std::size_t>::max(),
                                std::numeric_limits<std::size_t>::max()};
    unsigned bestSet[2] = {(1u << std::min<std::size_t>(3, longest)) - 1,
                           (1u << std::min<std::size_t>(4, longest)) - 1};
    for (std::size_t a = 0; a < longest && starts != 0; ++a)
        for (std::size_t b = a + 1; b < longest; ++b) {
            for (std::size_t w = 0; w < words; ++w)
                pair[w] = row(a)[w] & row(b)[w];
            for (std::size_t c = b + 1; c < longest; ++c) {
                for (std::size_t w = 0; w < words; ++w)
                    triple[w] = pair[w] & row(c)[w];
                std::size_t marks = nonZeroBytes(words, [&](std::size_t w) { return triple[w]; });
                const unsigned set = (1u << a) | (1u << b) | (1u << c);
                if (marks < bestMarks[0]) {
                    bestMarks[0] = marks;
                    bestSet[0] = set;
                }
                for (std::size_t d = c + 1; d < longest; ++d) {
                    const uint64_t* last = row(d);
                    marks = nonZeroBytes(words, [&](std::size_t w) { return triple[w] & last[w]; });
                    if (marks < bestMarks[1]) {
                        bestMarks[1] = marks;
                        bestSet[1] = set | (1u << d);
                    }
                }
            }
        }
    // Tables too short for that many offsets mark what all their bytes mark.
    if (longest < 4) {
        const std::size_t marks = nonZeroBytes(words, [&](std::size_t w) {
            uint64_t holds = ~uint64_t(0);
            for (std::size_t o = 0; o < longest; ++o)
                holds &= row(o)[w];
            return holds;
        });
        for (std::size_t k = 0; k < 2; ++k)
            if (longest < 3 + k) bestMarks[k] = marks;
    }
    FingerprintChoice choice;
    for (std::size_t k = 0; k < 2; ++k)
        choice.print[k] = fingerprintAt(patterns, count, foldCase, 3 + k, bestSet[k],
                                        starts != 0 ? bestMarks[k] : 0);
    choice.sampled = starts;
    return choice;
}
