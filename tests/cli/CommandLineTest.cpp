// The command line as a user meets it: one table of command lines, good and bad, each with
// the exit status, the output file's bytes and the message it must give.
#include "CaseTable.h"
#include "CliProcess.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using namespace std::string_literals;

// Bytes without any pattern, after the ones a case is about.
const std::string pad = "........";

// One row of the table below. The rows fill these fields by position, so a row that needs a late
// field has to spell out those before it: to set outputBefore, a row also writes "" for pairs,
// std::nullopt for stdinBytes and "" for stdoutBytes. A field put in between, or two of the same
// type exchanged, would shift the meaning of existing rows, some of them without a compile error.
struct Case {
    // Takes no part in the run. It is printed when a check of the row fails, so it should say
    // which rule the row is about.
    const char* name;
    // {in}, {out}, {pairs} and {dir} stand for the files of the case's own folder.
    std::vector<std::string> arguments;
    // Written to {in} before the run, even for a row that reads standard input or names a missing
    // file. The test compares {in} with it afterwards as well, so a row whose run rewrites {in}
    // with other bytes cannot stand in this table.
    std::string input;
    // The rows use four values: 0 for a finished run, warnings included; 1 when the patterns and
    // replacements do not fit together; 2 when a file cannot be opened or created, or when OUTPUT
    // or the log is a file already in use by the run; 3 for a bad command line, a bad line in a
    // patterns file, or an existing OUTPUT without --yes.
    int status;
    // nullopt: OUTPUT must not exist afterwards.
    std::optional<std::string> output;
    // Part of standard error; empty: standard error must be empty.
    std::string message;
    // Empty text leaves {pairs} unwritten, so this field cannot describe a patterns file of zero
    // bytes: the program would find no such file.
    std::string pairs = "";
    // Set: standard input is a pipe with these bytes, else /dev/null.
    std::optional<std::string> stdinBytes = std::nullopt;
    // What standard output must hold.
    std::string stdoutBytes = "";
    // Set: {out} holds these bytes before the run.
    std::optional<std::string> outputBefore = std::nullopt;
};

// "line 1" to "line COUNT", each followed by end.
std::string numberedLines(int count, const std::string& end) {
    std::string text;
    // Counts from 1 and includes count; a count of 0 gives an empty string. The last line gets its
    // end too, which the first row needs to test a CR LF at the very end of the input. With 128
    // lines the words and numbers take 916 bytes, so the text has 1172 bytes with CR LF and 1044
    // with LF.
    for (int i = 1; i <= count; ++i)
        text.append("line ").append(std::to_string(i)).append(end);
    return text;
}

