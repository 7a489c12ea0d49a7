// bytereplace-cli when memory runs out (a limit set with ulimit -v): at every stage, reading
// the patterns file, building the tables and their search, the run ends with status 2 and a
// message that says what the memory was for, and the old output is kept as it was; never a
// crash.
#include "CliProcess.h"
#include "Sanitizers.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

namespace fs = std::filesystem;

TEST(Memory, ALimitAtAnyStageEndsWithStatusTwoAndItsReasonAndKeepsTheOutput) {
    if (RunsUnderSanitizers())
        GTEST_SKIP() << "the sanitizers reserve more address space than any limit";
    TempDirectory dir;
    const std::string patterns = dir.Name("pairs.tsv");
    {
        std::ofstream file(patterns, std::ios::binary);
        char line[64];
        for (int i = 0; i < 1'500'000; ++i) {
            const int length = std::snprintf(line, sizeof line, "w%07d\tr%d\n", i, i);
            file.write(line, length);
        }
    }
    const std::string input = dir.Write("input", "w0000042 w1499999 x\n");
    const std::string output = dir.Write("output", "old\n");
    std::set<std::string> stages;
    bool completed = false;
    // From a limit the patterns file does not fit in, through the tables and the search, to
    // one the whole run fits in (in steps that each stage falls in: the run takes about 150 MB).
    for (const int megabytes : {60, 90, 100, 125, 135, 250, 500, 2000}) {
        SCOPED_TRACE(megabytes);
        const CliResult result =
            RunShell("ulimit -v " + std::to_string(megabytes * 1024) + " && \"$CLI\" -y -q -f '" +
                     patterns + "' '" + input + "' '" + output + "'");
        if (result.status == 0) {
            completed = true;
            EXPECT_EQ(ReadWholeFile(output), "r42 r1499999 x\n");
            continue;
        }
        ASSERT_EQ(result.status, 2) << result.err;
        EXPECT_EQ(ReadWholeFile(output), "old\n");
        EXPECT_EQ(result.err.find("bad_alloc"), std::string::npos) << result.err;
        for (const char* stage :
             {"bytereplace-cli: not enough memory for the patterns of \"",
              "bytereplace-cli: not enough memory for the tables of 1500000 patterns\n",
              "bytereplace-cli: Not enough memory to build the search for 1500000 patterns (12.0 "
              "MB)\n"})
            if (result.err.rfind(stage, 0) == 0) stages.insert(stage);
        EXPECT_TRUE(result.err.rfind("bytereplace-cli: not enough memory", 0) == 0 ||
                    result.err.rfind("bytereplace-cli: Not enough memory", 0) == 0)
            << result.err;
    }
    EXPECT_TRUE(completed);
    EXPECT_TRUE(stages.count("bytereplace-cli: not enough memory for the patterns of \""));
    EXPECT_GE(stages.size(), 2u);
    EXPECT_EQ(EntryNames(dir.Path()), (std::set<std::string>{"pairs.tsv", "input", "output"}));
}

} // namespace
