// The command line as a user meets it: one table of command lines, good and bad, each with
// the exit status, the output file's bytes and the message it must give.
#include "CliProcess.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

using namespace std::string_literals;

struct Case {
    const char* name;
    // {in}, {out}, {pairs} and {dir} stand for the files of the case's own folder.
    std::vector<std::string> arguments;
    std::string input;
    int status;
    // nullopt: OUTPUT must not exist afterwards.
    std::optional<std::string> output;
    // Part of standard error; empty: standard error must be empty.
    std::string message;
    std::string pairs = "";
};

// "line 1" to "line COUNT", each followed by end.
std::string numberedLines(int count, const std::string& end) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text.append("line ").append(std::to_string(i)).append(end);
    return text;
}

const Case cases[] = {
    {"to the last byte: every CR LF of a file, the last line's too",
     {"-q", "-p", "\\r\\n", "-r", "\\n", "{in}", "{out}"},
     numberedLines(128, "\r\n"),
     0,
     numberedLines(128, "\n"),
     ""},
    {"to the last byte: an occurrence that ends the input",
     {"-q", "-p", "world", "-r", "there", "{in}", "{out}"},
     "hello world",
     0,
     "hello there",
     ""},
    {"to the last byte: a pattern longer than the input holds back no other",
     {"-q", "-p", "x", "-r", "y", "-p", std::string(54, 'z'), "-r", "w", "{in}", "{out}"},
     std::string(37, 'x'),
     0,
     std::string(37, 'y'),
     ""},
    {"default table",
     {"{in}", "{out}"},
     "Bonjour, chien",
     0,
     "Salut les coains, loup",
     "2 replacements; 14 bytes read, 22 bytes written"},
    {"default patterns, given replacements",
     {"-q", "-r", "Hi", "-r", "dog", "{in}", "{out}"},
     "Bonjour chien",
     0,
     "Hi dog",
     ""},
    {"escape \\\\", {"-q", "-p", "a\\\\b", "-r", "X", "{in}", "{out}"}, "a\\b", 0, "X", ""},
    {"escape \\n", {"-q", "-p", "a\\nb", "-r", "X", "{in}", "{out}"}, "a\nb", 0, "X", ""},
    {"escape \\r", {"-q", "-p", "a\\rb", "-r", "X", "{in}", "{out}"}, "a\rb", 0, "X", ""},
    {"escape \\t", {"-q", "-p", "a\\tb", "-r", "X", "{in}", "{out}"}, "a\tb", 0, "X", ""},
    {"escape \\0", {"-q", "-p", "a\\0b", "-r", "X", "{in}", "{out}"}, "a\0b"s, 0, "X", ""},
    {"escape \\xHH, both cases",
     {"-q", "-p", "\\xfF\\x41", "-r", "\\x00\\x7e", "{in}", "{out}"},
     "\xff"
     "A",
     0,
     "\0\x7e"s,
     ""},
    {"a replacement may be empty",
     {"-q", "-p", "ab", "-r", "", "{in}", "{out}"},
     "xaby",
     0,
     "xy",
     ""},
    {"a value starting with '-'",
     {"-q", "--pattern=-x", "--replacement=+", "{in}", "{out}"},
     "a-xb",
     0,
     "a+b",
     ""},
    {"unknown escape",
     {"-p", "ab\\qc", "-r", "X", "{in}", "{out}"},
     "abc",
     3,
     std::nullopt,
     "--pattern \"ab\\qc\": unknown escape \\q at position 3"},
    {"\\x with one digit",
     {"-p", "a", "-r", "x\\x4", "{in}", "{out}"},
     "abc",
     3,
     std::nullopt,
     "--replacement \"x\\x4\": \\x needs two hex digits at position 2"},
    {"lone backslash at the end",
     {"-p", "a\\", "-r", "X", "{in}", "{out}"},
     "abc",
     3,
     std::nullopt,
     "--pattern \"a\\\": nothing after \\ at position 2"},
    {"hex",
     {"-q", "--hex", "-p", "426f6E", "-r", "00ff", "{in}", "{out}"},
     "xBony",
     0,
     "x\0\xffy"s,
     ""},
    {"hex with odd digits",
     {"--hex", "-p", "426", "-r", "00", "{in}", "{out}"},
     "B",
     3,
     std::nullopt,
     "--pattern \"426\": an odd number of hex digits (3)"},
    {"hex with a bad digit",
     {"--hex", "-p", "42", "-r", "0g", "{in}", "{out}"},
     "B",
     3,
     std::nullopt,
     "--replacement \"0g\": not a hex digit at position 2"},
    {"patterns file",
     {"-q", "-f", "{pairs}", "{in}", "{out}"},
     "one two\tthree",
     0,
     "1 2\n3",
     "",
     "# numbers\none\t1\n\ntwo\\tthree\t2\\n3\n"},
    {"patterns file before -p pairs",
     {"-q", "-f", "{pairs}", "-p", "ab", "-r", "Y", "{in}", "{out}"},
     "abc",
     0,
     "Xc",
     "",
     "ab\tX\n"},
    {"patterns file in hex",
     {"-q", "--hex", "-f", "{pairs}", "{in}", "{out}"},
     "AB",
     0,
     "aB",
     "",
     "41\t61\n"},
    {"patterns file line without a tab",
     {"-f", "{pairs}", "{in}", "{out}"},
     "abc",
     3,
     std::nullopt,
     "{pairs}:3: no tab between the pattern and the replacement",
     "# comment\na\tb\nc d\n"},
    {"patterns file line with a bad escape",
     {"-f", "{pairs}", "{in}", "{out}"},
     "abc",
     3,
     std::nullopt,
     "{pairs}:2: unknown escape \\y at column 5",
     "a\tb\nc\tdd\\y\n"},
    {"patterns file line with two tabs",
     {"-f", "{pairs}", "{in}", "{out}"},
     "abc",
     3,
     std::nullopt,
     "{pairs}:1: more than one tab",
     "a\tb\tc\n"},
    {"patterns file missing",
     {"-f", "{dir}/none", "{in}", "{out}"},
     "abc",
     2,
     std::nullopt,
     "Cannot open file \"{dir}/none\". No such file or directory"},
    {"no names", {}, "", 3, std::nullopt, "INPUT is required"},
    {"no output name", {"{in}"}, "abc", 3, std::nullopt, "OUTPUT: required, unless with --dry-run"},
    {"unknown option",
     {"--bogus", "{in}", "{out}"},
     "abc",
     3,
     std::nullopt,
     "The following argument was not expected: --bogus"},
    {"unknown log format",
     {"--log", "--log-format", "xml", "{in}", "{out}"},
     "abc",
     3,
     std::nullopt,
     "--log-format: xml not in {text,tsv,json}"},
    {"log format without a log",
     {"--log-format", "tsv", "{in}", "{out}"},
     "abc",
     3,
     std::nullopt,
     "--log-format requires --log"},
    {"more patterns than replacements",
     {"-p", "a", "-p", "b", "-r", "x", "{in}", "{out}"},
     "abc",
     1,
     std::nullopt,
     "the tables do not fit: patterns: 2, replacements: 1; each pattern needs one replacement"},
    {"empty pattern",
     {"-p", "", "-r", "x", "{in}", "{out}"},
     "abc",
     1,
     std::nullopt,
     "the tables do not fit: pattern 0 is empty"},
// A Windows command line holds at most 32767 characters: no room for this argument there.
#ifndef _WIN32
    {"pattern as long as a window",
     {"-p", std::string(32768, 'a'), "-r", "x", "{in}", "{out}"},
     "abc",
     1,
     std::nullopt,
     "the tables do not fit: pattern 0 has 32768 bytes; at most 32767 fit"},
#endif
    {"missing input",
     {"{dir}/none", "{out}"},
     "",
     2,
     std::nullopt,
     "Cannot open file \"{dir}/none\". No such file or directory"},
    {"output in a missing folder",
     {"{in}", "{dir}/no/out"},
     "abc",
     2,
     std::nullopt,
     "Cannot create file \"{dir}/no/out\". No such file or directory"},
    {"output is the input",
     {"{in}", "{in}"},
     "abc",
     2,
     std::nullopt,
     "Cannot create file \"{in}\". The file is in use by another stream"},
    {"log is the input",
     {"--log={in}", "{in}", "{out}"},
     "abc",
     2,
     std::nullopt,
     "Cannot create file \"{in}\". It is the input or the output of the run"},
    {"dry run",
     {"--dry-run", "{in}", "{out}"},
     "chien",
     0,
     std::nullopt,
     "dry run: 1 replacement; 5 bytes read, 4 bytes would be written"},
    {"dry run without an output name", {"-n", "-q", "{in}"}, "chien", 0, std::nullopt, ""},
};

