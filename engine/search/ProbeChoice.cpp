#include "ProbeChoice.h"

#include "VectorProbes.h"
#include "VectorWidth.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

namespace {

// How common each byte is in typical files, higher for more common (a rough order, enough to
// part ties: text in Latin letters, UTF-8, and the zeros of binary files).
constexpr std::array<uint8_t, 256> byteCommonness = [] {
    std::array<uint8_t, 256> rank{};
    for (int b = 0; b < 256; ++b)
        rank[b] = b >= 0x80 ? 40 : 20; // the bytes of UTF-8 sequences above the other ones
    rank[0] = 160;
    rank[0xFF] = 90;
    rank['\t'] = 150;
    rank['\n'] = 220;
    rank['\r'] = 140;
    rank[' '] = 255;
    const char* punctuation = ".,-'\"()/:;=_!?*#<>[]{}&%$@+|\\~^`";
    for (int i = 0; punctuation[i] != 0; ++i)
        rank[static_cast<uint8_t>(punctuation[i])] = static_cast<uint8_t>(200 - 3 * i);
    for (int d = '0'; d <= '9'; ++d)
        rank[d] = static_cast<uint8_t>(170 - (d - '0'));
    // Letters from the most used to the least, in the languages written with them.
    const char* letters = "etaoinsrhldcumfpgwybvkxjqz";
    for (int i = 0; letters[i] != 0; ++i) {
        rank[static_cast<uint8_t>(letters[i])] = static_cast<uint8_t>(250 - 3 * i);
        rank[static_cast<uint8_t>(letters[i] - 'a' + 'A')] = static_cast<uint8_t>(150 - 3 * i);
    }
    return rank;
}();

// Bit k: whether the byte at p + k is value, for 64 bytes.
uint64_t equalBits(const uint8_t* p, uint8_t value) {
    uint64_t bits = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(value));
    for (int i = 0; i < 4; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        bits |= uint64_t(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted))))
                << (16 * i);
    }
#else
    for (int k = 0; k < 64; ++k)
        bits |= uint64_t(p[k] == value) << k;
#endif
    return bits;
}

// The starts where both bits are set, over words words.
inline __attribute__((always_inline)) std::size_t
countBoth(const uint64_t* first, const uint64_t* second, std::size_t words) {
    std::size_t both = 0;
    for (std::size_t w = 0; w < words; ++w)
        both += static_cast<std::size_t>(std::popcount(first[w] & second[w]));
    return both;
}

std::size_t bothHeld(const uint64_t* first, const uint64_t* second, std::size_t words) {
    return countBoth(first, second, words);
}

// The same with the processor's own count of bits, which every processor with 256-bit vectors
// has (without it, a dozen shifts and masks a word).
#if defined(BYTEREPLACE_WIDE_VECTORS)
__attribute__((target("popcnt")))
#endif
std::size_t
bothHeldPopcnt(const uint64_t* first, const uint64_t* second, std::size_t words) {
    return countBoth(first, second, words);
}

// A pair's cost: the starts it marks first, then how common its bytes are, then nearness.
struct Cost {
    std::size_t marked = 0;
    int commonness = 0;
    int nearness = 0;
    bool operator<(const Cost& other) const {
        if (marked != other.marked) return marked < other.marked;
        if (commonness != other.commonness) return commonness < other.commonness;
        return nearness < other.nearness;
    }
};

} // namespace

