// The run's log: its three formats on one small input, a dry run against a real run, and a
// log target that refuses bytes.
#include "CliProcess.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

// "Bonjour" grows by 9 bytes and "chien" shrinks by 1: the output offsets show both.
const std::string smallInput = "xx Bonjour yy chien zz....";

// Pairs a --log-format value with the whole log expected for smallInput, so one test body serves
// the three formats.
struct FormatCase {
    const char* format;
    // Compared byte for byte, so it holds every line break and, in the text form, the line made of
    // a single space.
    std::string log;
};

// Offsets count from 0. "Bonjour" fills bytes 3 to 9, so the pass after it stands at 10; "chien"
// fills 14 to 18, so the next stands at 19. In the output "chien" has moved by the 9 bytes gained
// before it: 14 + 9 = 23. The text form gives only the input offset.
const FormatCase formats[] = {
    {"text", "0  26  0 before read\n"
             "at 3: pattern 0 replaced\n"
             "10  26  -1\n"
             "10  26  0 before read\n"
             "at 14: pattern 1 replaced\n"
             "19  26  -1\n"
             " \n"
             "Found occurences:\n"
             "1 pattern 0\n"
             "1 pattern 1\n"},
    {"tsv", "before-read\t0\t26\n"
            "replacement\t0\t3\t3\n"
            "after-pass\t10\t26\n"
            "before-read\t10\t26\n"
            "replacement\t1\t14\t23\n"
            "after-pass\t19\t26\n"
            "count\t0\t1\n"
            "count\t1\t1\n"
            "total\t2\n"},
    {"json", R"({"event":"before-read","input_offset":0,"input_size":26}
{"event":"replacement","pattern":0,"input_offset":3,"output_offset":3}
{"event":"after-pass","input_offset":10,"input_size":26}
{"event":"before-read","input_offset":10,"input_size":26}
{"event":"replacement","pattern":1,"input_offset":14,"output_offset":23}
{"event":"after-pass","input_offset":19,"input_size":26}
{"event":"summary","replacements":2,"counts":[1,1]}
)"},
};

// Each format is run twice over the same input, first with the log on standard output and then in
// a file, and both must give the same bytes. The two runs also spell --log-format both ways, as a
// separate argument and with '='.
TEST(Log, FormatsOfASmallRunWithTrace) {
    for (const FormatCase& c : formats) {
        SCOPED_TRACE(c.format);
        TempDirectory dir;
        const std::string in = dir.Write("in", smallInput);
        const CliResult toStdout = RunCli(WithWindowTable(
            {"-q", "--trace", "--log", "--log-format", c.format, in, dir.Name("out")}));
        EXPECT_EQ(toStdout.status, 0) << toStdout.err;
        EXPECT_EQ(toStdout.out, c.log);
        EXPECT_EQ(ReadWholeFile(dir.Name("out")), "xx Salut les coains yy loup zz....");

        // Over an older log that is longer than the new one: only the new log is left.
        dir.Write("log", std::string(100000, '#') + "\n");
        // By now both out and log exist from the steps above, hence the -y that the first run does
        // without.
        const CliResult toFile =
            RunCli(WithWindowTable({"-q", "-y", "--trace", "--log=" + dir.Name("log"),
                                    "--log-format=" + std::string(c.format), in, dir.Name("out")}));
        EXPECT_EQ(toFile.status, 0) << toFile.err;
        // A log sent to a file must not be echoed on standard output as well.
        EXPECT_EQ(toFile.out, "");
        EXPECT_EQ(ReadWholeFile(dir.Name("log")), c.log);
    }
}

// Several windows of input, occurrences across window edges and near the end.
std::string manyWindowsInput() {
    std::string input;
    // The fixed seed makes every call return the same bytes, so offsets seen in a failure can be
    // reproduced.
    uint32_t state = 12345;
    while (input.size() < 200000) {
        // Unsigned arithmetic wraps modulo 2^32, which is well defined. The low bits of such a
        // generator repeat quickly, so the pick is taken from the high ones.
        state = state * 1103515245 + 12345;
        const uint32_t pick = (state >> 16) % 100;
        // Of the 100 picks, 0 to 2 give "Bonjour", 3 to 5 give "chien" and the others a run of 1
        // to 40 'a': 39 gives 40 of them, 40 gives 1. The filler shares no letter with "chien" or
        // "Bonjour", so it cannot form an extra match.
        input += pick < 3 ? "Bonjour" : pick < 6 ? "chien" : std::string(1 + pick % 40, 'a');
    }
    // Puts a match on the very last bytes of the input.
    return input + "chien";
}