// The rows are built at start-up, in the order of the file, so pad has to stand above them. Text
// with a zero byte needs the s suffix: without it the string would end at that byte, and
// "x\0\xffy" would be just "x". A literal is split after a hexadecimal escape when the next
// character is a hexadecimal digit, as in "\xff" "A", because the escape would take that digit
// too. In the summary row, 29 bytes are 21 of text and 8 of pad; Bonjour adds 9 and two chien take
// away 2, which gives 36.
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
    {"two pairs, the summary counts each pattern",
     {"-p", "Bonjour", "-r", "Salut les coains", "-p", "chien", "-r", "loup", "{in}", "{out}"},
     "Bonjour, chien, chien" + pad,
     0,
     "Salut les coains, loup, loup" + pad,
     "3 replacements; 29 bytes read, 36 bytes written to \"{out}\"\n"
     "bytereplace-cli:   pattern 0 \"Bonjour\": 1\n"
     "bytereplace-cli:   pattern 1 \"chien\": 2\n"},
    {"no pattern is a usage error, whatever the file holds",
     {"{in}", "{out}"},
     "Bonjour, chien" + pad,
     3,
     std::nullopt,
     "no pattern: give the pairs with -p PATTERN -r REPLACEMENT, or with -f FILE"},
    {"replacements without a pattern",
     {"-r", "Hi", "{in}", "{out}"},
     "Bonjour" + pad,
     3,
     std::nullopt,
     "no pattern"},
    {"--replacement= is an empty value, not the next argument",
     {"-q", "-p", "chien", "--replacement=", "--log={dir}/log", "{in}", "{out}"},
     "un chien" + pad,
     0,
     "un " + pad,
     ""},
    {"--pattern= is an empty pattern",
     {"--pattern=", "-r", "x", "{in}", "{out}"},
     "abc" + pad,
     1,
     std::nullopt,
     "the tables do not fit: pattern 0 is empty"},
    {"--patterns= is an empty name",
     {"--patterns=", "{in}", "{out}"},
     "abc" + pad,
     2,
     std::nullopt,
     "Cannot open file \"\". No such file or directory"},
    {"--log-format= is an empty format",
     {"-p", "a", "-r", "b", "--log-format=", "{in}", "{out}", "--log"},
     "abc" + pad,
     3,
     std::nullopt,
     "--log-format:  not in {text,tsv,json}"},
    {"an option after -p is not its value",
     {"-p", "--log", "-r", "x", "{in}", "{out}"},
     "abc" + pad,
     3,
     std::nullopt,
     "-p: \"--log\" looks like an option, not a value; a value that starts with '-' is "
     "written --pattern=--log"},
    {"a dash value after -r is refused with the spelling meant",
     {"-p", "a", "-r", "-x", "{in}", "{out}"},
     "abc" + pad,
     3,
     std::nullopt,
     "written --replacement=-x"},
    {"flags before -p take the same rule for its value",
     {"-qp", "-", "-r", "x", "{in}", "{out}"},
     "a-b" + pad,
     3,
     std::nullopt,
     "-qp: \"-\" looks like an option, not a value; a value that starts with '-' is written "
     "--pattern=-"},
    {"-R before -g takes the same rule for the glob",
     {"-i", "-Rg", "-x", "-p", "a", "-r", "b", "{in}"},
     "a-b" + pad,
     3,
     std::nullopt,
     "-Rg: \"-x\" looks like an option, not a value; a value that starts with '-' is written "
     "--glob=-x"},
    {"-p=VALUE is refused, not searched with its '='",
     {"-p=chien", "-r", "x", "{in}", "{out}"},
     "chien" + pad,
     3,
     std::nullopt,
     "\"-p=chien\": write -p VALUE or --pattern=VALUE"},
    {"a value attached to -p",
     {"-q", "-pchien", "-r-", "{in}", "{out}"},
     "chien" + pad,
     0,
     "-" + pad,
     ""},
    {"--log FILE is refused with the spelling meant",
     {"-p", "a", "-r", "b", "--log", "{dir}/run.log", "{in}", "{out}"},
     "abc" + pad,
     3,
     std::nullopt,
     "to write the log to a file, write --log={dir}/run.log"},
    {"--log= without a name",
     {"-p", "a", "-r", "b", "--log=", "{in}", "{out}"},
     "abc" + pad,
     3,
     std::nullopt,
     "--log=: the file name is missing"},
    {"more names than INPUT and OUTPUT",
     {"-p", "a", "-r", "b", "{in}", "{out}", "{dir}/third"},
     "abc" + pad,
     3,
     std::nullopt,
     "more names than INPUT and OUTPUT: \"{dir}/third\""},
    {"hex bytes separated by spaces and colons",
     {"-q", "--hex", "-p", "42 6f:6E", "-r", "00:ff", "{in}", "{out}"},
     "xBony" + pad,
     0,
     "x\0\xffy"s + pad,
     ""},
    {"hex with a separator inside a byte",
     {"--hex", "-p", "4 26f", "-r", "00", "{in}", "{out}"},
     "B" + pad,
     3,
     std::nullopt,
     "--pattern \"4 26f\": a separator inside a byte at position 2"},
    {"patterns file with a byte order mark and CR LF line ends",
     {"-q", "-f", "{pairs}", "{in}", "{out}"},
     "one two\r" + pad,
     0,
     "1 2\r" + pad,
     "",
     "\xEF\xBB\xBFone\t1\r\n# comment\r\n\r\ntwo\\r\t2\\r\r\n"},
    {"patterns file without line ends is refused at its first line",
     {"-f", "/dev/zero", "{in}", "{out}"},
     "abc" + pad,
     3,
     std::nullopt,
     "/dev/zero:1: a line longer than 16777216 bytes"},
    {"a name with a line break is escaped in messages",
     {"-p", "a", "-r", "b", "{dir}/no\nne", "{out}"},
     "",
     2,
     std::nullopt,
     "Cannot open file \"{dir}/no\\nne\". No such file or directory\n"},
    {"'-' both ways: standard input to standard output",
     {"-q", "-p", "chien", "-r", "loup", "-", "-"},
     "",
     0,
     std::nullopt,
     "",
     "",
     "un chien" + pad,
     "un loup" + pad},
    {"'-' alone writes standard output",
     {"-p", "chien", "-r", "loup", "-"},
     "",
     0,
     std::nullopt,
     "1 replacement; 16 bytes read, 15 bytes written to standard output",
     "",
     "un chien" + pad,
     "un loup" + pad},
    {"standard input to a file, the log on standard output",
     {"-q", "-p", "chien", "-r", "loup", "-", "{out}", "--log"},
     "",
     0,
     "un loup" + pad,
     "",
     "",
     "un chien" + pad,
     "at 3: pattern 0 replaced\n \nFound occurences:\n1 pattern 0\n"},
    {"-f - reads the pairs from standard input",
     {"-q", "-f", "-", "{in}", "{out}"},
     "one two" + pad,
     0,
     "1 two" + pad,
     "",
     "",
     "one\t1\n"},
    {"standard input is read once",
     {"-f", "-", "-", "{out}"},
     "",
     3,
     std::nullopt,
     "standard input can be read once: as -f - or as INPUT '-'",
     "",
     "one\t1\n"},
    {"the log and the output cannot share standard output",
     {"-p", "a", "-r", "b", "--log=-", "-", "-"},
     "",
     3,
     std::nullopt,
     "the log and OUTPUT cannot both go to standard output",
     "",
     "abc"},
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
     "pattern 1 \"ab\" can never match: pattern 0 \"ab\" comes first and is the same\n",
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
    {"no output name",
     {"-p", "a", "-r", "b", "{in}"},
     "abc",
     3,
     std::nullopt,
     "OUTPUT: required, unless with --dry-run"},
    {"unknown option",
     {"--bogus", "{in}", "{out}"},
     "abc",
     3,
     std::nullopt,
     "unknown option \"--bogus\" (put -- before names that start with -)"},
    {"a name that starts with '-' is an unknown option, with the way to name it",
     {"-p", "a", "-r", "b", "{in}", "-dash.txt"},
     "abc",
     3,
     std::nullopt,
     "unknown option \"-dash.txt\" (put -- before names that start with -)"},
    {"flags that stand together are options",
     {"-nqy", "-pa", "-rb", "{in}", "{out}"},
     "abc",
     0,
     "old",
     "",
     "",
     std::nullopt,
     "",
     "old"},
    {"-i followed by a suffix is refused, nothing rewritten",
     {"-i", ".bak", "-p", "a", "-r", "b", "{in}"},
     "abc",
     3,
     std::nullopt,
     "-i \".bak\": a suffix is attached, -i.bak; \".bak\" names no file"},
    {"--in-place followed by a suffix is refused",
     {"--in-place", "~", "-p", "a", "-r", "b", "{in}"},
     "abc",
     3,
     std::nullopt,
     "--in-place \"~\": a suffix is attached, --in-place=~"},
