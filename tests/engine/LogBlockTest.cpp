// A log display that takes the replacements in blocks gets what a display that takes them one
// by one gets, in the same order among the other lines, pauses and measures: on random dense
// runs with stops and trace flips (with the line the Trace button adds inside the dispatch)
// at random dispatches, and on a run whose output fails mid-block. The progress steps and the
// dispatches stay one per pass.
#include "ArrayObject.h"
#include "EngineRuns.h"
#include "Exceptions.h"
#include "RecordingDisplays.h"
#include "RecordingHost.h"
#include "ReplaceEngine.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Random = std::mt19937_64;

struct BlockRun {
    std::optional<ReplaceOutcome::Kind> outcome; // empty when an error left the call
    std::string error;
    bool outputExists = false;
    std::string output;
    std::vector<std::string> entries;
    std::vector<RecordingProgress::Event> progress;
    int dispatches = 0;
    std::size_t largestBlock = 0;
};

// The case's tables, flags and host (its progress and log switches aside), with a log that
// takes blocks of `block`; the output to outputTarget when one is given.
BlockRun runWithBlock(const RunCase& run, std::size_t block, const std::string& outputTarget = {}) {
    TempDirectory folder;
    const std::string inputName = folder.Write("input.bin", run.input);
    const std::string outputName = outputTarget.empty() ? folder.Name("output.bin") : outputTarget;
    TByteArray patterns;
    TStringArray replacements;
    LoadPatternTable(patterns, run.patterns);
    replacements.LoadFromStrings(run.replacements);

    RecordingProgress progress;
    BlockRecordingLog log(block);
    RecordingHost host;
    bool abortFlag = run.abortAtStart;
    bool traceFlag = run.traceAtStart;
    if (run.abortAtDispatch > 0) host.OnDispatch(run.abortAtDispatch, [&] { abortFlag = true; });
    // As the window's Trace button: the flag, and a line after every replacement found so far.
    for (int at : run.traceToggles)
        host.OnDispatch(at, [&] {
            traceFlag = !traceFlag;
            log.Add(LogEvent::TraceSwitched());
        });
    const RunControl control{&abortFlag, &traceFlag, run.withApplication ? &host : nullptr};

    BlockRun seen;
    try {
        seen.outcome =
            RunReplacement(control, &progress, inputName, outputName, patterns, replacements, &log)
                .kind;
    } catch (const Exception& error) {
        seen.error = error.Message();
    }
    seen.entries = log.Entries();
    seen.progress = progress.Events();
    seen.dispatches = host.Dispatches();
    seen.largestBlock = log.LargestBlock();
    if (outputTarget.empty()) {
        seen.outputExists = std::filesystem::exists(outputName);
        if (seen.outputExists) seen.output = ReadWholeFile(outputName);
    }
    return seen;
}

// Where two runs first part, or empty.
std::string firstDifference(const BlockRun& one, const BlockRun& block) {
    if (one.outcome != block.outcome || one.error != block.error)
        return "outcome or error: '" + one.error + "' against '" + block.error + "'";
    if (one.outputExists != block.outputExists || one.output != block.output) return "output";
    for (std::size_t i = 0; i < one.entries.size() && i < block.entries.size(); ++i)
        if (one.entries[i] != block.entries[i])
            return "log entry " + std::to_string(i) + ": '" + one.entries[i] + "' against '" +
                   block.entries[i] + "'";
    if (one.entries.size() != block.entries.size())
        return "log entries: " + std::to_string(one.entries.size()) + " against " +
               std::to_string(block.entries.size());
    if (one.progress != block.progress) return "progress";
    if (one.dispatches != block.dispatches)
        return "dispatches: " + std::to_string(one.dispatches) + " against " +
               std::to_string(block.dispatches);
    return {};
}

int64_t between(Random& random, int64_t low, int64_t high) {
    return std::uniform_int_distribution<int64_t>(low, high)(random);
}