TEST(Log, DryRunGivesTheRealRunsLogAndLeavesTheOutputAlone) {
    TempDirectory dir;
    const std::string in = dir.Write("in", manyWindowsInput());
    // The content is a marker: a dry run that wrote or emptied its output would change it.
    const std::string out = dir.Write("out", "kept");
    for (const char* format : {"text", "tsv", "json"}) {
        SCOPED_TRACE(format);
        const std::vector<std::string> common = WithWindowTable(
            {"-q", "-y", "--trace", "--log", "--log-format=" + std::string(format), in});
        std::vector<std::string> dry = common, real = common;
        dry.insert(dry.end(), {"--dry-run", out});
        const CliResult dryRun = RunCli(dry);
        EXPECT_EQ(dryRun.status, 0) << dryRun.err;
        EXPECT_EQ(ReadWholeFile(out), "kept");

        // The real run writes to another file, so the logs can be equal only if they don't depend
        // on the output's name. From the second format on this file already exists, which -y
        // covers.
        real.push_back(dir.Name("real"));
        const CliResult realRun = RunCli(real);
        EXPECT_EQ(realRun.status, 0) << realRun.err;
        // Without this, two empty or nearly empty logs would pass as equal.
        EXPECT_GT(realRun.out.size(), 10000u);
        EXPECT_EQ(dryRun.out, realRun.out);
    }
}

TEST(Log, TsvOffsetsPointAtThePatternInTheInputAndItsReplacementInTheOutput) {
    TempDirectory dir;
    const std::string input = manyWindowsInput();
    const std::string in = dir.Write("in", input);
    // There is no --trace here, so the log is expected to open directly with its replacement
    // lines; a before-read line would end the loop below at once.
    const CliResult run =
        RunCli(WithWindowTable({"-q", "--log", "--log-format=tsv", in, dir.Name("out")}));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string output = ReadWholeFile(dir.Name("out"));
    const std::string patterns[] = {"Bonjour", "chien"};
    const std::string replacements[] = {"Salut les coains", "loup"};
    std::istringstream lines(run.out);
    std::string kind;
    int replacementLines = 0;
    // Stops at the first line of another kind and leaves that word in kind for the check after the
    // loop. A log that breaks off after a replacement leaves "replacement" there, and that check
    // fails.
    while (lines >> kind && kind == "replacement") {
        int pattern = 0;
        std::size_t inputOffset = 0, outputOffset = 0;
        lines >> pattern >> inputOffset >> outputOffset;
        // Must come before the comparisons, since pattern indexes the two arrays of two entries.
        ASSERT_TRUE(pattern == 0 || pattern == 1);
        ASSERT_EQ(input.compare(inputOffset, patterns[pattern].size(), patterns[pattern]), 0)
            << inputOffset;
        ASSERT_EQ(output.compare(outputOffset, replacements[pattern].size(), replacements[pattern]),
                  0)
            << outputOffset;
        ++replacementLines;
    }
    // Guards against a loop that checked next to nothing. Pieces average about 19 bytes and 6 in
    // 100 are patterns, so 200000 bytes hold roughly 640 matches.
    EXPECT_GT(replacementLines, 100);
    EXPECT_EQ(kind, "count");
}

// Left out on Windows: it has no device that refuses bytes as /dev/full does, and the fault
// injector cannot reach into the child process.
#ifndef _WIN32
struct FailingTarget {
    const char* name;
    // Adds 300000 matches to the input, so that the log becomes large.
    bool dense;
    // Chooses between a bare --log with standard output on /dev/full and --log=/dev/full.
    bool toStdout;
    // The text without the program's name in front and the line break behind, which the check
    // adds.
    const char* message;
};

TEST(Log, ATargetThatRefusesBytesExitsTwo) {
    // A small log fails when it is written out at the end, a large one during the run.
    const FailingTarget targets[] = {
        {"small log to --log=/dev/full", false, false,
         "Error writing file \"/dev/full\". No space left on device"},
        {"large log to --log=/dev/full", true, false,
         "Error writing file \"/dev/full\". No space left on device"},
        {"small log to standard output on /dev/full", false, true,
         "Error writing standard output. No space left on device"},
        {"large log to standard output on /dev/full", true, true,
         "Error writing standard output. No space left on device"},
    };
    for (const FailingTarget& target : targets) {
        SCOPED_TRACE(target.name);
        TempDirectory dir;
        std::string input = smallInput;
        if (target.dense)
            for (int i = 0; i < 300000; ++i)
                input += "chien";
        const std::string in = dir.Write("in", input);
        const CliResult result =
            target.toStdout ? RunCli(WithWindowTable({in, dir.Name("out"), "--log"}), "/dev/full")
                            : RunCli(WithWindowTable({"--log=/dev/full", in, dir.Name("out")}));
        EXPECT_EQ(result.status, 2);
        // The whole of standard error is compared, so the failure must be reported once and with
        // nothing around it.
        EXPECT_EQ(result.err, std::string("bytereplace-cli: ") + target.message + "\n");
    }
}

// NFS and quotas may report a lost write only when the file is closed.
TEST(Log, ALogWhoseCloseReportsAnErrorExitsTwo) {
    TempDirectory dir;
    const std::string in = dir.Write("in", smallInput);
    // This path is used three times: as the file whose close is to fail, as the log target, and in
    // the expected message.
    const std::string log = dir.Name("run.log");
    // The sanitizers' runtime wants to come first; the preloaded library does not mind.
    const CliResult result =
        RunShell("ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" "
                 "LD_PRELOAD='" BYTEREPLACE_FAILING_CLOSE "' BYTEREPLACE_FAIL_CLOSE='" +
                 log + "' \"$CLI\" -q -p chien -r loup --log='" + log + "' '" + in + "' '" +
                 dir.Name("out") + "'");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
              "bytereplace-cli: Error writing file \"" + log + "\". Input/output error\n");
}
#endif

} // namespace
