#include "ShortPatternSearch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "FingerprintProbes.h"
#include "MatchModes.h"
#include "VectorProbes.h"
#include "VectorWidth.h"

bool ShortPatternSearch::Fits(const PatternList& patterns) {
    return std::endian::native == std::endian::little && !patterns.empty() &&
           patterns.size() <= maxPatterns &&
           std::all_of(patterns.begin(), patterns.end(),
                       [](std::string_view p) { return !p.empty() && p.size() <= maxLength; });
}

namespace {
constexpr int64_t sweepLength = 8192;

// What a test costs on a sample of starts, in picoseconds, for the vectors of width bytes:
// measured per block of 64 starts on one core (bench/run-benchmarks.sh --absent-only and its
// random text), and about 15 ns a marked start (its comparisons, its note).
struct TestCosts {
    std::size_t sharedPattern, ownPattern, fingerprintByte;
};
constexpr TestCosts testCosts(int width) {
    // The probes' loads of their own at 64 bytes cross a cache line at most starts.
    return width >= 64   ? TestCosts{570, 1330, 1900}
           : width == 32 ? TestCosts{1050, 1980, 1900}
                         : TestCosts{2190, 3550, 4170};
}
constexpr std::size_t markCost = 15000;
// The fingerprint's 64-byte test with the byte permute: 4 operations a byte instead of 6.
constexpr std::size_t permutedFingerprintByte = 1300;

bool forcesFingerprint(ShortPatternSearch::Kernel kernel) {
    return kernel == ShortPatternSearch::Kernel::Fingerprint ||
           kernel == ShortPatternSearch::Kernel::FingerprintByShuffles;
}
std::size_t probesCost(const ProbeChoice& probes, std::size_t count, std::size_t starts,
                       int width) {
    const TestCosts costs = testCosts(width);
    return starts / 64 * count * (probes.shared ? costs.sharedPattern : costs.ownPattern) +
           probes.marked * markCost;
}
std::size_t fingerprintCost(const Fingerprint& print, std::size_t starts, int width,
                            bool permutes) {
    const std::size_t byte = permutes ? permutedFingerprintByte : testCosts(width).fingerprintByte;
    return starts / 64 * print.bytes * byte + print.marked * markCost;
}
} // namespace

ShortPatternSearch::ShortPatternSearch(const PatternList& patterns, bool foldCase)
    : FFilter(patterns, foldCase), FCount(patterns.size()),
      FPatterns(patterns.begin(), patterns.end()), FFoldCase(foldCase),
      FAhead(static_cast<std::size_t>(sweepLength)),
      FMarked(static_cast<std::size_t>(sweepLength + 8)) {
    for (std::size_t i = 0; i < FCount; ++i) {
        std::string_view pattern = patterns[i];
        std::memcpy(&FValue[i], pattern.data(), pattern.size());
        FMask[i] = pattern.size() == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * pattern.size())) - 1;
        for (std::size_t j = 0; foldCase && j < pattern.size(); ++j)
            if (IsAsciiLetter(static_cast<uint8_t>(pattern[j])))
                FFold[i] |= uint64_t(0x20) << (8 * j);
        FLongest = std::max(FLongest, static_cast<int64_t>(pattern.size()));
    }
    // Until the input is at hand, the probes the rarer bytes decide.
    FProbes = ChooseProbes(patterns, nullptr, 0);
    FWidth = std::min(ChosenVectorWidth(), FWidthLimit);
    FMayTestFingerprint = FWidth >= 16 && ProcessorHasByteShuffle() && FKernel != Kernel::Probes;
    FPermutes =
        FWidth >= 64 && ProcessorHasBytePermute() && FKernel != Kernel::FingerprintByShuffles;
    // Without a sample the fingerprint only where it is forced: which test marks fewer starts
    // only the input tells.
    FTestsFingerprint = FMayTestFingerprint && forcesFingerprint(FKernel);
    if (FTestsFingerprint)
        FFingerprint = ChooseFingerprints(FPatterns, foldCase, nullptr, 0).print[0];
    PickSweep();
}