// Names are UTF-8 on Windows: a name that is not cannot reach the file system there.
#ifndef _WIN32
    {"bytes that are not UTF-8 are escaped in messages, UTF-8 is kept",
     {"-p", "a", "-r", "b", "{dir}/\xe9t\xc3\xa9\xed\xa0\x80", "{out}"},
     "",
     2,
     std::nullopt,
     "Cannot open file \"{dir}/\\xe9t\xc3\xa9\\xed\\xa0\\x80\". No such file or directory\n"},
#endif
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
     {"-p", "a", "-r", "b", "{dir}/none", "{out}"},
     "",
     2,
     std::nullopt,
     "Cannot open file \"{dir}/none\". No such file or directory"},
    {"output in a missing folder",
     {"-p", "a", "-r", "b", "{in}", "{dir}/no/out"},
     "abc",
     2,
     std::nullopt,
     "Cannot create file \"{dir}/no/out\". No such file or directory"},
    {"output is the input",
     {"-p", "a", "-r", "b", "{in}", "{in}"},
     "abc",
     2,
     std::nullopt,
     "OUTPUT \"{in}\" is the input file; use -i to rewrite it in place"},
    {"output is the input under another name, --yes or not",
     {"-y", "-p", "a", "-r", "b", "{in}", "{dir}/./in"},
     "abc",
     2,
     std::nullopt,
     "OUTPUT \"{dir}/./in\" is the input file; use -i to rewrite it in place"},
    {"an existing OUTPUT without --yes and no terminal: nothing written (the glob of two "
     "files)",
     {"-p", "a", "-r", "b", "{in}", "{out}"},
     "abc",
     3,
     "old",
     "OUTPUT \"{out}\" exists; nothing written: add --yes (-y) to replace it",
     "",
     std::nullopt,
     "",
     "old"},
    {"--yes replaces an existing OUTPUT",
     {"-q", "--yes", "-p", "a", "-r", "b", "{in}", "{out}"},
     "abc",
     0,
     "bbc",
     "",
     "",
     std::nullopt,
     "",
     "old"},
    {"a missing input is reported before the question",
     {"-p", "a", "-r", "b", "{dir}/none", "{out}"},
     "",
     2,
     "old",
     "Cannot open file \"{dir}/none\". No such file or directory",
     "",
     std::nullopt,
     "",
     "old"},
