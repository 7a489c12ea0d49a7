// The engine against the reference model on random cases: tiny alphabets (0x00 and 0xFF
// among them) so that occurrences, near misses, prefixes and overlaps are everywhere;
// sizes around one and two windows; trace, abort and trace flips at chosen dispatches; and
// absent displays. Each case has its own seed, printed with the case on a mismatch.
#include "EngineRuns.h"
#include "ShortPatternSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Random = std::mt19937_64;

int64_t between(Random& random, int64_t low, int64_t high) {
    return std::uniform_int_distribution<int64_t>(low, high)(random);
}

bool chance(Random& random, double p) {
    return std::bernoulli_distribution(p)(random);
}

std::string alphabetFor(Random& random) {
    const std::string pool = std::string("\x00\xff", 2) + "ab";
    std::string alphabet = pool;
    std::shuffle(alphabet.begin(), alphabet.end(), random);
    alphabet.resize(static_cast<std::size_t>(between(random, 2, 4)));
    return alphabet;
}

std::string wordFrom(Random& random, const std::string& alphabet, int64_t length) {
    std::string word;
    for (int64_t i = 0; i < length; ++i)
        word.push_back(
            alphabet[static_cast<std::size_t>(between(random, 0, int64_t(alphabet.size()) - 1))]);
    return word;
}

std::vector<std::string> patternsFor(Random& random, const std::string& alphabet, bool many) {
    const int64_t count = many ? between(random, 12, 20) : between(random, 1, 5);
    std::vector<std::string> patterns;
    for (int64_t i = 0; i < count; ++i) {
        const double kind = std::uniform_real_distribution<double>(0, 1)(random);
        if (!patterns.empty() && kind < 0.15) {
            patterns.push_back(patterns[static_cast<std::size_t>(between(random, 0, i - 1))]);
        } else if (!patterns.empty() && kind < 0.4) {
            // A prefix or an extension of an earlier pattern, on either side of it in order.
            std::string base = patterns[static_cast<std::size_t>(between(random, 0, i - 1))];
            if (base.size() > 1 && chance(random, 0.5))
                base.resize(static_cast<std::size_t>(between(random, 1, int64_t(base.size()) - 1)));
            else if (base.size() < 5)
                base += wordFrom(random, alphabet, between(random, 1, 5 - int64_t(base.size())));
            patterns.push_back(base);
        } else if (kind < 0.5) {
            // Self-overlapping: a run of one byte, maybe closed by another.
            const char c = alphabet[0];
            std::string p(static_cast<std::size_t>(between(random, 1, 4)), c);
            if (chance(random, 0.5)) p.push_back(alphabet[1]);
            patterns.push_back(p);
        } else {
            patterns.push_back(wordFrom(random, alphabet, between(random, 1, 5)));
        }
    }
    if (chance(random, 0.3)) std::shuffle(patterns.begin(), patterns.end(), random);
    return patterns;
}

std::string replacementFor(Random& random, const std::string& pattern) {
    const double kind = std::uniform_real_distribution<double>(0, 1)(random);
    if (kind < 0.2) return "";
    if (kind < 0.35) return pattern + pattern; // holds its own pattern
    return wordFrom(random, std::string("\x00\xffRXYZ", 6), between(random, 1, 6));
}

// Many patterns make the reference model slow (it scans the window once per pattern), so
// those cases stay within about one window.
int64_t sizeFor(Random& random, bool manyPatterns) {
    switch (between(random, 0, manyPatterns ? 2 : 5)) {
    case 0:
        return between(random, 0, 300);
    case 1:
    case 2:
        return between(random, 32760, 32780);
    case 3:
        return between(random, 65530, 65550);
    case 4:
        return between(random, 98000, 102000);
    default:
        return between(random, 32780, 65530);
    }
}