void ShortPatternSearch::PickSweep() {
    // Folding case, each probe's input byte gets 0x20 or-ed in where its pattern byte is a letter.
    for (std::size_t i = 0; i < FCount; ++i) {
        FFirstFold[i] = static_cast<uint8_t>(FFold[i] >> (8 * FProbes.firstOffset));
        FLastFold[i] = static_cast<uint8_t>(FFold[i] >> (8 * FProbes.secondOffset[i]));
    }
    // One instance per pattern count, vector width and mode, chosen for this processor.
    const auto pick = [this]<int Width>() {
        const auto chosen = [this]<bool Fold>() {
            // A table per test: the probes (each pattern's second byte at its own offset or at
            // one for all) and the fingerprint of 3 or 4 bytes.
            constexpr auto sweepsFor = []<bool Shared, std::size_t Print>() {
                return []<std::size_t... I>(std::index_sequence<I...>) {
                    return std::array<SweepFunction, sizeof...(I)>{
                        &ShortPatternSearch::Sweep<I + 1, Width, Shared, Fold, Print>...};
                }
                (std::make_index_sequence<maxPatterns>());
            };
            static constexpr auto sweeps = sweepsFor.template operator()<false, 0>();
            static constexpr auto sharedSweeps = sweepsFor.template operator()<true, 0>();
            static constexpr auto threeSweeps = sweepsFor.template operator()<false, 3>();
            static constexpr auto fourSweeps = sweepsFor.template operator()<false, 4>();
            if (FTestsFingerprint)
                FSweep = FFingerprint.bytes == 4 ? fourSweeps[FCount - 1] : threeSweeps[FCount - 1];
            else
                FSweep = FProbes.shared ? sharedSweeps[FCount - 1] : sweeps[FCount - 1];
        };
        if (FFoldCase)
            chosen.template operator()<true>();
        else
            chosen.template operator()<false>();
    };
    switch (FWidth) {
    case 64:
        pick.template operator()<64>();
        break;
    case 32:
        pick.template operator()<32>();
        break;
    default:
        pick.template operator()<16>();
        break;
    }
}

void ShortPatternSearch::ChooseProbesFrom(const uint8_t* data, int64_t dataStart, int64_t dataEnd,
                                          int64_t from) {
    // A sample of a few KiB already tells which bytes the input's words share; a smaller one
    // waits for more input (or the input is too small for the probes to matter).
    constexpr int64_t sampleLength = 8192;
    constexpr int64_t leastSample = 2048;
    const int64_t length = std::min(sampleLength, dataEnd - from);
    if (length < leastSample) return;
    const uint8_t* sample = data + (from - dataStart);
    // Folding case the patterns are in lower case: so is the sample they are counted in.
    std::vector<uint8_t> folded;
    if (FFoldCase) {
        folded.assign(sample, sample + length);
        for (uint8_t& byte : folded)
            byte = FoldedByte(byte);
        sample = folded.data();
    }
    const auto sampled = static_cast<std::size_t>(length);
    FProbes = ChooseProbes(FPatterns, sample, sampled);
    const std::size_t probesStarts = sampled - static_cast<std::size_t>(FLongest) + 1;
    const std::size_t ofProbes = probesCost(FProbes, FCount, probesStarts, FWidth);
    // Where not even a fingerprint that marks nothing costs less than the probes (a few patterns
    // whose probes mark little), none is looked for.
    const Fingerprint unmarked;
    FTestsFingerprint = FMayTestFingerprint && forcesFingerprint(FKernel);
    if (FMayTestFingerprint &&
        (forcesFingerprint(FKernel) ||
         fingerprintCost(unmarked, probesStarts, FWidth, FPermutes) < ofProbes)) {
        // The test that costs least on the sample: the probes, or a fingerprint of 3 or 4 bytes.
        // Counted on fewer starts than the probes: their cost scaled to the same sample.
        const FingerprintChoice prints = ChooseFingerprints(FPatterns, FFoldCase, sample, sampled);
        const std::size_t threeCost =
            fingerprintCost(prints.print[0], prints.sampled, FWidth, FPermutes);
        const std::size_t fourCost =
            fingerprintCost(prints.print[1], prints.sampled, FWidth, FPermutes);
        FFingerprint = prints.print[fourCost < threeCost ? 1 : 0];
        FTestsFingerprint =
            forcesFingerprint(FKernel) ||
            std::min(threeCost, fourCost) * probesStarts < ofProbes * prints.sampled;
    }
    FProbesFromInput = true;
    FProbesChosenAt = from;
    PickSweep();
}

