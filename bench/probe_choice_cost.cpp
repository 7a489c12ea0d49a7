// probe-choice-cost: the fixed cost of the short-pattern search's choice of its probes, on the
// worst table it takes (8 patterns of 8 bytes: 28 pairs of bytes each) over the largest sample
// (8 KiB) and over the smallest it samples (2 KiB), and of the choice of its fingerprint's
// offsets (every 3 and 4 of the 8, over the first 4 KiB), beside building that search and
// finding every occurrence in the same bytes.
//
//   probe-choice-cost [RUNS]
//
// Prints, for each size, the microseconds of one choice of each and of the build and search, the
// best of RUNS (default 2000).
#include "Fingerprint.h"
#include "PatternSearch.h"
#include "ProbeChoice.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

template <class Work> double microsecondsOf(const Work& work, int runs) {
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        work();
        best =
            std::min(best, std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    std::mt19937 random(28);
    // Text of two letters, and patterns of them: every pair of bytes holds at many starts, so
    // every count runs over the whole sample.
    std::vector<std::string> patterns;
    for (int i = 0; i < 8; ++i) {
        std::string pattern(8, 'a');
        for (auto& c : pattern)
            c = "ab"[random() % 2];
        patterns.push_back(pattern);
    }
    for (const std::size_t size : {std::size_t(8192), std::size_t(2048)}) {
        std::vector<uint8_t> data(size + 64);
        for (auto& b : data)
            b = static_cast<uint8_t>("ab"[random() % 2]);
        unsigned sink = 0;
        const double choice = microsecondsOf(
            [&] { sink += ChooseProbes(patterns, data.data(), size).secondByte[0]; }, runs);
        const double print = microsecondsOf(
            [&] {
                sink += ChooseFingerprints(patterns, false, data.data(), size).print[1].low[0][1];
            },
            runs);
        const double whole = microsecondsOf(
            [&] {
                PatternSearch search(patterns, PatternSearch::Method::ShortPatterns);
                PatternSearch::Match match;
                const auto end = static_cast<int64_t>(size);
                while (search.Find(data.data(), 0, end, end - 8, match)) {
                    ++sink;
                    search.Restart(match.start + 1);
                }
            },
            runs);
        std::printf("%zu bytes: choice %.1f us, fingerprint %.1f us, build and search %.1f us "
                    "(%u)\n",
                    size, choice, print, whole, sink % 2);
    }
    return 0;
}
