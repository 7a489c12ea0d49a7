// The engine in each matching mode on files: random inputs and tables whose alphabets mix
// letter cases, word and non-word bytes, lengths around the window's edges and occurrences at
// the input's last bytes, each run's output and log against the plain rule (ModeModel.h), and
// the model itself against perl's alternation with the same modes, the rule users know from
// perl -pe 's/(?<![A-Za-z0-9_])(?:p0|p1|...)(?![A-Za-z0-9_])/.../gaai'.
#include "ArrayObject.h"
#include "ModeModel.h"
#include "PerlAlternation.h"
#include "RandomText.h"
#include "RecordingDisplays.h"
#include "ReplaceEngine.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

struct EngineRun {
    bool result = false;
    std::string output;
    std::vector<std::string> lines;
};

EngineRun runEngine(const std::string& input, const std::vector<std::string>& patterns,
                    const std::vector<std::string>& replacements, const MatchModes& modes) {
    const TempDirectory dir;
    TByteArray patternTable;
    LoadPatternTable(patternTable, patterns);
    TStringArray replacementTable;
    replacementTable.LoadFromStrings(replacements);
    RecordingLog log;
    const bool off = false;
    EngineRun run;
    run.result = ReplacePatterns(nullptr, dir.Write("in", input), dir.Name("out"), patternTable,
                                 replacementTable, &log, &off, &off, modes);
    run.output = ReadWholeFile(dir.Name("out"));
    run.lines = log.Lines();
    return run;
}

std::vector<std::string> expectedLines(const std::vector<ModeOccurrence>& found,
                                       std::size_t patterns) {
    std::vector<std::string> lines;
    std::vector<int> counts(patterns, 0);
    for (const ModeOccurrence& o : found) {
        lines.push_back("at " + std::to_string(o.start) + ": pattern " + std::to_string(o.pattern) +
                        " replaced");
        ++counts[o.pattern];
    }
    lines.push_back(" ");
    lines.push_back("Found occurences:");
    for (std::size_t i = 0; i < patterns; ++i)
        lines.push_back(std::to_string(counts[i]) + " pattern " + std::to_string(i));
    return lines;
}

// "<i>", the replacement of pattern i.
std::string marker(std::size_t i) {
    std::string text(1, '<');
    text += std::to_string(i);
    text += '>';
    return text;
}

const MatchModes allModes[] = {{true, false}, {false, true}, {true, true}};

struct Table {
    const char* name;
    std::vector<std::string> patterns;
};

// A table for each search the engine picks, in both letter cases and with prefixes of each
// other in both priority orders.
const Table tables[] = {
    {"short patterns", {"Ab", "a", "b_1", "AB.b"}},
    {"automaton", {"abAB_ab", "Ba ab", "b1b1b1b1b"}},
    {"backward", {"aBaBaBaBaB", "ab", "abAB.", "a"}},
    {"first-byte table", {"a", "B", "ab", "ba", "aa", "bb", "a.", "b.", "_a", ".b"}},
};

TEST(MatchModesRuns, RandomInputsAroundTheWindowsEdgesFollowTheRuleAndPerl) {
    // Mixed bytes, and long runs of word bytes (passed over at once where a candidate fails)
    // that cross the windows' and the buffers' edges.
    const std::string alphabets[] = {"aAbB _.1\xC1\xE1",
                                     std::string(40, 'a') + std::string(40, 'A') + "bB_1 ."};
    std::mt19937 random(2026);
    const std::size_t window = 32768;
    const std::size_t sizes[] = {
        0, 1, 5, 11, 300, window - 7, window + 3, 2 * window - 1, 3 * window + 17};
    int perlChecks = 0;
    for (const Table& table : tables) {
        std::vector<std::string> replacements;
        for (std::size_t i = 0; i < table.patterns.size(); ++i)
            replacements.push_back(marker(i));
        for (const std::size_t size : sizes)
            for (const std::string& alphabet : alphabets) {
                const std::string input = RandomText(random, alphabet, size);
                for (const MatchModes& modes : allModes) {
                    SCOPED_TRACE(std::string(table.name) + ", " + std::to_string(size) +
                                 " bytes, " + (modes.ignoreCase ? "ignore case " : "") +
                                 (modes.wholeWords ? "whole words" : ""));
                    const auto [found, output] =
                        ModeReplace(input, table.patterns, replacements, modes);
                    const EngineRun run = runEngine(input, table.patterns, replacements, modes);
                    EXPECT_TRUE(run.result);
                    EXPECT_EQ(run.output, output);
                    EXPECT_EQ(run.lines, expectedLines(found, table.patterns.size()));
                    if (PerlRuns() && size < 2 * window) {
                        EXPECT_EQ(PerlAlternationOutput(input, table.patterns, replacements, modes),
                                  output);
                        ++perlChecks;
                    }
                }
            }
    }
    if (!PerlRuns()) GTEST_SKIP() << "perl is missing: the rule was checked against the model only";
    EXPECT_GT(perlChecks, 0);
}

// The input's last bytes, where only patterns that still fit can occur, and the byte before
// them that the passes read.
TEST(MatchModesRuns, TheLastBytesAndTheByteBeforeThem) {
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> patterns;
        MatchModes modes;
        std::string output;
    };
    const std::string fill(40000, '.');
    const Case cases[] = {
        {"a word at the very end",
         fill + " CAT",
         {"cat", "concatenate"},
         {true, true},
         fill + " <0>"},
        {"a word byte just before the last bytes",
         fill + "xcat",
         {"cat", "concatenate"},
         {false, true},
         fill + "xcat"},
        {"a longer pattern after a shorter one followed by a word byte",
         fill + "foobar",
         {"foo", "foobar", "concatenation"},
         {false, true},
         fill + "<1>"},
        {"a pattern that does not fit leaves the start to the next",
         fill + " aB",
         {"abc", "ab"},
         {true, false},
         fill + " <1>"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> replacements;
        for (std::size_t i = 0; i < c.patterns.size(); ++i)
            replacements.push_back(marker(i));
        EXPECT_EQ(ModeReplace(c.input, c.patterns, replacements, c.modes).second, c.output)
            << "model: " << c.name;
        EXPECT_EQ(runEngine(c.input, c.patterns, replacements, c.modes).output, c.output) << c.name;
    }
}

} // namespace
