// The engine's edge cases, each with the output, log lines, progress calls and dispatches
// worked out by hand. Every row also runs through the reference model, which must agree with
// the engine call for call, so the model is checked against the same hand-made answers.
#include "EngineRuns.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Call = RecordingProgress::Call;
using Progress = std::vector<RecordingProgress::Event>;
using Lines = std::vector<std::string>;

// The start of a run, then one position step per pass.
Progress progress(int32_t max, std::vector<int32_t> positions) {
    // These three calls come even when no pass follows. Positions and maximum are in whole
    // thousands of bytes: for 40000 bytes the maximum is 40, and a pass that ends at 32761 shows
    // 32.
    Progress calls = {{Call::SetMin, 0}, {Call::SetMax, max}, {Call::SetPosition, 0}};
    for (int32_t p : positions) {
        calls.push_back({Call::SetPosition, p});
        calls.push_back({Call::Update, 0});
    }
    return calls;
}

std::string xs(std::size_t size) {
    return std::string(size, 'x');
}

// One row of the table. A field left as {} is nullopt and is not compared with a hand-made answer,
// whereas Progress{}, Lines{} or 0 demands that nothing of the kind happened. The comparison with
// the reference model covers the unchecked fields as well.
struct Edge {
    const char* name;
    RunCase run;
    bool result = true;
    std::optional<std::string> output; // nullopt: no output file at all
    std::optional<Lines> lines;        // the log at the end
    std::optional<Progress> progressCalls;
    std::optional<int> dispatches;
    std::optional<int> completionWindows;
};

