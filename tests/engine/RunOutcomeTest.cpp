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

} // namespace