bool ShortPatternSearch::LimitVectorWidth(int bytes) {
    FWidthLimit = bytes;
    return ProcessorHasVectorWidth(bytes) && ChosenVectorWidth() >= bytes;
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
        if (!FProbesFromInput) ChooseProbesFrom(data, dataStart, dataEnd, from);
        (this->*FSweep)(data, dataStart, dataEnd, from);
        // The sample may not have been like the rest of the input (a header before the text):
        // where a sweep marks more than one start in 64 that holds no pattern, the probes are
        // chosen again from the bytes ahead, at most once every 4 MiB (a choice costs less
        // than the marks of a few such sweeps).
        constexpr int64_t chooseAgainAfter = int64_t(4) << 20;
        if (FSweepMarked > FAheadCount + static_cast<std::size_t>(sweepLength / 64) &&
            FAheadTo - FProbesChosenAt >= chooseAgainAfter)
            FProbesFromInput = false;
    }
    return FindNext(data, dataStart, dataEnd, limit, match);
}

namespace {

// Tests the start q against every pattern and notes the lowest-indexed one that holds. No
// branch on the outcome: which pattern, if any, holds at a marked start is as good as random
// on dense text, and a mispredicted branch would cost more than the stores.
template <std::size_t Count, bool Fold>
inline void testStart(const uint8_t* bytes, int64_t q, const uint64_t* value, const uint64_t* mask,
                      const uint64_t* fold, SearchMatch* ahead, std::size_t& found) {
    uint64_t word;
    std::memcpy(&word, bytes + q, sizeof word);
    // Bit i: pattern i holds. The lowest set bit is the winner; the bit past the patterns keeps
    // the count of trailing zeros defined (and the compiler from branching) when none holds.
    uint32_t holds = uint32_t(1) << Count;
    for (std::size_t i = 0; i < Count; ++i) {
        uint64_t at = word;
        if constexpr (Fold) at |= fold[i];
        holds |= static_cast<uint32_t>((at & mask[i]) == value[i]) << i;
    }
    ahead[found] = {q, static_cast<int32_t>(std::countr_zero(holds))};
    found += holds != (uint32_t(1) << Count) ? 1 : 0;
}

// What one sweep works with.
template <std::size_t Count> struct SweepState {
    const uint8_t* bytes; // indexed by absolute position
    int64_t to;
    uint64_t value[Count];
    uint64_t mask[Count];
    int32_t firstOffset;
    uint64_t fold[Count];
    const uint8_t* firstBytes;
    const uint8_t* lastBytes;
    const int32_t* lastOffset;
    const uint8_t* firstFolds;
    const uint8_t* lastFolds;
    const Fingerprint* print;
    bool permutes; // the fingerprint's 64-byte test with the byte permute
    SearchMatch* ahead;
    std::size_t found;
    // The marked starts, as offsets from the sweep's first start, before they are tested.
    uint32_t* marked;
    std::size_t markedCount;
    int64_t first;
    int64_t lowest; // the first byte of the data
};

// Where a sweep of Width-byte blocks from q may start instead so that its loads at the starts
// are aligned: up to Width - 1 starts earlier, as far as the data reaches back. Only a sweep of
// at least 64 starts does so: then no start lies in the stretch two sweeps look back over, and
// the vectors look at each start at most twice.
template <std::size_t Count, int Width>
inline int64_t alignedStart(const SweepState<Count>& state, int64_t q) {
    if (state.to - state.first < 64) return q;
    const auto lag = static_cast<int64_t>(reinterpret_cast<uintptr_t>(state.bytes + q) % Width);
    return q - lag >= state.lowest ? q - lag : q;
}

// Notes the starts marked in one block of starts from q (bit i: start q + i), those before
// state.to only. The usual count (up to 4 a block on dense text) takes one path whatever the
// count is: a branch on each mark, as good as random there, would mispredict at most blocks.
// The list holds room for 8 entries past the most a sweep can mark (one per start).
template <std::size_t Count>
inline __attribute__((always_inline)) void noteMarks(SweepState<Count>& state, int64_t q,
                                                     uint64_t marks) {
    const int64_t room = state.to - q;
    if (room < 64) marks &= (uint64_t(1) << room) - 1;
    const auto count = static_cast<std::size_t>(std::popcount(marks));
    uint32_t* out = state.marked + state.markedCount;
    const auto base = static_cast<uint32_t>(q - state.first);
    state.markedCount += count;
    // The top bit keeps the count of trailing zeros defined without a branch once the marks
    // run out; an entry past the count is never read, and bit 63 of a real mark still counts.
    constexpr uint64_t stop = uint64_t(1) << 63;
    for (int i = 0; i < 4; ++i) {
        out[i] = base + static_cast<uint32_t>(std::countr_zero(marks | stop));
        marks &= marks - 1;
    }
    if (count <= 4) return;
    for (out += 4; marks != 0; ++out) {
        *out = base + static_cast<uint32_t>(std::countr_zero(marks));
        marks &= marks - 1;
    }
}

// Tests every start noted so far, in order.
template <std::size_t Count, bool Fold> inline void testMarked(SweepState<Count>& state) {
    for (std::size_t j = 0; j < state.markedCount; ++j)
        testStart<Count, Fold>(state.bytes, state.first + state.marked[j], state.value, state.mask,
                               state.fold, state.ahead, state.found);
    state.markedCount = 0;
}

// Notes the marks of four blocks of Width starts from q. Most input between occurrences
// marks none of them, and one test, well predicted there, passes over all four.
template <std::size_t Count, int Width>
inline __attribute__((always_inline)) void noteFourBlocks(SweepState<Count>& state, int64_t q,
                                                          uint64_t m0, uint64_t m1, uint64_t m2,
                                                          uint64_t m3) {
    if ((m0 | m1 | m2 | m3) == 0) return;
    noteMarks<Count>(state, q, m0);
    noteMarks<Count>(state, q + Width, m1);
    noteMarks<Count>(state, q + 2 * Width, m2);
    noteMarks<Count>(state, q + 3 * Width, m3);
}

#if defined(__SSE2__)
// Blocks of Width starts from q, tested with the probes of that width, while they stay before
// vectorEnd; returns where they stopped. Inlined (flatten) into one function per width, built
// for the vectors of that width.
template <std::size_t Count, int Width, class Probes>
inline int64_t sweepWith(SweepState<Count>& sweep, int64_t q, int64_t vectorEnd,
                         const Probes& probes) {
    // A copy the compiler may keep in registers: the stores of the marks could alias the
    // caller's state as far as it knows.
    SweepState<Count> state = sweep;
    // An unaligned load costs more than the few starts before q tested again, which the
    // marks leave out.
    if (const int64_t aligned = alignedStart<Count, Width>(state, q);
        aligned < q && q < vectorEnd) {
        noteMarks<Count>(state, aligned,
                         probes.Marks(state.bytes + aligned) & (~uint64_t(0) << (q - aligned)));
        q = aligned + Width;
    }
    for (; q + 3 * Width < vectorEnd; q += 4 * Width) {
        const uint8_t* p = state.bytes + q;
        noteFourBlocks<Count, Width>(state, q, probes.Marks(p), probes.Marks(p + Width),
                                     probes.Marks(p + 2 * Width), probes.Marks(p + 3 * Width));
    }
    for (; q < vectorEnd; q += Width)
        noteMarks<Count>(state, q, probes.Marks(state.bytes + q));
    sweep.markedCount = state.markedCount;
    return q;
}

// The one loop, one function per instruction set (their target attributes differ).
template <int Width, std::size_t Count, bool Shared, bool Fold>
inline VectorProbes<Width, Count, Shared, Fold> probesOf(const SweepState<Count>& state) {
    return {state.firstOffset, state.firstBytes, state.lastBytes,
            state.lastOffset,  state.firstFolds, state.lastFolds};
}

template <std::size_t Count, bool Shared, bool Fold>
__attribute__((flatten)) int64_t sweepBlocks16(SweepState<Count>& sweep, int64_t q,
                                               int64_t vectorEnd) {
    return sweepWith<Count, 16>(sweep, q, vectorEnd, probesOf<16, Count, Shared, Fold>(sweep));
}
#endif

#if defined(BYTEREPLACE_FINGERPRINT_VECTORS)
template <std::size_t Count, std::size_t Bytes>
__attribute__((target("ssse3"), flatten)) int64_t sweepPrints16(SweepState<Count>& sweep, int64_t q,
                                                                int64_t vectorEnd) {
    return sweepWith<Count, 16>(sweep, q, vectorEnd, FingerprintProbes<16, Bytes>(*sweep.print));
}
#endif

#if defined(BYTEREPLACE_WIDE_VECTORS)
template <std::size_t Count, bool Shared, bool Fold, std::size_t Print>
__attribute__((target("avx2,bmi,bmi2,popcnt"), flatten)) int64_t
sweepBlocks32(SweepState<Count>& sweep, int64_t q, int64_t vectorEnd) {
    if constexpr (Print != 0)
        return sweepWith<Count, 32>(sweep, q, vectorEnd,
                                    FingerprintProbes<32, Print>(*sweep.print));
    else
        return sweepWith<Count, 32>(sweep, q, vectorEnd, probesOf<32, Count, Shared, Fold>(sweep));
}

template <std::size_t Count, bool Shared, bool Fold, std::size_t Print>
__attribute__((target("avx512f,avx512bw,bmi,bmi2,popcnt"), flatten)) int64_t
sweepBlocks64(SweepState<Count>& sweep, int64_t q, int64_t vectorEnd) {
    if constexpr (Print != 0)
        return sweepWith<Count, 64>(sweep, q, vectorEnd,
                                    FingerprintProbes<64, Print>(*sweep.print));
    else
        return sweepWith<Count, 64>(sweep, q, vectorEnd, probesOf<64, Count, Shared, Fold>(sweep));
}

template <std::size_t Count, std::size_t Bytes>
__attribute__((target("avx512f,avx512bw,avx512vbmi,bmi,bmi2,popcnt"), flatten)) int64_t
sweepPermutes64(SweepState<Count>& sweep, int64_t q, int64_t vectorEnd) {
    return sweepWith<Count, 64>(sweep, q, vectorEnd, FingerprintPermutes<Bytes>(*sweep.print));
}
#endif

} // namespace