// Dense over the alphabet, or the alphabet in bursts within a filler byte no pattern holds,
// so that large inputs also see long stretches without an occurrence. Occurrences of the
// patterns are planted around the first window edges.
std::string inputFor(Random& random, int64_t size, const std::string& alphabet,
                     const std::vector<std::string>& patterns) {
    const double density =
        size > 66000 ? (chance(random, 0.5) ? 0.05 : 0.002) : (chance(random, 0.6) ? 1.0 : 0.01);
    std::string input;
    input.reserve(static_cast<std::size_t>(size));
    while (int64_t(input.size()) < size) {
        if (chance(random, density))
            input += wordFrom(random, alphabet, between(random, 1, 40));
        else
            input.append(static_cast<std::size_t>(between(random, 1, 200)), 'z');
    }
    input.resize(static_cast<std::size_t>(size));
    for (int64_t edge : {int64_t(32768), int64_t(32761), int64_t(65536), int64_t(65522)}) {
        const std::string& p =
            patterns[static_cast<std::size_t>(between(random, 0, int64_t(patterns.size()) - 1))];
        const int64_t at = edge + between(random, -6, 2);
        if (at >= 0 && at + int64_t(p.size()) <= size)
            input.replace(static_cast<std::size_t>(at), p.size(), p);
    }
    return input;
}

RunCase caseFor(uint64_t seed) {
    Random random(seed);
    RunCase run;
    const std::string alphabet = alphabetFor(random);
    // Mostly a few patterns; now and then more than the per-pattern matchers handle.
    const bool many = chance(random, 0.1);
    run.patterns = patternsFor(random, alphabet, many);
    for (const auto& p : run.patterns)
        run.replacements.push_back(replacementFor(random, p));
    run.input = inputFor(random, sizeFor(random, many), alphabet, run.patterns);
    run.withProgress = !chance(random, 0.15);
    run.withLog = !chance(random, 0.15);
    run.withApplication = !chance(random, 0.1);
    run.traceAtStart = chance(random, 0.3);
    run.abortAtStart = chance(random, 0.03);
    if (run.withApplication) {
        // Dispatch numbers are drawn from the run's real count, so the last pass's dispatch
        // and the completion dispatch come up too. The count does not depend on the
        // displays, so a quick run without them tells it.
        RunCase quiet = run;
        quiet.withLog = quiet.withProgress = false;
        const int dispatches = RunReference(quiet).dispatches;
        if (dispatches > 0 && chance(random, 0.35))
            run.abortAtDispatch = int(between(random, 1, dispatches));
        if (dispatches > 0 && chance(random, 0.35)) {
            for (int64_t flips = between(random, 1, 3); flips > 0; --flips)
                run.traceToggles.push_back(int(between(random, 1, dispatches)));
        }
    }
    return run;
}

// Two cases in three with the short-pattern search's vectors testing the fingerprint, whatever
// the table (in one of them with byte shuffles alone, as processors without the permute do).
void compareOn(uint64_t firstSeed, int cases) {
    for (int i = 0; i < cases; ++i) {
        const uint64_t seed = firstSeed + uint64_t(i);
        const RunCase run = caseFor(seed);
        const ShortPatternSearch::Kernel kernels[] = {
            ShortPatternSearch::Kernel::Chosen, ShortPatternSearch::Kernel::Fingerprint,
            ShortPatternSearch::Kernel::FingerprintByShuffles};
        ShortPatternSearch::UseKernel(kernels[seed % 3]);
        const RunObservation engine = RunEngine(run);
        ShortPatternSearch::UseKernel(ShortPatternSearch::Kernel::Chosen);
        const std::string difference = FirstDifference(engine, RunReference(run));
        ASSERT_EQ(difference, "") << "seed " << seed << " (kernel " << seed % 3
                                  << "): " << Describe(run);
    }
}

// Split in groups so that a failure in one leaves the others reporting.
TEST(EngineDifferential, RandomCasesGroup1) {
    compareOn(1000, 120);
}
TEST(EngineDifferential, RandomCasesGroup2) {
    compareOn(2000, 120);
}
TEST(EngineDifferential, RandomCasesGroup3) {
    compareOn(3000, 120);
}

// One long run with many occurrences across many windows and flips of both flags.
TEST(EngineDifferential, DenseHundredKilobytesWithTraceFlips) {
    Random random(77);
    RunCase run;
    run.patterns = {"ab", "a", std::string("\x00\xff", 2), "bbb"};
    run.replacements = {"", "A", "Z", "bb"};
    run.input = wordFrom(random, std::string("ab\x00\xff", 4), 100'000);
    run.traceToggles = {3, 40, 41, 5000};
    const RunObservation reference = RunReference(run);
    EXPECT_EQ(FirstDifference(RunEngine(run), reference), "") << Describe(run);
    run.abortAtDispatch = reference.dispatches / 2;
    EXPECT_EQ(FirstDifference(RunEngine(run), RunReference(run)), "") << Describe(run);
}

} // namespace