#ifndef _WIN32
    {"the null device is written without a question",
     {"-q", "-p", "a", "-r", "b", "{in}", "/dev/null"},
     "abc",
     0,
     std::nullopt,
     ""},
#endif
    {"an existing OUTPUT with INPUT '-' and no --yes",
     {"-p", "a", "-r", "b", "-", "{out}"},
     "",
     3,
     "old",
     "OUTPUT \"{out}\" exists; nothing written: add --yes",
     "",
     "abc",
     "",
     "old"},
    {"dry run over an existing OUTPUT without --yes ends as the run would",
     {"-n", "-p", "a", "-r", "b", "{in}", "{out}"},
     "abc",
     3,
     "old",
     "dry run: \"{out}\" exists; the run would ask before replacing it, and without a "
     "terminal it writes nothing: add --yes",
     "",
     std::nullopt,
     "",
     "old"},
    {"dry run over an existing OUTPUT with --yes",
     {"-n", "-q", "-y", "-p", "a", "-r", "b", "{in}", "{out}"},
     "abc",
     0,
     "old",
     "",
     "",
     std::nullopt,
     "",
     "old"},
    {"dry run into a missing folder fails as the run would",
     {"-n", "-p", "a", "-r", "b", "{in}", "{dir}/no/out"},
     "abc",
     2,
     std::nullopt,
     "Cannot create file \"{dir}/no/out\". No such file or directory"},
    {"dry run whose OUTPUT is the input",
     {"-n", "-p", "a", "-r", "b", "{in}", "{in}"},
     "abc",
     2,
     std::nullopt,
     "OUTPUT \"{in}\" is the input file; use -i to rewrite it in place"},
    {"a pattern an earlier one starts can never match: warned, -q too, the run goes on",
     {"-q", "-p", "foo", "-r", "X", "-p", "foobar", "-r", "Y", "{in}", "{out}"},
     "foobar",
     0,
     "Xbar",
     "pattern 1 \"foobar\" can never match: pattern 0 \"foo\" comes first and starts it\n"},
    {"of several earlier patterns that start one, the shortest is named; a later one is not",
     {"-q", "-p", "ab", "-r", "X", "-p", "abx", "-r", "Y", "-p", "a", "-r", "Z", "-p", "abxy", "-r",
      "W", "{in}", "{out}"},
     "abxy",
     0,
     "Xxy",
     "pattern 1 \"abx\" can never match: pattern 0 \"ab\" comes first and starts it\n"
     "bytereplace-cli: pattern 3 \"abxy\" can never match: pattern 2 \"a\" comes first and starts "
     "it\n"},
    {"a pattern equal to an earlier one, in a dry run",
     {"-n", "-q", "-f", "{pairs}", "-p", "ab", "-r", "Y", "{in}"},
     "abc",
     0,
     std::nullopt,
     "pattern 2 \"ab\" can never match: pattern 0 \"ab\" comes first and is the same\n",
     "ab\tX\nb\tZ\n"},
    {"an empty pattern in a patterns file names the file and the line",
     {"-f", "{pairs}", "{in}", "{out}"},
     "abc",
     3,
     std::nullopt,
     "{pairs}:3: empty pattern",
     "a\tb\n# comment\n\tx\n"},
    {"log is the input",
     {"-p", "a", "-r", "b", "--log={in}", "{in}", "{out}"},
     "abc",
     2,
     std::nullopt,
     "Cannot create file \"{in}\". It is the input or the output of the run"},
    {"log is the output, which does not exist yet",
     {"-p", "a", "-r", "b", "--log={out}", "{in}", "{out}"},
     "abc",
     2,
     std::nullopt,
     "Cannot create file \"{out}\". It is the input or the output of the run"},
    {"dry run",
     {"-p", "chien", "-r", "loup", "--dry-run", "{in}", "{out}"},
     "chien",
     0,
     std::nullopt,
     "dry run: 1 replacement; 5 bytes read, 4 bytes would be written"},
    {"dry run without an output name",
     {"-p", "chien", "-r", "loup", "-n", "-q", "{in}"},
     "chien",
     0,
     std::nullopt,
     ""},
    {"-I: ASCII letters in either case, the bytes beside them one bit away are no letters",
     {"-q", "-I", "-p", "Cat", "-r", "dog", "{in}", "{out}"},
     "cat CAT cAt c@t [AT",
     0,
     "dog dog dog c@t [AT",
     ""},
    {"--ignore-case: a byte past 0x7F matches only itself",
     {"-q", "--ignore-case", "-p", "\\xe9t\\xe9", "-r", "X", "{in}", "{out}"},
     "\xC9T\xC9 \xE9T\xE9",
     0,
     "\xC9T\xC9 X",
     ""},
    {"-w: only between non-word bytes or the input's edges",
     {"-q", "-w", "-p", "cat", "-r", "dog", "{in}", "{out}"},
     "cat cats concat cat_ (cat)\ncat",
     0,
     "dog cats concat cat_ (dog)\ndog",
     ""},
    {"--word: a later pattern wins where the first is followed by a word byte, no warning",
     {"-q", "--word", "-p", "foo", "-r", "X", "-p", "foobar", "-r", "Y", "{in}", "{out}"},
     "foobar foo foobarbaz",
     0,
     "Y X foobarbaz",
     ""},
    {"-w: a pattern with a non-word end needs a non-word byte beside it too",
     {"-q", "-w", "-p", ".x", "-r", "Y", "{in}", "{out}"},
     "a.x .x",
     0,
     "a.x Y",
     ""},
    {"-Iw in a group of flags: both modes",
     {"-qIw", "-p", "cat", "-r", "dog", "{in}", "{out}"},
     "Cat CATS",
     0,
     "dog CATS",
     ""},
    {"-I: a pattern equal to an earlier one in another case can never match",
     {"-q", "-I", "-p", "ab", "-r", "X", "-p", "AB", "-r", "Y", "{in}", "{out}"},
     "aB",
     0,
     "X",
     "pattern 1 \"AB\" can never match: pattern 0 \"ab\" comes first and is the same "
     "ignoring case\n"},
    {"-w: a repeated pattern still can never match",
     {"-q", "-w", "-p", "ab", "-r", "X", "-p", "ab", "-r", "Y", "{in}", "{out}"},
     "ab",
     0,
     "X",
     "pattern 1 \"ab\" can never match: pattern 0 \"ab\" comes first and is the same\n"},
    {"the tsv log begins with the modes that ran",
     {"-q", "-Iw", "-p", "a", "-r", "b", "--log-format=tsv", "{in}", "{out}", "--log"},
     "A",
     0,
     "b",
     "",
     "",
     std::nullopt,
     "mode\tignore-case\twhole-words\nreplacement\t0\t0\t0\ncount\t0\t1\ntotal\t1\n"},
    {"the json log begins with the modes that ran",
     {"-q", "-w", "-p", "a", "-r", "b", "--log-format=json", "{in}", "{out}", "--log"},
     "ab",
     0,
     "ab",
     "",
     "",
     std::nullopt,
     "{\"event\":\"mode\",\"ignore_case\":false,\"whole_words\":true}\n"
     "{\"event\":\"summary\",\"replacements\":0,\"counts\":[0]}\n"},
};