// Dense: a two-letter alphabet and patterns of one to three of its letters, so that most
// passes find an occurrence and a run has thousands of them, up to a few windows of input.
RunCase randomCase(Random& random) {
    RunCase run;
    const auto size = static_cast<std::size_t>(between(random, 0, 120'000));
    for (std::size_t i = 0; i < size; ++i)
        run.input.push_back(between(random, 0, 3) == 0 ? 'b' : 'a');
    const int64_t count = between(random, 1, 4);
    for (int64_t i = 0; i < count; ++i) {
        std::string pattern;
        for (int64_t j = between(random, 1, 3); j > 0; --j)
            pattern.push_back(between(random, 0, 1) == 0 ? 'a' : 'b');
        run.patterns.push_back(pattern);
        run.replacements.push_back(std::string(static_cast<std::size_t>(between(random, 0, 4)),
                                               static_cast<char>('0' + i)));
    }
    run.withApplication = between(random, 0, 5) != 0;
    run.traceAtStart = between(random, 0, 3) == 0;
    if (between(random, 0, 2) == 0)
        run.abortAtDispatch = static_cast<int>(between(random, 1, 30'000));
    for (int64_t i = between(random, 0, 3); i > 0; --i)
        run.traceToggles.push_back(static_cast<int>(between(random, 1, 30'000)));
    return run;
}

TEST(LogBlocks, BlocksGiveTheLinesOfOneByOneOnRandomRuns) {
    const std::size_t blocks[] = {2, 3, 7, 64, 1000, 4096, 100'000};
    std::size_t largest = 0;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        Random random(seed);
        const RunCase run = randomCase(random);
        const std::size_t block = blocks[seed % std::size(blocks)];
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(run.input.size()) +
                     " bytes, blocks of " + std::to_string(block) + ", abort at dispatch " +
                     std::to_string(run.abortAtDispatch));
        const BlockRun one = runWithBlock(run, 1);
        const BlockRun inBlocks = runWithBlock(run, block);
        EXPECT_LE(one.largestBlock, 1u);
        EXPECT_EQ(firstDifference(one, inBlocks), "");
        largest = std::max(largest, inBlocks.largestBlock);
    }
    // The cases do reach full blocks of the larger sizes.
    EXPECT_GE(largest, 4096u);
}

// Each of these stops the run or adds a line between two replacements: the block goes over
// before it, never after.
TEST(LogBlocks, ABlockGoesOverBeforeEveryLineThatFollowsIt) {
    RunCase dense;
    dense.input = std::string(50'000, 'a');
    dense.patterns = {"aa", "a"};
    dense.replacements = {"x", "yy"};
    struct Step {
        const char* name;
        bool traceAtStart;
        int abortAtDispatch;
        std::vector<int> traceToggles;
    };
    const std::vector<Step> steps = {
        {"a stop after 100 passes", false, 100, {}},
        {"a stop after the first pass", false, 1, {}},
        {"trace from the start", true, 0, {}},
        {"trace switched on and off", false, 0, {50, 51, 900, 2000}},
        {"trace on, then a stop", false, 5000, {4000}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        RunCase run = dense;
        run.traceAtStart = step.traceAtStart;
        run.abortAtDispatch = step.abortAtDispatch;
        run.traceToggles = step.traceToggles;
        const BlockRun one = runWithBlock(run, 1);
        const BlockRun inBlocks = runWithBlock(run, 4096);
        EXPECT_EQ(firstDifference(one, inBlocks), "");
    }
}

#ifndef _WIN32
// The output refuses its bytes while the passes run: the replacements found until then still
// reach the log, as each reached it when it was found.
TEST(LogBlocks, AFailedRunHandsOverTheReplacementsItHeld) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    RunCase run;
    for (int i = 0; i < 200'000; ++i)
        run.input += "Bonjour chien ";
    run.patterns = {"Bonjour", "chien"};
    run.replacements = {"Salut les coains", "loup"};
    const BlockRun one = runWithBlock(run, 1, "/dev/full");
    const BlockRun inBlocks = runWithBlock(run, 4096, "/dev/full");
    EXPECT_FALSE(one.error.empty());
    // At least the replacement whose bytes were refused (each one, with the small buffers).
    EXPECT_GE(one.entries.size(), 2u);
    EXPECT_EQ(firstDifference(one, inBlocks), "");
}
#endif

} // namespace