template <std::size_t Count, int Width, bool Shared, bool Fold, std::size_t Print>
void ShortPatternSearch::Sweep(const uint8_t* data, int64_t dataStart, int64_t dataEnd,
                               int64_t from) {
    SweepState<Count> state;
    state.bytes = data - dataStart;
    // Only starts where every pattern lies within the data.
    state.to = std::min(from + sweepLength, dataEnd - FLongest + 1);
    for (std::size_t i = 0; i < Count; ++i) {
        state.value[i] = FValue[i];
        state.mask[i] = FMask[i];
        if constexpr (Fold) state.fold[i] = FFold[i];
    }
    state.firstBytes = FProbes.firstByte;
    state.firstOffset = FProbes.firstOffset;
    state.lastBytes = FProbes.secondByte;
    state.lastOffset = FProbes.secondOffset;
    state.firstFolds = Fold ? FFirstFold : nullptr;
    state.lastFolds = Fold ? FLastFold : nullptr;
    state.print = &FFingerprint;
    state.permutes = FPermutes;
    state.ahead = FAhead.data();
    state.found = 0;
    state.marked = FMarked.data();
    state.markedCount = 0;
    state.first = from;
    state.lowest = dataStart;
    int64_t q = from;
#if defined(BYTEREPLACE_WIDE_VECTORS)
    // A block of n starts loads up to n - 1 + 7 bytes past its first start.
    if constexpr (Width >= 64 && Print != 0)
        if (state.permutes)
            q = sweepPermutes64<Count, Print>(state, q, std::min(state.to, dataEnd - 70));
    if constexpr (Width >= 64)
        q = sweepBlocks64<Count, Shared, Fold, Print>(state, q, std::min(state.to, dataEnd - 70));
    if constexpr (Width >= 32)
        q = sweepBlocks32<Count, Shared, Fold, Print>(state, q, std::min(state.to, dataEnd - 38));
#endif
#if defined(BYTEREPLACE_FINGERPRINT_VECTORS)
    if constexpr (Print != 0)
        q = sweepPrints16<Count, Print>(state, q, std::min(state.to, dataEnd - 22));
#endif
#if defined(__SSE2__)
    if constexpr (Print == 0)
        q = sweepBlocks16<Count, Shared, Fold>(state, q, std::min(state.to, dataEnd - 22));
#endif
    FSweepMarked = state.markedCount;
    testMarked<Count, Fold>(state);
    // Near the end of the data, or without vectors: one start at a time.
    for (; q < state.to; ++q) {
        q = FFilter.Next(data, dataStart, dataEnd, q, state.to);
        if (q < state.to)
            testStart<Count, Fold>(state.bytes, q, state.value, state.mask, state.fold, state.ahead,
                                   state.found);
    }
    FAheadCount = state.found;
    FNext = 0;
    FAheadTo = state.to;
}