// Runs the whole table as one test. The checks, here and in RunCase, are EXPECTs, so a failed row
// is reported and the rows after it still run. RunCase compares the status, {out} and standard
// error; the input file and standard output are left to this loop.
TEST(CommandLine, TableOfCases) {
    for (const Case& c : cases) {
        // RunCase reports its failures at its own lines, the same ones whichever row is running;
        // the trace adds the row's name to them. It lasts until the end of this pass of the loop.
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that a row starts without the files of the row before. An
        // {out} left behind would count as an existing OUTPUT, and the next row without --yes
        // would end with status 3 instead of 0.
        TempDirectory dir;
        // RunCase looks for the message anywhere in standard error. That is why a row's text can
        // begin after the program's name, while the second and later lines of a longer message
        // carry "bytereplace-cli:" themselves. The designated initializers have to keep the order
        // in which CliCase declares its fields.
        const CliResult result = RunCase({.arguments = c.arguments,
                                          .input = c.input,
                                          .pairs = c.pairs,
                                          .stdinBytes = c.stdinBytes,
                                          .status = c.status,
                                          .output = c.output,
                                          .message = c.message,
                                          .outputBefore = c.outputBefore},
                                         dir);
        // The status and the message of a refusal do not show that the file was left alone. This
        // does, for the rows where OUTPUT or the log is the input, and for those where -i is
        // followed by a separate suffix: a run that emptied {in} before it refused would pass the
        // other checks and fail here.
        EXPECT_EQ(ReadWholeFile(dir.Name("in")), c.input);
        // Compared in full, unlike standard error. The default is an empty string, so a row that
        // does not mention standard output also checks that no summary, warning or log line strays
        // there.
        EXPECT_EQ(result.out, c.stdoutBytes);
    }
}

