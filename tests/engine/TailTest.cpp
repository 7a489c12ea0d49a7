// The input's last bytes, which no pass can test whole: every occurrence there that ends
// inside the input is replaced, leftmost-first among the patterns that still fit, with its
// log line and count but without a pass (no trace line, no dispatch, no progress step). Each
// case runs the engine against the hand-made answer and the reference model, and its output
// against perl's leftmost-first alternation of the same patterns, the rule users know from
// perl -pe 's/(?:p0|p1|...)/.../g'.
#include "EngineRuns.h"
#include "PerlAlternation.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// perl's output for the case, or nullopt when perl failed.
std::optional<std::string> perlOutput(const RunCase& run) {
    return PerlAlternationOutput(run.input, run.patterns, run.replacements);
}

struct Tail {
    const char* name;
    RunCase run;
    std::string output;
    std::optional<Lines> lines;  // the log at the end
    std::optional<int> passes;   // one dispatch each, plus the completion window's
    std::optional<int> lastStep; // the bar's last position, in thousands of bytes
};

std::vector<Tail> tails() {
    const std::string dots40k(40000, '.');
    std::vector<Tail> t;
    t.push_back({"an input that is exactly the shorter pattern", WindowPairs("chien"), "loup",
                 Lines{"at 0: pattern 1 replaced"} + Summary({0, 1}), 0, 0});
    t.push_back({"ending exactly at the input's end", WindowPairs("..chien"), "..loup",
                 Lines{"at 2: pattern 1 replaced"} + Summary({0, 1}), 0, 0});
    t.push_back({"ending one byte before the end", WindowPairs("..chien."), "..loup.",
                 Lines{"at 2: pattern 1 replaced"} + Summary({0, 1}), 1, 0});
    t.push_back({"ending two bytes before the end, after the one pass", WindowPairs("..chien.."),
                 "..loup..", Lines{"at 2: pattern 1 replaced"} + Summary({0, 1}), 1, 0});
    t.push_back({"the longest pattern at S - L, right after the last pass's start",
                 WindowPairs("xBonjour"), "xSalut les coains",
                 Lines{"at 1: pattern 0 replaced"} + Summary({1, 0}), 1, 0});
    t.push_back({"after a pass whose occurrence ends past S - L", WindowPairs("Bonjour chien"),
                 "Salut les coains loup",
                 Lines{"at 0: pattern 0 replaced", "at 8: pattern 1 replaced"} + Summary({1, 1}), 1,
                 0});
    t.push_back(
        {"self-overlapping occurrences up to the last byte", CaseOf("aaaaaa", {"aa"}, {"X"}), "XXX",
         Lines{"at 0: pattern 0 replaced", "at 2: pattern 0 replaced", "at 4: pattern 0 replaced"} +
             Summary({3}),
         2, 0});
    t.push_back({"a longest pattern longer than the input holds back no other",
                 CaseOf(std::string(37, 'x'), {std::string(54, 'z'), "x"}, {"W", "y"}),
                 std::string(37, 'y'), std::nullopt, 0, 0});
    t.push_back({"a lower-indexed pattern that does not fit leaves the start to the next",
                 CaseOf("xxabc", {"abcd", "abc", "ab"}, {"R0", "R1", "R2"}), "xxR1",
                 Lines{"at 2: pattern 1 replaced"} + Summary({0, 1, 0}), 1, 0});
    t.push_back({"a lower-indexed prefix wins over a longer pattern that fits too",
                 CaseOf("..ab", {"a", "ab"}, {"R0", "R1"}), "..R0b",
                 Lines{"at 2: pattern 0 replaced"} + Summary({1, 0}), 1, 0});
    t.push_back({"among patterns that fit, the lowest index at an equal start",
                 CaseOf("...ab", {"abcdef", "a", "ab"}, {"R0", "R1", "R2"}), "...R1b",
                 Lines{"at 3: pattern 1 replaced"} + Summary({0, 1, 0}), 0, 0});
    t.push_back({"among patterns that fit, the earliest start",
                 CaseOf("..abc", {"abcdef", "bc", "abc"}, {"R0", "R1", "R2"}), "..R2",
                 Lines{"at 2: pattern 2 replaced"} + Summary({0, 0, 1}), 0, 0});
    t.push_back({"a repeated pattern: the first of the two",
                 CaseOf("zzab", {"abzzzz", "ab", "ab"}, {"R0", "R1", "R2"}), "zzR1",
                 Lines{"at 2: pattern 1 replaced"} + Summary({0, 1, 0}), 0, 0});
    t.push_back({"two occurrences that overlap: the earlier one, the other lost",
                 CaseOf("xabc", {"ab", "bc", "zzzzzz"}, {"1", "2", "3"}), "x1c",
                 Lines{"at 1: pattern 0 replaced"} + Summary({1, 0, 0}), 0, 0});
    t.push_back({"an empty replacement", CaseOf("un chien", {"chien"}, {""}), "un ",
                 Lines{"at 3: pattern 0 replaced"} + Summary({1}), 1, 0});
    t.push_back({"a replacement holding its pattern is not searched again",
                 CaseOf("..chien", {"chien"}, {"chienchien"}), "..chienchien",
                 Lines{"at 2: pattern 0 replaced"} + Summary({1}), 1, 0});
    t.push_back({"every byte value, NUL and 0xFF included",
                 CaseOf(std::string("\x01\x00\xff\x00", 4),
                        {std::string("\x00\xff\x00", 3), std::string("\xff", 1)},
                        {std::string("\x00", 1), "F"}),
                 std::string("\x01\x00", 2), Lines{"at 1: pattern 0 replaced"} + Summary({1, 0}), 1,
                 0});
    // 32771 bytes: the second pass ends at S - L = 32764, past the first window's edge, and
    // the occurrence across that edge ends at the input's last byte.
    t.push_back({"across the first window's edge, ending at the last byte",
                 WindowPairs(Placed(std::string(32771, '.'), 32766, "chien")),
                 std::string(32766, '.') + "loup",
                 Lines{"at 32766: pattern 1 replaced"} + Summary({0, 1}), 2, 32});
    t.push_back({"the longest pattern at S - L, the first byte past the first window",
                 WindowPairs(Placed(std::string(32775, '.'), 32768, "Bonjour")),
                 std::string(32768, '.') + "Salut les coains",
                 Lines{"at 32768: pattern 0 replaced"} + Summary({1, 0}), 2, 32});
    // A pattern of 32767 bytes leaves the passes only the first 7233 starts of 40000 bytes;
    // the other 32767 bytes are full of short occurrences, all replaced without a pass.
    {
        std::string input;
        for (int i = 0; i < 20000; ++i)
            input += "ab";
        t.push_back({"a pattern of 32767 bytes that never fits beside a short one",
                     CaseOf(input, {std::string(32767, 'p'), "ab"}, {"L", "X"}),
                     std::string(20000, 'X'), std::nullopt, 3617, 7});
    }
    // Words the text lacks but for a few planted ones, whose probes are chosen from the text:
    // "Bonsoir" shares its first three bytes and its last with the text's "Bonjour", "petite"
    // extends its "petit"; the last occurrence ends at the input's last byte.
    {
        std::string input, output;
        for (int i = 0; input.size() < 40000; ++i) {
            const bool planted = i % 50 == 7;
            input += planted ? "Bonsoir petite " : "le Bonjour petit chien ";
            output += planted ? "B. p. " : "le Bonjour petit chien ";
        }
        t.push_back({"planted words among words that share their probes' bytes",
                     CaseOf(input + "Bonsoir", {"Bonsoir", "petite"}, {"B.", "p."}), output + "B.",
                     std::nullopt, std::nullopt, std::nullopt});
    }
    t.push_back({"the long pattern itself at S - L, nothing after it",
                 CaseOf(dots40k.substr(0, 7233) + std::string(32767, 'p'),
                        {std::string(32767, 'p'), "."}, {"L", ""}),
                 "L", std::nullopt, 7233, 7});
    return t;
}

