// Which two bytes of each short pattern the vector probes test. A start is marked where both
// hold, and every marked start costs a comparison, so the pair should rarely hold where the
// pattern does not: among the pattern's pairs of bytes, the one that holds at the fewest
// starts of a sample of the input (no table of byte frequencies knows that a text's words
// share their first and last bytes), ties going to the bytes rarer in typical text and then
// to the pair further apart. Without a sample, the rarer bytes alone decide.
#pragma once

#include "PatternList.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ProbeChoice {
    static constexpr std::size_t maxPatterns = 8;
    // Pattern i may start at q where the byte firstOffset past q is firstByte[i] and the byte
    // secondOffset[i] past q is secondByte[i] (both offsets lie within the pattern). The first
    // offset is the same for all: one load for every pattern.
    int32_t firstOffset = 0;
    uint8_t firstByte[maxPatterns] = {};
    uint8_t secondByte[maxPatterns] = {};
    int32_t secondOffset[maxPatterns] = {};
    // Every pattern's second byte at the same offset too: one load for it as well.
    bool shared = false;
    // The starts of the sample where the chosen bytes hold, summed over the patterns.
    std::size_t marked = 0;
};

// The probes for at most 8 patterns of 1 to 8 bytes. sample: bytes of the input (length
// bytes, none needed); the starts tested are those where the longest pattern lies within it.
ProbeChoice ChooseProbes(const PatternList& patterns, const uint8_t* sample, std::size_t length);