// The rows share a few rules. With S the input size, L the longest pattern's length and P the
// offset reached, a pass runs while more than L bytes remain. It stops behind the first
// occurrence, or else moves P on by the bytes in its window less L. The last L bytes are searched
// after the passes. Each pass makes one dispatch and the completion one more.
std::vector<Edge> edges() {
    const std::string edge40k = xs(40000);
    const std::string noHit100k = xs(100000);
    std::vector<Edge> e;

    e.push_back({"empty input: empty output, no pass", WindowPairs(""), true, "", Summary({0, 0}),
                 progress(0, {}), 1, 1});
    // Seven bytes are not more than L = 7, so no pass runs. The search of the last bytes finds the
    // occurrence, and the single dispatch is the completion's.
    e.push_back({"exactly the longest pattern: replaced without a pass", WindowPairs("Bonjour"),
                 true, "Salut les coains", Lines{"at 0: pattern 0 replaced"} + Summary({1, 0}),
                 progress(0, {}), 1, 1});
    e.push_back({"the shorter pattern alone, within L bytes",
                 WindowPairs("chien"),
                 true,
                 "loup",
                 Lines{"at 0: pattern 1 replaced"} + Summary({0, 1}),
                 {},
                 1,
                 {}});
    e.push_back({"L + 1 bytes, occurrence at the one tested offset", WindowPairs("Bonjourx"), true,
                 "Salut les coainsx", Lines{"at 0: pattern 0 replaced"} + Summary({1, 0}),
                 progress(0, {0}), 2, 1});
    // With 8 bytes the one pass tests offset 0 alone and moves P to 1. The remaining 7 bytes are
    // left to the search after the passes, which finds "Bonjour" at 1.
    e.push_back({"L + 1 bytes, occurrence at offset 1 replaced after the one pass",
                 WindowPairs("xBonjour"),
                 true,
                 "xSalut les coains",
                 Lines{"at 1: pattern 0 replaced"} + Summary({1, 0}),
                 progress(0, {0}),
                 2,
                 {}});
    e.push_back({"longest pattern with one byte after it, then the shorter one in the last bytes",
                 WindowPairs("Bonjour chien!"),
                 true,
                 "Salut les coains loup!",
                 Lines{"at 0: pattern 0 replaced", "at 8: pattern 1 replaced"} + Summary({1, 1}),
                 {},
                 {},
                 {}});
    // Here S - L = 10 - 7 = 3, so the pass tests offsets 0 to 2 and finds the occurrence itself.
    // The next row is one byte shorter and tests only 0 and 1.
    e.push_back({"shorter pattern with three bytes after it",
                 WindowPairs("..chien..."),
                 true,
                 "..loup...",
                 Lines{"at 2: pattern 1 replaced"} + Summary({0, 1}),
                 {},
                 {},
                 {}});
    e.push_back({"shorter pattern with two bytes after it, in the bytes no pass tests",
                 WindowPairs("..chien.."),
                 true,
                 "..loup..",
                 Lines{"at 2: pattern 1 replaced"} + Summary({0, 1}),
                 {},
                 2,
                 {}});
    // The first pass replaces "chien" and stops at 7. With 8 bytes left, a second pass tests only
    // the space at 7, and "Bonjour" at 8 falls to the final search: two passes and the completion
    // give 3 dispatches.
    e.push_back({"input ending with its longest pattern replaces it",
                 WindowPairs("x chien Bonjour"),
                 true,
                 "x loup Salut les coains",
                 Lines{"at 2: pattern 1 replaced", "at 8: pattern 0 replaced"} + Summary({1, 1}),
                 {},
                 3,
                 {}});
    e.push_back({"empty replacement drops the occurrence",
                 CaseOf("un chien noir", {"chien"}, {""}),
                 true,
                 "un  noir",
                 Lines{"at 3: pattern 0 replaced"} + Summary({1}),
                 {},
                 {},
                 {}});
    // At one offset the order of the table decides, not the length of the pattern. The next row
    // swaps the two patterns, and the longer one wins.
    e.push_back({"lower-indexed prefix wins, the longer one never replaced",
                 CaseOf("abcdef", {"ab", "abc"}, {"1", "2"}),
                 true,
                 "1cdef",
                 Lines{"at 0: pattern 0 replaced"} + Summary({1, 0}),
                 {},
                 {},
                 {}});
    e.push_back({"longer pattern first wins over its prefix",
                 CaseOf("abcdef", {"abc", "ab"}, {"2", "1"}),
                 true,
                 "2def",
                 Lines{"at 0: pattern 0 replaced"} + Summary({1, 0}),
                 {},
                 {},
                 {}});
    e.push_back({"self-overlapping occurrences do not overlap",
                 CaseOf("aaaaa", {"aa"}, {"X"}),
                 true,
                 "XXa",
                 Lines{"at 0: pattern 0 replaced", "at 2: pattern 0 replaced"} + Summary({2}),
                 {},
                 {},
                 {}});
    // The passes stop at 2 and then at 4, where exactly L = 2 bytes remain, so the third
    // occurrence is found without a third pass.
    e.push_back(
        {"third occurrence starts at S - L, after the passes",
         CaseOf("aaaaaa", {"aa"}, {"X"}),
         true,
         "XXX",
         Lines{"at 0: pattern 0 replaced", "at 2: pattern 0 replaced", "at 4: pattern 0 replaced"} +
             Summary({3}),
         {},
         3,
         {}});
    // After "ab" at 1 the search goes on at 3, past the "b" that "bc" at 2 would need.
    e.push_back({"two patterns overlapping: the earlier start wins, the other is lost",
                 CaseOf("xabcde", {"ab", "bc"}, {"1", "2"}),
                 true,
                 "x1cde",
                 Lines{"at 1: pattern 0 replaced"} + Summary({1, 0}),
                 {},
                 {},
                 {}});
    // The second line says 6, the offset in the input; in the output that replacement starts at
    // 11.
    e.push_back({"replacement holding its pattern is not searched again",
                 CaseOf("chien chien...", {"chien"}, {"chienchien"}),
                 true,
                 "chienchien chienchien...",
                 Lines{"at 0: pattern 0 replaced", "at 6: pattern 0 replaced"} + Summary({2}),
                 {},
                 {},
                 {}});
    // A full window tests offsets 0 to 32768 - 7 - 1 = 32760. The replacement puts P at 32767, and
    // the second pass ends at 40000 - 7 = 39993, hence the positions 32 and 39.
    e.push_back({"occurrence at the last offset the first window tests",
                 WindowPairs(Placed(edge40k, 32760, "Bonjour")),
                 true,
                 Placed(edge40k, 32760, "Bonjour").replace(32760, 7, "Salut les coains"),
                 Lines{"at 32760: pattern 0 replaced"} + Summary({1, 0}),
                 progress(40, {32, 39}),
                 3,
                 {}});
    // One byte further on, the first pass finds nothing and stops at 32761. The second replaces
    // the occurrence at its very first offset and stops at 32768, still shown as 32, so there is
    // one pass more than in the row above.
    e.push_back({"occurrence at the first offset the first window leaves to the next",
                 WindowPairs(Placed(edge40k, 32761, "Bonjour")),
                 true,
                 Placed(edge40k, 32761, "Bonjour").replace(32761, 7, "Salut les coains"),
                 Lines{"at 32761: pattern 0 replaced"} + Summary({1, 0}),
                 progress(40, {32, 32, 39}),
                 4,
                 {}});
    // The first window holds only "ch", the bytes at 32766 and 32767. Because P moves on to 32761
    // and not to 32768, the second window holds the whole word.
    e.push_back({"occurrence spanning the edge of the first window",
                 WindowPairs(Placed(edge40k, 32766, "chien")), true,
                 Placed(edge40k, 32766, "chien").replace(32766, 5, "loup"),
                 Lines{"at 32766: pattern 1 replaced"} + Summary({0, 1}),
                 progress(40, {32, 32, 39}), 4, 1});
    e.push_back({"longest pattern one byte under the window",
                 CaseOf(std::string(32767, 'q') + "z", {std::string(32767, 'q')}, {"R"}),
                 true,
                 "Rz",
                 Lines{"at 0: pattern 0 replaced"} + Summary({1}),
                 progress(32, {32}),
                 2,
                 {}});

    // Builds a row for a run that must be turned down before it touches anything: the earlier log
    // line stays, no output file appears, and there are no progress calls, dispatches or
    // completion windows.
    auto refused = [](const char* name, RunCase run) {
        run.logBefore = {"line of an earlier run"};
        return Edge{name,
                    std::move(run),
                    false,
                    std::nullopt,
                    Lines{"line of an earlier run"},
                    Progress{},
                    0,
                    0};
    };
    e.push_back(refused("fewer replacements than patterns: refused, nothing touched",
                        CaseOf("Bonjour chien!", {"Bonjour", "chien"}, {"Salut les coains"})));
    e.push_back(refused("more replacements than patterns: refused",
                        CaseOf("Bonjour chien!", {"chien"}, {"a", "b"})));
    e.push_back(refused("no pattern at all: refused", CaseOf("Bonjour chien!", {}, {})));
    e.push_back(
        refused("an empty pattern: refused", CaseOf("Bonjour chien!", {"", "chien"}, {"a", "b"})));
    // 32768 is the first length refused; the row with a pattern of 32767 bytes shows the longest
    // one accepted.
    e.push_back(refused("a pattern as long as the window: refused",
                        CaseOf(std::string(40000, 'q'), {std::string(32768, 'q')}, {"R"})));

    {
        // The first pass stops behind the occurrence, at 17, and the second covers the rest up to
        // 117 - 7 = 110. With the completion that makes 3 dispatches.
        RunCase run = WindowPairs(Placed(std::string(117, '.'), 12, "chien"));
        run.logBefore = {"line of an earlier run"};
        e.push_back({"117 bytes with the shorter pattern at 12; earlier lines cleared", run, true,
                     Placed(std::string(117, '.'), 12, "chien").replace(12, 5, "loup"),
                     Lines{"at 12: pattern 1 replaced"} + Summary({0, 1}), progress(0, {0, 0}), 3,
                     1});
    }
    {
        RunCase run = WindowPairs(std::string(20, '.'));
        run.traceAtStart = true;
        e.push_back({"20 bytes traced from the start", run, true, std::string(20, '.'),
                     Lines{"0  20  0 before read", "13  20  -1"} + Summary({0, 0}),
                     progress(0, {0}), 2, 1});
    }
    {
        RunCase run = WindowPairs(noHit100k);
        run.traceAtStart = true;
        // Without an occurrence, P goes to 32761, 65522 and 98283. The fourth window holds only
        // the last 1717 bytes, so it ends at 100000 - 7 = 99993.
        e.push_back(
            {"several windows traced from the start: P advances by 32768 - L", run, true, noHit100k,
             Lines{"0  100000  0 before read", "32761  100000  -1", "32761  100000  0 before read",
                   "65522  100000  -1", "65522  100000  0 before read", "98283  100000  -1",
                   "98283  100000  0 before read", "99993  100000  -1"} +
                 Summary({0, 0}),
             progress(100, {32, 65, 98, 99}), 5, 1});
    }
    {
        RunCase run = WindowPairs(noHit100k);
        // A pass dispatches before it writes its closing trace line. The flip at dispatch 2
        // therefore still shows the end of the second pass at 65522, and the flip at dispatch 4
        // already hides the end of the fourth at 99993.
        run.traceToggles = {2, 4};
        e.push_back({"trace switched on at the second dispatch and off at the fourth",
                     run,
                     true,
                     noHit100k,
                     Lines{"65522  100000  -1", "65522  100000  0 before read", "98283  100000  -1",
                           "98283  100000  0 before read"} +
                         Summary({0, 0}),
                     {},
                     5,
                     1});
    }
    {
        RunCase run = WindowPairs(edge40k);
        // The abort flag is looked at only when a pass begins. The first pass has already written
        // its 32761 bytes, and these stay in the output of the aborted run.
        run.abortAtDispatch = 1;
        e.push_back({"abort at the first dispatch: the second pass ends the run", run, false,
                     xs(32761), Lines{"32761  40000  0 aborted"}, progress(40, {32}), 1, 0});
    }
    {
        RunCase run = WindowPairs(edge40k);
        run.traceAtStart = true;
        run.abortAtDispatch = 1;
        e.push_back({"abort while tracing: the before-read line comes first",
                     run,
                     false,
                     xs(32761),
                     Lines{"0  40000  0 before read", "32761  40000  -1",
                           "32761  40000  0 before read", "32761  40000  0 aborted"},
                     {},
                     1,
                     0});
    }
    {
        RunCase run = WindowPairs(edge40k);
        // After the second pass only 7 bytes remain, so no further pass begins that could see the
        // flag, and the run completes with its summary.
        run.abortAtDispatch = 2;
        e.push_back({"abort at the last pass's dispatch has no effect", run, true, edge40k,
                     Summary({0, 0}), progress(40, {32, 39}), 3, 1});
    }
    {
        RunCase run = WindowPairs(edge40k);
        run.abortAtDispatch = 3;
        e.push_back({"abort at the completion dispatch has no effect",
                     run,
                     true,
                     edge40k,
                     Summary({0, 0}),
                     {},
                     3,
                     1});
    }
    {
        RunCase run = WindowPairs(Placed(edge40k, 100, "chien"));
        // The output is expected to exist and be empty, unlike in the refused rows, where there
        // must be no file. Progress is set up, but no position step follows.
        run.abortAtStart = true;
        e.push_back({"abort set before the call: no pass, no dispatch, empty output", run, false,
                     "", Lines{"0  40000  0 aborted"}, progress(40, {}), 0, 0});
    }
    {
        RunCase run = WindowPairs(Placed(edge40k, 100, "chien"));
        run.withLog = false;
        run.withProgress = false;
        run.abortAtDispatch = 2;
        // The first pass ends behind "chien" at 105 and the second at 105 + 32761 = 32866, where
        // the abort takes hold. "loup" is one byte shorter, so 32865 bytes have been written.
        e.push_back({"no displays: same output, dispatches and abort", run, false,
                     Placed(edge40k, 100, "chien").replace(100, 5, "loup").substr(0, 32865),
                     Lines{}, Progress{}, 2, 0});
    }
    {
        RunCase run = WindowPairs(Placed(edge40k, 100, "chien"));
        run.withApplication = false;
        e.push_back({"headless: nothing dispatched, no completion window",
                     run,
                     true,
                     Placed(edge40k, 100, "chien").replace(100, 5, "loup"),
                     Lines{"at 100: pattern 1 replaced"} + Summary({0, 1}),
                     {},
                     0,
                     0});
    }
    return e;
}

