// The command line at the edges a user meets: escapes and hexadecimal digits at the ends of
// their ranges and in both cases, a patterns file that is a folder or whose last line has no
// line break, options before the patterns, and the log's aborted record after a replacement
// that changed the length.
#include "CaseTable.h"
#include "CliProcess.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace std::string_literals;

// Bytes after the occurrences that no pattern matches.
const std::string pad = "........";

struct EdgeCase {
    const char* name;
    // {in}, {out}, {pairs} and {dir} stand for the files of the case's own folder.
    std::vector<std::string> arguments;
    std::string input;
    int status;
    std::string output;  // when status is 0
    std::string message; // part of standard error; empty: nothing there
    std::string pairs = "";
};

const EdgeCase cases[] = {
    {"\\x9a, above 0x7f and lower-case",
     {"-q", "-p", "\\x9a", "-r", "<9a>", "{in}", "{out}"},
     "a\x9a"
     "b\x99\x9b" +
         pad,
     0,
     "a<9a>b\x99\x9b" + pad,
     ""},
    {"\\xA0, upper-case",
     {"-q", "-p", "\\xA0", "-r", "<a0>", "{in}", "{out}"},
     "\xa0\xa1\x9f" + pad,
     0,
     "<a0>\xa1\x9f" + pad,
     ""},
    {"--hex 9A",
     {"-q", "--hex", "-p", "9A", "-r", "3c3e", "{in}", "{out}"},
     "\x9a\x9b\xa9" + pad,
     0,
     "<>\x9b\xa9" + pad,
     ""},
    {"--hex af and AF are one byte",
     {"-q", "--hex", "-p", "af", "-r", "31", "-p", "AF", "-r", "32", "{in}", "{out}"},
     "\xaf\xfa\xaf" + pad,
     0,
     "1\xfa"
     "1" +
         pad,
     "pattern 1 \"\\xaf\" can never match: pattern 0 \"\\xaf\" comes first and is the same\n"},
    {"-f names a folder", {"-f", "{dir}", "{in}", "{out}"}, "abc", 2, "", "Is a directory"},
    {"a patterns file without a final line break",
     {"-q", "-f", "{pairs}", "{in}", "{out}"},
     "one two" + pad,
     0,
     "1 2" + pad,
     "",
     "one\t1\ntwo\t2"},
    {"-r before -p, then both names",
     {"-q", "-r", "X", "-p", "a", "{in}", "{out}"},
     "banana" + pad,
     0,
     "bXnXnX" + pad,
     ""},
};

TEST(CommandLineEdges, TableOfCases) {
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        RunCase({.arguments = c.arguments,
                 .input = c.input,
                 .pairs = c.pairs,
                 .stdinBytes = std::nullopt,
                 .status = c.status,
                 .output = c.status == 0 ? std::optional(c.output) : std::nullopt,
                 .message = c.message},
                dir);
    }
}

// 1 TiB, "Bonjour" first and zeros after: far too long to end before the signal.
std::string sparseBonjour(const TempDirectory& dir) {
    const std::string name = dir.Write("in", "Bonjour");
    EXPECT_EQ(::truncate(name.c_str(), int64_t{1} << 40), 0);
    return name;
}

// Until the child has written some output (to /dev/null, so no file shows it): its first
// passes, the replacement among them, are done. A hang guard, not a measure.
bool waitForWrites(pid_t child) {
    const std::string io = "/proc/" + std::to_string(child) + "/io";
    for (int i = 0; i < 30'000; ++i) {
        std::ifstream file(io);
        std::string line;
        while (std::getline(file, line))
            if (line.rfind("wchar:", 0) == 0 && std::stoll(line.substr(6)) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(CommandLineEdges, TheAbortedRecordCountsTheOutputThatAReplacementLengthened) {
    // "Bonjour" (7 bytes) became "Salut les coains" (16): the output runs 9 bytes ahead.
    const struct {
        const char* format;
        const char* prefix;
        const char* between;
    } formats[] = {
        {"tsv", "aborted\t", "\t"},
        {"json", R"({"event":"aborted","input_offset":)", R"(,"output_offset":)"},
    };
    for (const auto& f : formats) {
        SCOPED_TRACE(f.format);
        TempDirectory dir;
        const std::string in = sparseBonjour(dir);
        // The output's bytes are not looked at: /dev/null.
        CliProcess child(WithWindowTable(
            {"-q", "--log=" + dir.Name("log"), "--log-format", f.format, in, "/dev/null"}));
        ASSERT_TRUE(child.WaitUntilCatching(SIGTERM));
        ASSERT_TRUE(waitForWrites(child.Pid()));
        child.Signal(SIGTERM);
        const CliResult result = child.Wait();
        EXPECT_EQ(result.status, 143) << result.err;
        const std::string log = ReadWholeFile(dir.Name("log"));
        const std::size_t last = log.rfind('\n', log.size() - 2) + 1;
        const std::string aborted = log.substr(last);
        ASSERT_EQ(aborted.rfind(f.prefix, 0), 0u) << log;
        const std::string numbers = aborted.substr(std::strlen(f.prefix));
        const int64_t input = std::stoll(numbers);
        const std::size_t between = numbers.find(f.between);
        ASSERT_NE(between, std::string::npos) << aborted;
        const int64_t output = std::stoll(numbers.substr(between + std::strlen(f.between)));
        EXPECT_GT(input, 0);
        EXPECT_EQ(output, input + 9) << aborted;
    }
}

} // namespace