ProbeChoice ChooseProbes(const PatternList& patterns, const uint8_t* sample, std::size_t length) {
    ProbeChoice choice;
    const std::size_t count = std::min(patterns.size(), ProbeChoice::maxPatterns);
    constexpr std::size_t maxLength = 8;
    std::size_t longest = 1, shortest = maxLength;
    for (std::size_t i = 0; i < count; ++i) {
        longest = std::max(longest, patterns[i].size());
        shortest = std::min(shortest, patterns[i].size());
    }
    const std::size_t starts = sample != nullptr && length >= longest ? length - longest + 1 : 0;
    // held[i][j]: the starts of the sample where pattern i's byte j is, a bit each (the sample
    // copied with room behind it, so that every word is read whole).
    const std::size_t words = (starts + 63) / 64;
    std::vector<uint8_t> padded(words * 64 + maxLength);
    if (starts != 0) std::copy(sample, sample + length, padded.begin());
    std::vector<uint64_t> held(count * maxLength * words);
    const auto bitsOf = [&](std::size_t i, std::size_t j) {
        return held.data() + (i * maxLength + j) * words;
    };
    const uint64_t lastWord = starts % 64 == 0 ? ~uint64_t(0) : (uint64_t(1) << (starts % 64)) - 1;
    for (std::size_t i = 0; i < count && words != 0; ++i)
        for (std::size_t j = 0; j < patterns[i].size(); ++j) {
            uint64_t* bits = bitsOf(i, j);
            for (std::size_t w = 0; w < words; ++w)
                bits[w] =
                    equalBits(padded.data() + 64 * w + j, static_cast<uint8_t>(patterns[i][j]));
            bits[words - 1] &= lastWord;
        }
    // marked[i][a][b]: the starts where pattern i's bytes at a and b both hold (b = a only for a
    // pattern of one byte).
    const bool withPopcnt = ChosenVectorWidth() >= 32;
    std::size_t marked[ProbeChoice::maxPatterns][maxLength][maxLength] = {};
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t n = patterns[i].size();
        for (std::size_t a = 0; a < n; ++a)
            for (std::size_t b = n == 1 ? 0 : a + 1; b < n; ++b) {
                const std::size_t both = withPopcnt
                                             ? bothHeldPopcnt(bitsOf(i, a), bitsOf(i, b), words)
                                             : bothHeld(bitsOf(i, a), bitsOf(i, b), words);
                marked[i][a][b] = marked[i][b][a] = both;
            }
    }
    const auto costOf = [&](std::size_t i, std::size_t a, std::size_t b) {
        const auto* p = reinterpret_cast<const uint8_t*>(patterns[i].data());
        return Cost{marked[i][a][b], byteCommonness[p[a]] + byteCommonness[p[b]],
                    -static_cast<int>(a < b ? b - a : a - b)};
    };
    const auto add = [](Cost& total, const Cost& one) {
        total.marked += one.marked;
        total.commonness += one.commonness;
        total.nearness += one.nearness;
    };
    // The first byte at one offset for all, each pattern its best second byte beside it.
    Cost ownBest{std::numeric_limits<std::size_t>::max(), 0, 0};
    for (std::size_t a = 0; a < shortest; ++a) {
        Cost total;
        std::size_t seconds[ProbeChoice::maxPatterns] = {};
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t n = patterns[i].size();
            std::size_t best = n == 1 ? 0 : (a == 0 ? 1 : 0);
            for (std::size_t b = 0; b < n; ++b)
                if (b != a && costOf(i, a, b) < costOf(i, a, best)) best = b;
            seconds[i] = best;
            add(total, costOf(i, a, best));
        }
        if (total < ownBest) {
            ownBest = total;
            choice.firstOffset = static_cast<int32_t>(a);
            for (std::size_t i = 0; i < count; ++i)
                choice.secondOffset[i] = static_cast<int32_t>(seconds[i]);
        }
    }
    // Both bytes at one offset each for all, when every pattern has two bytes: a load less per
    // pattern for each block of starts, worth a few more marked starts (a marked start costs
    // about as much as 16 loads).
    if (count > 1 && shortest >= 2) {
        Cost sharedBest{std::numeric_limits<std::size_t>::max(), 0, 0};
        std::size_t bestA = 0, bestB = 1;
        for (std::size_t a = 0; a < shortest; ++a)
            for (std::size_t b = a + 1; b < shortest; ++b) {
                Cost total;
                for (std::size_t i = 0; i < count; ++i)
                    add(total, costOf(i, a, b));
                if (total < sharedBest) {
                    sharedBest = total;
                    bestA = a;
                    bestB = b;
                }
            }
        const std::size_t savedLoads = (count - 1) * (starts / 64);
        if (sharedBest.marked <= ownBest.marked + savedLoads / 16) {
            choice.shared = true;
            choice.marked = sharedBest.marked;
            choice.firstOffset = static_cast<int32_t>(bestA);
            for (std::size_t i = 0; i < count; ++i)
                choice.secondOffset[i] = static_cast<int32_t>(bestB);
        }
    }
    if (!choice.shared) choice.marked = starts != 0 ? ownBest.marked : 0;
    for (std::size_t i = 0; i < count; ++i) {
        choice.firstByte[i] = static_cast<uint8_t>(patterns[i][choice.firstOffset]);
        choice.secondByte[i] = static_cast<uint8_t>(patterns[i][choice.secondOffset[i]]);
    }
    return choice;
}
