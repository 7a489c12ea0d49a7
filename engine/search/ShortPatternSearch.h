// The search for small tables of short patterns (at most 8, each at most 8 bytes): a vector
// test on two bytes of every pattern (ProbeChoice.h picks which, from a sample of the input
// where there is one) marks, 16 starts at a time (32 or 64 where the processor has 256- or
// 512-bit vectors), where one may start; the marked starts of a sweep are listed, then each is
// compared with every pattern, one masked 8-byte comparison each, and the lowest-indexed
// pattern that holds at the first such start is the leftmost-first occurrence. At most 8
// comparisons per start, and no branch on their outcome; the choice of the probes looks at
// most 28 pairs of bytes of each pattern at each start of one sample of 8 KiB, once, and again
// at most once every 4 MiB where a sweep marks many starts that hold no pattern.
// The vector test is VectorProbes.h's; VectorWidth.h chooses its width. Folding case, the
// patterns' letters are lower case, and both the probes and the comparisons first or 0x20 into
// the input bytes that face a letter: one more operation each.
// Where the processor has a byte shuffle (SSSE3), the vectors may test a fingerprint of 3 or 4
// bytes of every pattern instead (Fingerprint.h, FingerprintProbes.h): as strict as comparing
// those bytes, at a cost that does not grow with the patterns. Which of the two tests, the
// sample decides with the probes: the one whose operations and marked starts cost least there
// (the probes without a look where even a fingerprint that marks nothing would cost more). The
// starts it marks are compared as above, so the bounds are the same; choosing its offsets looks
// at each start of a sample of 4 KiB at most 8 + 28 + 56 + 70 times, all but the first 8 of
// them 8 starts in one operation (about 60 us for 8 patterns of 8 bytes,
// bench/probe_choice_cost.cpp), as often as the probes are chosen.
#pragma once

#include "Fingerprint.h"
#include "PatternList.h"
#include "ProbeChoice.h"
#include "SearchMethod.h"
#include "StartFilter.h"

#include <cstddef>
#include <string>
#include <vector>

class ShortPatternSearch final : public SearchMethod {
  public:
    static constexpr std::size_t maxPatterns = 8;
    static constexpr std::size_t maxLength = 8;
    static bool Fits(const PatternList& patterns);

    explicit ShortPatternSearch(const PatternList& patterns, bool foldCase = false);
    // Which test the vectors make: the one that suits the table (Chosen), or, so that tests reach
    // each on any table, the two-byte probes or the fingerprint (where the processor has the
    // shuffle; otherwise the probes), the latter also with byte shuffles alone where the
    // processor has the byte permute too. For the searches made from now on.
    enum class Kernel { Chosen, Probes, Fingerprint, FingerprintByShuffles };
    static void UseKernel(Kernel kernel) { FKernel = kernel; }
    // Whether the vectors test the fingerprint.
    bool TestsFingerprint() const { return FTestsFingerprint; }
    // Searches made from now on use vectors of at most this many bytes (16, 32 or 64), so
    // tests reach the narrower ones on any processor. Whether they now use exactly that width:
    // false when the processor lacks it, or a narrower one is forced (VectorWidth.h).
    static bool LimitVectorWidth(int bytes);
    // The width of the vectors this search sweeps with (0: none).
    int VectorWidth() const { return FWidth; }
    // The bytes the vectors test now.
    const ProbeChoice& Probes() const { return FProbes; }
    void Restart(int64_t position) override { FCursor = position; }
    bool Find(const uint8_t* data, int64_t dataStart, int64_t dataEnd, int64_t limit,
              SearchMatch& match) override {
        return FindNext(data, dataStart, dataEnd, limit, match);
    }
    // Find without the virtual call, for PatternSearch to inline: mostly the next occurrence
    // is already known, and this takes it without a call.
    bool FindNext(const uint8_t* data, int64_t dataStart, int64_t dataEnd, int64_t limit,
                  SearchMatch& match) {
        const int64_t cursor = FCursor;
        const SearchMatch* next = FAhead.data() + FNext;
        const SearchMatch* end = FAhead.data() + FAheadCount;
        while (next < end && next->start < cursor)
            ++next;
        FNext = static_cast<std::size_t>(next - FAhead.data());
        if (next == end) return FindBeyond(data, dataStart, dataEnd, limit, match);
        if (next->start >= limit) {
            FCursor = limit;
            return false;
        }
        match = *next;
        FCursor = next->start;
        return true;
    }
    std::size_t MemoryBytes() const {
        return sizeof *this + FAhead.size() * sizeof FAhead[0] + FMarked.size() * sizeof FMarked[0];
    }