TEST(EngineEdgeCases, Table) {
    for (const Edge& edge : edges()) {
        SCOPED_TRACE(edge.name);
        const RunObservation engine = RunEngine(edge.run);
        EXPECT_EQ(engine.error, "");
        EXPECT_EQ(engine.result, std::optional<bool>(edge.result));
        EXPECT_EQ(engine.outputExists, edge.output.has_value());
        if (edge.output && engine.output != *edge.output)
            ADD_FAILURE() << "output " << Printable(engine.output) << ", expected "
                          << Printable(*edge.output);
        if (edge.lines) {
            EXPECT_EQ(engine.logLines, *edge.lines);
        }
        if (edge.progressCalls) {
            EXPECT_EQ(engine.progress, *edge.progressCalls);
        }
        if (edge.dispatches) {
            EXPECT_EQ(engine.dispatches, *edge.dispatches);
        }
        if (edge.completionWindows) {
            // Each matching host event adds one, so a window shown twice fails as surely as a
            // missing one.
            int shown = 0;
            for (const auto& event : engine.hostEvents)
                shown += event == "window shown";
            EXPECT_EQ(shown, *edge.completionWindows);
        }
        // Also compares what the row leaves open, so a changed rule must be changed in the model
        // as well as in the engine.
        EXPECT_EQ(FirstDifference(engine, RunReference(edge.run)), "") << "reference model";
    }
}

