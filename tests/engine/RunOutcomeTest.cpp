// The run interface both programs use: the table checks with their reasons, and how a run
// steered by a RunControl ends (completed, stopped, refused) with its application named in the
// control rather than installed as Application().
#include "ArrayObject.h"
#include "RecordingHost.h"
#include "ReplaceEngine.h"
#include "TableChecks.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Reason = TablesRefusal::Reason;

struct TableCase {
    const char* name;
    std::vector<std::size_t> patternLengths;
    std::size_t replacements;
    bool refused;
    Reason reason;
    std::size_t pattern;
    std::string text;
};

const TableCase tableCases[] = {
    {"one byte", {1}, 1, false, Reason::NoPattern, 0, ""},
    {"the longest pattern fits", {longestPattern, 3}, 2, false, Reason::NoPattern, 0, ""},
    {"no pattern, even with replacements", {}, 2, true, Reason::NoPattern, 0, "no pattern"},
    {"counts before an empty pattern",
     {0, 2},
     1,
     true,
     Reason::CountsDiffer,
     0,
     "patterns: 2, replacements: 1; each pattern needs one replacement"},
    {"the first bad pattern is named",
     {3, 0, windowBytes},
     3,
     true,
     Reason::EmptyPattern,
     1,
     "pattern 1 is empty"},
    {"a pattern as long as the window",
     {5, windowBytes},
     2,
     true,
     Reason::PatternTooLong,
     1,
     "pattern 1 has 32768 bytes; at most 32767 fit"},
};

TEST(TableChecks, SayWhyTablesAreRefusedInAFixedOrder) {
    for (const TableCase& c : tableCases) {
        SCOPED_TRACE(c.name);
        const auto refusal = CheckTables(c.patternLengths.size(), c.replacements,
                                         [&](std::size_t i) { return c.patternLengths[i]; });
        ASSERT_EQ(refusal.has_value(), c.refused);
        if (!refusal) continue;
        EXPECT_EQ(refusal->reason, c.reason);
        EXPECT_EQ(refusal->patterns, c.patternLengths.size());
        EXPECT_EQ(refusal->replacements, c.replacements);
        if (c.reason == Reason::EmptyPattern || c.reason == Reason::PatternTooLong) {
            EXPECT_EQ(refusal->pattern, c.pattern);
        }
        EXPECT_EQ(refusal->Text(), c.text);
    }
}

struct Tables {
    TByteArray patterns;
    TStringArray replacements;
    Tables(const std::vector<std::string>& p, const std::vector<std::string>& r) {
        LoadPatternTable(patterns, p);
        replacements.LoadFromStrings(r);
    }
};

TEST(RunControl, RefusedTablesOpenNothingAndSayWhy) {
    TempDirectory dir;
    const std::string input = dir.Write("in", "abc");
    Tables tables({"a", std::string(windowBytes, 'x')}, {"1", "2"});
    const ReplaceOutcome outcome = RunReplacement({}, nullptr, input, dir.Name("out"),
                                                  tables.patterns, tables.replacements, nullptr);
    EXPECT_EQ(outcome.kind, ReplaceOutcome::Kind::Refused);
    ASSERT_TRUE(outcome.refusal.has_value());
    EXPECT_EQ(outcome.refusal->reason, Reason::PatternTooLong);
    EXPECT_EQ(outcome.refusal->pattern, 1u);
    EXPECT_FALSE(std::filesystem::exists(dir.Name("out")));
}

