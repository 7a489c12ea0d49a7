// Skips the stretches of input where no pattern can start. For up to 8 patterns a vector test
// on two bytes of each (its first and its last), 16 start positions at a time; for more, a
// table of the bytes patterns start with. Folding case, the patterns' letters are lower case and
// an input letter counts in either case.
#pragma once

#include "PatternList.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class StartFilter {
  public:
    explicit StartFilter(const PatternList& patterns, bool foldCase = false);

    // First position in [from, limit) where some pattern may start, or limit. data holds the
    // input's bytes [dataStart, dataEnd), readable 8 bytes further, and every pattern that may
    // start before limit lies within it.
    int64_t Next(const uint8_t* data, int64_t dataStart, int64_t dataEnd, int64_t from,
                 int64_t limit) const;
    // Whether the two-byte probes are in use (at most 8 patterns).
    bool Probing() const { return FProbeCount != 0; }

  private:
    static constexpr std::size_t maxProbes = 8;
    template <std::size_t Probes, bool Fold>
    int64_t NextWithProbes(const uint8_t* data, int64_t dataStart, int64_t dataEnd, int64_t from,
                           int64_t limit) const;

    // Pattern i may start where its first byte is FFirstByte[i] and the byte FSecondOffset[i]
    // further (its last) is FSecondByte[i].
    std::size_t FProbeCount = 0;
    uint8_t FFirstByte[maxProbes] = {};
    uint8_t FSecondByte[maxProbes] = {};
    int32_t FSecondOffset[maxProbes] = {};
    int32_t FMaxSecondOffset = 0;
    // Or-ed into the input bytes before they are compared with the probes' (0x20 at a letter).
    uint8_t FFirstFold[maxProbes] = {};
    uint8_t FSecondFold[maxProbes] = {};
    bool FFoldCase = false;
    bool FStartByte[256];
};