// The log is repainted after each replacement line, each per-pass trace line and the
// summary, and nowhere else; the completion window stands over one dispatch.
TEST(EngineEdgeCases, RepaintsAndCompletionWindowComeAtTheirMoments) {
    // The first pass replaces "chien" at 2 and stops at 7; the second ends at 20 - 7 = 13.
    RunCase run = WindowPairs(Placed(std::string(20, '.'), 2, "chien"));
    run.traceAtStart = true;
    const RunObservation seen = RunEngine(run);
    const Lines lines = {"0  20  0 before read", "at 2: pattern 1 replaced", "7  20  -1",
                         "7  20  0 before read", "13  20  -1"};
    EXPECT_EQ(seen.logLines, lines + Summary({0, 1}));
    // Each number is the count of lines in the log at a repaint: 2 after the replacement, 3 and 5
    // after the lines that close the passes, 9 after the four summary lines. The counts 1 and 4
    // are absent because "before read" lines cause no repaint.
    EXPECT_EQ(seen.logUpdatedAt, (std::vector<std::size_t>{2, 3, 5, 9}));
    EXPECT_EQ(seen.log.front().call, RecordingLog::Call::Clear);
    // Dispatches 1 and 2 belong to the two passes. The third must fall between showing and closing
    // the window, or the window would never get its events handled.
    const std::vector<std::string> host = {"dispatch 1", "dispatch 2", "window shown", "dispatch 3",
                                           "window closed"};
    EXPECT_EQ(seen.hostEvents, host);
}

} // namespace