TEST(EngineTail, Table) {
    for (const Tail& tail : tails()) {
        SCOPED_TRACE(tail.name);
        const RunObservation engine = RunEngine(tail.run);
        EXPECT_EQ(engine.error, "");
        EXPECT_EQ(engine.result, std::optional<bool>(true));
        if (engine.output != tail.output)
            ADD_FAILURE() << "output " << Printable(engine.output) << ", expected "
                          << Printable(tail.output);
        if (tail.lines) {
            EXPECT_EQ(engine.logLines, *tail.lines);
        }
        if (tail.passes) {
            EXPECT_EQ(engine.dispatches, *tail.passes + 1);
        }
        if (tail.lastStep) {
            // The P of the last pass, not the end of the input: the last bytes take no step.
            int32_t last = -1;
            for (const auto& event : engine.progress)
                if (event.call == RecordingProgress::Call::SetPosition) last = event.value;
            EXPECT_EQ(last, *tail.lastStep);
        }
        EXPECT_EQ(FirstDifference(engine, RunReference(tail.run)), "") << "reference model";
        if (PerlRuns()) {
            EXPECT_EQ(perlOutput(tail.run), std::optional<std::string>(tail.output)) << "perl";
        }
    }
    if (!PerlRuns()) GTEST_SKIP() << "perl did not run: the outputs were not held against it";
}

// Trace lines belong to passes: the last bytes' replacement follows the last pass's line.
TEST(EngineTail, NoTraceLineAfterThePasses) {
    RunCase run = WindowPairs("..chien..");
    run.traceAtStart = true;
    const RunObservation seen = RunEngine(run);
    EXPECT_EQ(seen.logLines, (Lines{"0  9  0 before read", "2  9  -1", "at 2: pattern 1 replaced"} +
                              Summary({0, 1})));
    EXPECT_EQ(FirstDifference(seen, RunReference(run)), "");
}

// Short random inputs, where the last bytes are most of the input, over small alphabets
// with patterns longer and shorter than the input, prefixes of each other and repeats:
// the output against perl's.
TEST(EngineTail, RandomShortInputsAgainstPerl) {
    if (!PerlRuns()) GTEST_SKIP() << "perl did not run";
    std::mt19937 random(13);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const std::string alphabet = std::string("ab\x00\xff", 4);
    for (int c = 0; c < 150; ++c) {
        RunCase run;
        const int letters = 2 + below(3);
        auto word = [&](int length) {
            std::string w;
            for (int i = 0; i < length; ++i)
                w.push_back(alphabet[static_cast<std::size_t>(below(letters))]);
            return w;
        };
        run.input = word(below(40));
        for (int count = 1 + below(6); count > 0; --count) {
            std::string p = !run.patterns.empty() && below(4) == 0
                                ? run.patterns[static_cast<std::size_t>(
                                      below(static_cast<int>(run.patterns.size())))]
                                : word(1 + below(4));
            if (below(5) == 0) p += word(below(60)); // often longer than the input
            run.patterns.push_back(p);
            std::string replacement;
            if (below(4) != 0) replacement.append(1, '<').append(std::to_string(count)) += '>';
            run.replacements.push_back(replacement);
        }
        run.withApplication = false;
        const RunObservation engine = RunEngine(run);
        ASSERT_EQ(perlOutput(run), std::optional<std::string>(engine.output)) << Describe(run);
        ASSERT_EQ(FirstDifference(engine, RunReference(run)), "") << Describe(run);
    }
}

} // namespace