// Looks for fragments of the help, not its whole text, so descriptions can be reworded freely;
// what is fixed is the width of the lines and the spelling of three options. The version line and
// the error for a full device are compared whole.
TEST(CommandLine, HelpAndVersionExitZeroOnStandardOutput) {
    const CliResult help = RunCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Exit status:"), std::string::npos);
    // 143 is 128 + 15, the status of a run stopped by SIGTERM; the help has to list it among the
    // exit statuses.
    EXPECT_NE(help.out.find("143"), std::string::npos);
    EXPECT_EQ(help.err, "");
    // 80 columns, and -i and --log spelt as they are accepted: their values attached.
    for (std::size_t start = 0, end; start < help.out.size(); start = end + 1) {
        // end is the position of the line break, so end - start is the length of the line without
        // it, and the next line starts at end + 1. For "ab\ncd\n" the lines run from 0 to 2 and
        // from 3 to 5, both of length 2; then start is 6, the size of the text, and the loop ends.
        end = help.out.find('\n', start);
        // The last line of the help needs its line break as well. This has to be an ASSERT, which
        // leaves the test: with npos, end + 1 would wrap round to 0 and the loop would begin again
        // at the first line, without end.
        ASSERT_NE(end, std::string::npos);
        // A line of exactly 80 passes. The length is in bytes, so a character outside ASCII would
        // count more than once.
        EXPECT_LE(end - start, 80u) << help.out.substr(start, end - start);
    }
    // The line break right after the names is part of the check: this option fills a line of its
    // own, and its description starts on the next one.
    EXPECT_NE(help.out.find("  -i[SUFFIX],--in-place[=SUFFIX]\n"), std::string::npos) << help.out;
    // The two spaces at the end make sure that the name stops at the bracket and that the
    // description follows on the same line.
    EXPECT_NE(help.out.find("  --log[=FILE]  "), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("  -y,--yes  "), std::string::npos) << help.out;
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        // /dev/full accepts an open but fails writes with ENOSPC. The child's standard output is
        // opened on it directly, so the program has to notice that its text did not get out,
        // instead of ending with 0 after printing nothing.
        const CliResult full = RunCli({option}, "/dev/full");
        // The same status as for a file that cannot be opened or created, although --help and
        // --version themselves are valid.
        EXPECT_EQ(full.status, 2);
        EXPECT_EQ(full.err,
                  "bytereplace-cli: Error writing standard output. No space left on device\n");
    }
    const CliResult version = RunCli({"--version"});
    EXPECT_EQ(version.status, 0);
    // The macro has to expand to a string literal, because the compiler joins it with the literals
    // on both sides. The comparison is exact: one line, with nothing after the line break.
    EXPECT_EQ(version.out, "bytereplace-cli " BYTEREPLACE_VERSION "\n");
}