// The control's own host dispatches and shows the completion window; Application() is not
// asked, so a run needs no process-wide object.
TEST(RunControl, TheControlsHostDispatchesWithoutAnInstalledApplication) {
    ASSERT_EQ(Application(), nullptr);
    TempDirectory dir;
    const std::string input = dir.Write("in", std::string(100'000, 'a') + "bc");
    Tables tables({"bc"}, {"X"});
    RecordingHost host;
    const ReplaceOutcome outcome =
        RunReplacement({nullptr, nullptr, &host}, nullptr, input, dir.Name("out"), tables.patterns,
                       tables.replacements, nullptr);
    EXPECT_EQ(outcome.kind, ReplaceOutcome::Kind::Completed);
    EXPECT_FALSE(outcome.refusal.has_value());
    EXPECT_GT(host.Dispatches(), 1);
    EXPECT_EQ(host.WindowsShown(), 1);
    EXPECT_EQ(host.WindowsClosed(), 1);
    EXPECT_EQ(ReadWholeFile(dir.Name("out")), std::string(100'000, 'a') + "X");
}

// A stop raised by a handler the dispatch runs ends the run between two passes: Stopped, no
// completion window, the output's free name holding the finished passes.
TEST(RunControl, AStopRaisedAtADispatchEndsTheRunAsStopped) {
    TempDirectory dir;
    const std::string input = dir.Write("in", std::string(200'000, 'a'));
    Tables tables({"b"}, {"c"});
    RecordingHost host;
    bool stop = false;
    host.OnDispatch(2, [&] { stop = true; });
    const ReplaceOutcome outcome =
        RunReplacement({&stop, nullptr, &host}, nullptr, input, dir.Name("out"), tables.patterns,
                       tables.replacements, nullptr);
    EXPECT_EQ(outcome.kind, ReplaceOutcome::Kind::Stopped);
    EXPECT_EQ(host.WindowsShown(), 0);
    const std::string written = ReadWholeFile(dir.Name("out"));
    EXPECT_GT(written.size(), 0u);
    EXPECT_LT(written.size(), 200'000u);
}

// Keeps the events that carry output offsets, and the lengths told at the end.
class OffsetLog : public LogDisplay {
  public:
    void Clear(int64_t) override { events.clear(); }
    void Add(const LogEvent& event) override {
        if (event.kind == LogEvent::Kind::Replacement || event.kind == LogEvent::Kind::Aborted)
            events.push_back(event);
    }
    void InputMeasured(int64_t size) override { inputSize = size; }
    void OutputMeasured(int64_t size) override { outputSize = size; }
    void Update() override {}

    std::vector<LogEvent> events;
    int64_t inputSize = -1;
    int64_t outputSize = -1;
};

// Each replacement's output offset is where its replacement stands in the output, whatever
// the lengths before it (longer, shorter, empty), in the passes and in the last bytes.
TEST(RunControl, ReplacementsCarryTheirOffsetsInTheOutput) {
    const std::vector<std::string> patterns = {"ab", "c", "dddd"};
    const std::vector<std::string> replacements = {"XYZW", "", "e"};
    std::string input;
    for (int i = 0; i < 30'000; ++i)
        input += i % 7 == 0 ? "ab" : i % 5 == 0 ? "c" : i % 3 == 0 ? "dddd" : "-";
    input += "ab-c-";
    TempDirectory dir;
    Tables tables(patterns, replacements);
    OffsetLog log;
    const ReplaceOutcome outcome =
        RunReplacement({}, nullptr, dir.Write("in", input), dir.Name("out"), tables.patterns,
                       tables.replacements, &log);
    ASSERT_EQ(outcome.kind, ReplaceOutcome::Kind::Completed);
    const std::string output = ReadWholeFile(dir.Name("out"));
    EXPECT_EQ(log.inputSize, static_cast<int64_t>(input.size()));
    EXPECT_EQ(log.outputSize, static_cast<int64_t>(output.size()));
    ASSERT_GT(log.events.size(), 1000u);
    int64_t previousEnd = 0;
    for (const LogEvent& event : log.events) {
        ASSERT_EQ(event.kind, LogEvent::Kind::Replacement);
        const std::string& replacement = replacements[static_cast<std::size_t>(event.pattern)];
        ASSERT_GE(event.outputOffset, previousEnd);
        ASSERT_EQ(output.substr(static_cast<std::size_t>(event.outputOffset), replacement.size()),
                  replacement)
            << "at input offset " << event.position;
        previousEnd = event.outputOffset + static_cast<int64_t>(replacement.size());
    }
    // The last replacement is that of the last bytes: the rest of the output is their copy.
    EXPECT_EQ(output.substr(static_cast<std::size_t>(previousEnd)), "-");
}

// The aborted line carries the length of what the finished passes wrote.
TEST(RunControl, TheAbortedLineCarriesTheOutputsLength) {
    std::string input;
    for (int i = 0; i < 50'000; ++i)
        input += "ab-";
    TempDirectory dir;
    Tables tables({"ab"}, {"long replacement"});
    RecordingHost host;
    bool stop = false;
    host.OnDispatch(1000, [&] { stop = true; });
    OffsetLog log;
    const ReplaceOutcome outcome =
        RunReplacement({&stop, nullptr, &host}, nullptr, dir.Write("in", input), dir.Name("out"),
                       tables.patterns, tables.replacements, &log);
    ASSERT_EQ(outcome.kind, ReplaceOutcome::Kind::Stopped);
    ASSERT_FALSE(log.events.empty());
    EXPECT_EQ(log.events.back().kind, LogEvent::Kind::Aborted);
    EXPECT_EQ(log.events.back().outputOffset,
              static_cast<int64_t>(ReadWholeFile(dir.Name("out")).size()));
}

} // namespace
