// tail-cost: what the search of the input's last bytes (TailSearch) costs on the worst tables
// we can build, beside the whole run on the same input and beside the plain method it
// replaces, walking the pattern trie forwards from every start of the tail.
//
//   tail-cost [--size BYTES] [--runs N] [--naive] [SCRATCH_FOLDER]
//
// For each table it writes an input of BYTES bytes (default 4 MiB) to the folder (default
// /tmp), runs ReplacePatterns on it to /dev/null, and times TailSearch on the input's last
// L bytes on its own: building it, then the search. The figures are the best of N runs
// (default 3); the ratios are those of the same run. --naive also times the forward walk
// (quadratic in L: seconds on the near-miss tables).
#include "ArrayObject.h"
#include "PatternSearch.h"
#include "PatternTrie.h"
#include "PeakMemory.h"
#include "ReplaceEngine.h"
#include "Signals.h"
#include "TailSearch.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()>& work, int runs) {
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

struct Workload {
    std::string name;
    std::vector<std::string> patterns;
    std::string input;
};

std::string repeated(const std::string& unit, std::size_t size) {
    std::string out;
    out.reserve(size + unit.size());
    while (out.size() < size)
        out += unit;
    out.resize(size);
    return out;
}

// The tables, each as bad for the tail as we could make it.
std::vector<Workload> workloads(std::size_t size) {
    std::vector<Workload> w;
    constexpr int longest = 32767;
    {
        // A very long pattern that the tail almost matches at every start: from each start a
        // forward walk reads up to the input's end. Thousands of them, sharing the walk.
        Workload near{"2000 x (\"a\" x k + \"b\"), k up to 32766; all \"a\"", {}, {}};
        for (int i = 0; i < 2000; ++i)
            near.patterns.push_back(std::string(longest - 1 - i * 16, 'a') + "b");
        near.input = std::string(size, 'a');
        w.push_back(std::move(near));
    }
    {
        // The same backwards: the reversed search runs deep at every start, and each step
        // past the longest pattern follows a failure link. They begin like the tail, so
        // every one is built.
        Workload suffix{
            "2000 x (\"a\" x 32 + \"b\" + \"a\" x k), k up to 32734; all \"a\"", {}, {}};
        for (int i = 0; i < 2000; ++i)
            suffix.patterns.push_back(
                std::string(32, 'a').append(1, 'b').append(longest - 33 - i * 16, 'a'));
        suffix.input = std::string(size, 'a');
        w.push_back(std::move(suffix));
    }
    {
        // An occurrence at every start of the tail: 32767 replacements there.
        Workload dense{"\"a\" x 32766 + \"b\" before \"a\"; all \"a\"",
                       {std::string(longest - 1, 'a') + "b", "a"},
                       std::string(size, 'a')};
        w.push_back(std::move(dense));
    }
    {
        // Periodic near misses of every length, (ab)^k a b b: both directions run deep.
        Workload periodic{"2000 x ((\"ab\" x k) + \"b\"), k up to 16383; (\"ab\")*", {}, {}};
        for (int i = 0; i < 2000; ++i)
            periodic.patterns.push_back(repeated("ab", 2 * (16383 - i * 8)) + "b");
        periodic.input = repeated("ab", size);
        w.push_back(std::move(periodic));
    }
    {
        // A word list, the common large table: 10000 words of 3 to 20 letters, over text
        // made of them and of other words.
        std::mt19937 random(6);
        auto word = [&] {
            std::string text(3 + random() % 18, 'a');
            for (char& c : text)
                c = static_cast<char>('a' + random() % 26);
            return text;
        };
        Workload words{"10000 words of 3 to 20 letters; text of words", {}, {}};
        for (int i = 0; i < 10000; ++i)
            words.patterns.push_back(word());
        while (words.input.size() < size)
            words.input += (random() % 2 ? words.patterns[random() % 10000] : word()) + " ";
        words.input.resize(size);
        w.push_back(std::move(words));
    }
    {
        // Thousands of long patterns that share little: the build dominates.
        std::mt19937 random(5);
        Workload wide{"2000 random patterns of 2000 bytes over {a, b}; random {a, b}", {}, {}};
        for (int i = 0; i < 2000; ++i) {
            std::string p(2000, 'a');
            for (char& c : p)
                c = "ab"[random() % 2];
            wide.patterns.push_back(p);
        }
        wide.patterns.push_back(std::string(longest, 'c')); // L = 32767: a tail of 32767
        wide.input.resize(size);
        for (char& c : wide.input)
            c = "ab"[random() % 2];
        w.push_back(std::move(wide));
    }
    return w;
}