// The permission bits are the POSIX ones, and setpriv gives up root there.
#ifndef _WIN32
// An output that is the read-only input under another name is refused for what it is, not for
// the permission bits an ordinary user meets first.
TEST(CommandLine, AReadOnlyInputUnderAnotherNameIsInUseNotForbidden) {
    // Gives the program the same read-only file as INPUT and as OUTPUT, through a hard link and
    // then through a symbolic link. Opening such an OUTPUT for writing would fail with a
    // permission error, so the expected message appears only if the program compares the files
    // before it tries to write.
    TempDirectory dir;
    // The text contains the pattern, so a run that was not refused would have something to
    // replace, and the last check of the loop would see it.
    const std::string in = dir.Write("in", "un chien........");
    // The mode belongs to the file and not to its name, so both links made below lead to a
    // read-only file too. If the mode could not be set, the test would prove nothing, hence the
    // ASSERT.
    ASSERT_EQ(::chmod(in.c_str(), 0444), 0);
    // A hard link is a second name for the same file, with nothing in its path that points to the
    // first, while a symbolic link has to be followed to reach it. Comparing the two names as text
    // would recognise neither.
    std::filesystem::create_hard_link(in, dir.Name("hard"));
    std::filesystem::create_symlink(in, dir.Name("soft"));
    // Root may write any file: the run is made by an ordinary user.
    std::string command = "\"$CLI\" -q -p chien -r loup";
    // The other user has to be able to enter this folder and write in it. Otherwise the run could
    // fail on the folder's own permission bits, before the question of the same file comes up.
    if (::geteuid() == 0) {
        ::chmod(dir.Path().c_str(), 0777);
        // The shell replaces "$CLI" before setpriv starts, and setpriv then turns into the
        // program, so the status that comes back is still the program's. Clearing the groups
        // matters because the supplementary groups of root would otherwise stay with the process.
        command = "setpriv --reuid=65534 --regid=65534 --clear-groups " + command;
    }
    for (const char* name : {"hard", "soft"}) {
        SCOPED_TRACE(name);
        // Goes through the shell because setpriv may stand in front of the program. The single
        // quotes keep spaces in the folder's path together; a path with a single quote in it would
        // break the command.
        const CliResult result = RunShell(command + " '" + in + "' '" + dir.Name(name) + "'");
        EXPECT_EQ(result.status, 2);
        // The whole of standard error is compared, so a permission message printed in addition to
        // the right one fails the test as well. OUTPUT is named as it was given, by the link and
        // not by the file it leads to.
        EXPECT_EQ(result.err, "bytereplace-cli: OUTPUT \"" + dir.Name(name) +
                                  "\" is the input file; use -i to rewrite it in place\n");
        // The hard link shares its bytes with this name and the symbolic link leads to it, so one
        // read covers what could have been written through either.
        EXPECT_EQ(ReadWholeFile(in), "un chien........");
    }
}
#endif

} // namespace