  private:
    // FindNext once the occurrences found ahead are used up: sweeps on.
    bool FindBeyond(const uint8_t* data, int64_t dataStart, int64_t dataEnd, int64_t limit,
                    SearchMatch& match);
    // Finds every occurrence that starts in [from, from + sweepLength), as far as the data
    // holds every pattern whole, into FAhead. One instance per pattern count, so every loop
    // over the patterns is unrolled.
    // Width: the bytes of the widest vectors used, as the processor has them (chosen at run
    // time); 16-byte vectors finish what wider ones leave.
    // Shared: every pattern's second probe lies at the same distance. Fold: letters in either
    // case.
    // Print: the bytes of the fingerprint tested (3 or 4; Shared then false), 0 for the probes.
    template <std::size_t Count, int Width, bool Shared, bool Fold, std::size_t Print>
    void Sweep(const uint8_t* data, int64_t dataStart, int64_t dataEnd, int64_t from);
    using SweepFunction = void (ShortPatternSearch::*)(const uint8_t*, int64_t, int64_t, int64_t);
    // The sweep for the probes in FProbes, at the width in FWidth.
    void PickSweep();
    // Once enough of the input is at hand: the probes that mark the fewest starts there.
    void ChooseProbesFrom(const uint8_t* data, int64_t dataStart, int64_t dataEnd, int64_t from);

    static inline int FWidthLimit = 64;
    static inline Kernel FKernel = Kernel::Chosen;
    bool FMayTestFingerprint = false;
    bool FTestsFingerprint = false;
    // The fingerprint's 64-byte test with the byte permute.
    bool FPermutes = false;
    Fingerprint FFingerprint;
    SweepFunction FSweep = nullptr;
    int FWidth = 0;
    StartFilter FFilter;
    std::size_t FCount = 0;
    int64_t FLongest = 0;
    // A start holds pattern i when the 8 bytes there, masked with FMask[i], equal FValue[i].
    uint64_t FValue[maxPatterns] = {};
    uint64_t FMask[maxPatterns] = {};
    std::vector<std::string> FPatterns;
    // The two bytes of each pattern the vectors test, whether they come from the input, and
    // where its sample started.
    ProbeChoice FProbes;
    bool FProbesFromInput = false;
    int64_t FProbesChosenAt = 0;
    // The starts the last sweep marked.
    std::size_t FSweepMarked = 0;
    bool FFoldCase = false;
    // Folding case: 0x20 at each byte of pattern i that is a letter, or-ed into the input first;
    // the same for the bytes its probes test.
    uint64_t FFold[maxPatterns] = {};
    uint8_t FFirstFold[maxPatterns] = {};
    uint8_t FLastFold[maxPatterns] = {};
    int64_t FCursor = 0;
    // The occurrences found ahead, in start order: every start in [.., FAheadTo) at which a
    // pattern occurs, with the lowest-indexed one there; those before FCursor no longer count.
    // Sweeping ahead of the engine's passes costs no more (no start is swept twice) and
    // spares each pass the set-up of a search.
    std::vector<SearchMatch> FAhead;
    // The starts the vectors marked in one sweep, before they are tested.
    std::vector<uint32_t> FMarked;
    std::size_t FAheadCount = 0;
    std::size_t FNext = 0;
    int64_t FAheadTo = 0;
};