std::string expand(std::string text, const TempDirectory& dir) {
    const std::pair<std::string, std::string> names[] = {{"{in}", dir.Name("in")},
                                                         {"{out}", dir.Name("out")},
                                                         {"{pairs}", dir.Name("pairs")},
                                                         {"{dir}", dir.Path().string()}};
    for (const auto& [key, value] : names)
        for (std::size_t at; (at = text.find(key)) != std::string::npos;)
            text.replace(at, key.size(), value);
    return text;
}

TEST(CommandLine, TableOfCases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        dir.Write("in", c.input);
        if (!c.pairs.empty()) dir.Write("pairs", c.pairs);
        std::vector<std::string> arguments;
        for (const std::string& argument : c.arguments)
            arguments.push_back(expand(argument, dir));

        const CliResult result = RunCli(arguments);
        EXPECT_EQ(result.status, c.status) << result.err;
        if (c.output)
            EXPECT_EQ(ReadWholeFile(dir.Name("out")), *c.output);
        else
            EXPECT_FALSE(std::filesystem::exists(dir.Name("out")));
        EXPECT_EQ(ReadWholeFile(dir.Name("in")), c.input);
        if (c.message.empty())
            EXPECT_EQ(result.err, "");
        else
            EXPECT_NE(result.err.find(expand(c.message, dir)), std::string::npos) << result.err;
        // Without --log nothing goes to standard output.
        EXPECT_EQ(result.out, "");
    }
}

TEST(CommandLine, HelpAndVersionExitZeroOnStandardOutput) {
    const CliResult help = RunCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Exit status:"), std::string::npos);
    EXPECT_NE(help.out.find("143"), std::string::npos);
    EXPECT_EQ(help.err, "");
    const CliResult version = RunCli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "bytereplace-cli " BYTEREPLACE_VERSION "\n");
}

} // namespace