// The plain method: from each start, walk the trie forwards as far as the input goes.
int64_t naiveWalk(const PatternTrie& trie, const uint8_t* bytes, int64_t count,
                  std::vector<int32_t>& winner) {
    int64_t steps = 0;
    winner.assign(static_cast<std::size_t>(count), -1);
    for (int64_t j = 0; j < count; ++j) {
        int32_t node = 1;
        int32_t best = -1;
        for (int64_t k = j; k < count; ++k) {
            const uint8_t* children = trie.ChildBytes(node);
            const uint8_t* end = children + trie.ChildCount(node);
            const uint8_t* it = std::lower_bound(children, end, bytes[k]);
            ++steps;
            if (it == end || *it != bytes[k]) break;
            node = trie.ChildNodes(node)[it - children];
            if (trie.Pattern(node) >= 0) best = trie.Pattern(node);
        }
        winner[static_cast<std::size_t>(j)] = best;
    }
    return steps;
}

} // namespace

int main(int argc, char** argv) {
    IgnoreFileSizeLimitSignal();
    std::size_t size = 4u << 20;
    int runs = 3;
    bool naive = false;
    std::string folder = "/tmp";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--size" && i + 1 < argc)
            size = std::stoul(argv[++i]);
        else if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::stoi(argv[++i]));
        else if (arg == "--naive")
            naive = true;
        else
            folder = arg;
    }
    const std::string inputName = folder + "/tail-cost-input";
    for (const Workload& w : workloads(size)) {
        {
            std::ofstream out(inputName, std::ios::binary | std::ios::trunc);
            out.write(w.input.data(), static_cast<std::streamsize>(w.input.size()));
        }
        TByteArray patterns;
        patterns.SetCount(static_cast<int32_t>(w.patterns.size()));
        std::size_t longest = 0;
        for (std::size_t i = 0; i < w.patterns.size(); ++i) {
            patterns.SetItem(static_cast<int32_t>(i), w.patterns[i]);
            longest = std::max(longest, w.patterns[i].size());
        }
        TStringArray replacements;
        replacements.LoadFromStrings(std::vector<std::string>(w.patterns.size(), "R"));
        const bool abortFlag = false, traceFlag = false;
        bool ok = true;
        const double run = secondsOf(
            [&] {
                ok = ok && ReplacePatterns(nullptr, inputName, "/dev/null", patterns, replacements,
                                           nullptr, &abortFlag, &traceFlag);
            },
            runs);

        const auto* tail = reinterpret_cast<const uint8_t*>(w.input.data()) + size - longest;
        const auto T = static_cast<int64_t>(longest);
        std::vector<int32_t> winner;
        int found = 0;
        const double build = secondsOf([&] { TailSearch search(w.patterns, tail, T); }, runs);
        const double whole = secondsOf(
            [&] {
                TailSearch(w.patterns, tail, T).Winners(winner);
                found = static_cast<int>(
                    std::count_if(winner.begin(), winner.end(), [](int32_t b) { return b >= 0; }));
            },
            runs);
        const double passesBuild = secondsOf([&] { PatternSearch search(w.patterns); }, runs);
        const double search = std::max(0.0, whole - build);
        std::printf("%s\n  run on %zu bytes: %.3f s%s, its search built in %.2f ms\n"
                    "  tail of %lld bytes: %.2f ms (built in %.2f ms, searched in %.3f ms), %d "
                    "starts with an occurrence\n"
                    "  tail / run %.4f; tail's build / run's search build %.2f; per byte, tail "
                    "search / run %.2f\n",
                    w.name.c_str(), size, run, ok ? "" : " (FAILED)", passesBuild * 1e3,
                    static_cast<long long>(T), whole * 1e3, build * 1e3, search * 1e3, found,
                    whole / run, build / passesBuild, (search / double(T)) / (run / double(size)));
        if (naive) {
            const PatternTrie trie(w.patterns);
            std::vector<int32_t> plain;
            int64_t steps = 0;
            const double walk = secondsOf([&] { steps = naiveWalk(trie, tail, T, plain); }, 1);
            std::printf("  forward walk from every start: %.1f ms, %lld steps; walk / tail search "
                        "%.1f, same winners: %s\n",
                        walk * 1e3, static_cast<long long>(steps),
                        walk / std::max(1e-9, whole - build), plain == winner ? "yes" : "NO");
        }
        std::fflush(stdout);
    }
    std::remove(inputName.c_str());
    std::printf("peak resident memory: %ld MiB\n", peakKib() / 1024);
    return 0;
}