namespace {

// A word list of 100 000 words, two of them after a word that hides them: the check is a trie
// of the patterns, so a table this size costs about what reading it does (a check of each
// pair of patterns would make five billion comparisons).
TEST(CommandLine, PatternsThatCanNeverMatchAreNamedInATableOf100000Words) {
    // The pairs go in through a patterns file of about a megabyte: 100 000 lines of 10 bytes and
    // the two extra ones. The test has no clock of its own, but the process helper kills a child
    // that is still running after 30 seconds, so a check that became very slow would show as a
    // wrong status.
    TempDirectory dir;
    std::string pairs;
    char word[16];
    for (int i = 0; i < 100000; ++i) {
        // Gives w000000 to w099999. The words have the same length of 7 and are distinct, so none
        // of them starts or equals another, and the warnings can come only from the two lines
        // added after the loop. With its closing zero a word takes 8 of the 16 bytes.
        std::snprintf(word, sizeof word, "w%06d", i);
        pairs.append(word).append("\tx\n");
    }
    // Patterns are numbered from 0, so these two are 100000 and 100001. The first continues word 7
    // with an s, the second repeats word 99999 with another replacement: the two ways in which an
    // earlier pattern hides a later one. They have to come after the words they depend on, since
    // the earlier pattern wins.
    pairs += "w000007s\tx\nw099999\ty\n";
    dir.Write("pairs", pairs);
    const std::string in = dir.Write("in", "w000007s w099999");
    // With -n the run needs no OUTPUT and writes none. -q silences the summary but not these
    // warnings, so standard error holds nothing else.
    const CliResult result = RunCli({"-n", "-q", "-f", dir.Name("pairs"), in});
    // A pattern that can never match is a warning and leaves the status at 0. A child killed at
    // the time limit would give 265 here, which is 256 + 9 for SIGKILL.
    EXPECT_EQ(result.status, 0);
    // Equality rather than a search: a warning about any of the other words would fail the test.
    // The warnings come in the order of the later pattern, and each names the earlier one by
    // number and text.
    EXPECT_EQ(result.err, "bytereplace-cli: pattern 100000 \"w000007s\" can never match: pattern 7 "
                          "\"w000007\" comes first and starts it\n"
                          "bytereplace-cli: pattern 100001 \"w099999\" can never match: pattern "
                          "99999 \"w099999\" comes first and is the same\n");
}

// A table that hides most of its patterns names the first ten and counts the rest in one line.
TEST(CommandLine, PastTenPatternsThatCanNeverMatchOneLineCountsTheRest) {
    // Ten are named, so 11 hidden patterns leave 1 and 13 leave 3: one case for the singular and
    // one for the plural of the closing line.
    for (const auto& [hidden, last] : std::vector<std::pair<int, std::string>>{
             {11, "and 1 more pattern"}, {13, "and 3 more patterns"}}) {
        TempDirectory dir;
        // Pattern 0 is the one that matches. The copies added below get the numbers 1 to hidden,
        // and their different replacement does not matter: what hides a pattern is the pattern
        // before it.
        std::string pairs = "a\tb\n";
        for (int i = 0; i < hidden; ++i)
            pairs += "a\tc\n";
        dir.Write("pairs", pairs);
        const std::string in = dir.Write("in", "aa");
        const CliResult result = RunCli({"-n", "-q", "-f", dir.Name("pairs"), in});
        EXPECT_EQ(result.status, 0);
        std::string expected;
        // i is the number of the hidden pattern, which starts at 1 because 0 is the one that hides
        // it. The expected lines all name pattern 0, the first of the equal ones, and not the copy
        // just before.
        for (int i = 1; i <= 10; ++i)
            expected += "bytereplace-cli: pattern " + std::to_string(i) +
                        " \"a\" can never match: pattern 0 \"a\" comes first and is the same\n";
        // last brings both the count and the noun, so the rest of the sentence is the same for one
        // pattern and for several.
        expected += "bytereplace-cli: " + last +
                    " can never match, each for an earlier one that comes first\n";
        // Equality also shows that the eleventh pattern gets no line of its own. The number of
        // hidden patterns is printed on failure because this loop sets no trace.
        EXPECT_EQ(result.err, expected) << hidden;
    }
}

} // namespace
