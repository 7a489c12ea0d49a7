// What a patterns file and a hexadecimal value mean, for both programs: a byte order mark and
// CR LF line ends as editors on Windows save them, lines that never end, and hex bytes
// separated as xxd -r -p reads them.
#include "ByteValues.h"
#include "PatternsFile.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <new>
#include <string_view>

namespace {

using namespace std::string_literals;

TEST(ReadPatternsFile, SkipsALeadingByteOrderMarkAndTakesCrLfAsTheLineEnd) {
    TempDirectory dir;
    const std::string name =
        dir.Write("pairs", "\xEF\xBB\xBF"
                           "colour\tcolor\r\n# comment\r\n\r\na\\r\tb\\r\r\nlast\tend\r");
    const std::vector<PatternPair> expected{{"colour", "color"}, {"a\r", "b\r"}, {"last", "end"}};
    EXPECT_EQ(ReadPatternsFile(name, false), expected);
}

TEST(ReadPatternsFile, AByteOrderMarkLaterOnIsPartOfItsLine) {
    TempDirectory dir;
    const std::string name = dir.Write("pairs", "a\tb\n\xEF\xBB\xBF"
                                                "c\td\n");
    const std::vector<PatternPair> expected{{"a", "b"},
                                            {"\xEF\xBB\xBF"
                                             "c",
                                             "d"}};
    EXPECT_EQ(ReadPatternsFile(name, false), expected);
}

TEST(ReadPatternsFile, ALineLongerThanTheLimitIsRefusedWithItsNumber) {
    TempDirectory dir;
    const std::string longest = "a\t" + std::string(longestPatternsLine - 2, 'b');
    const std::string name = dir.Write("pairs", "x\ty\n" + longest + "\n" + longest + "b\n");
    try {
        ReadPatternsFile(name, false);
        FAIL() << "no error";
    } catch (const BadPatternsLine& bad) {
        EXPECT_EQ(std::string(bad.what()), name + ":3: a line longer than " +
                                               std::to_string(longestPatternsLine) + " bytes");
    }
    // A device that never ends a line is refused after that many bytes, not read forever.
    EXPECT_THROW(ReadPatternsFile("/dev/zero", false), BadPatternsLine);
}

// The command line reads a file straight into its packed tables through the sink: the pairs
// must be the list's, in its order, for the bytes a table may hold (NUL, empty replacements,
// the longest pattern), and an error must come after the pairs before it, as the list's does.
TEST(ReadPatternsFile, TheSinkTakesThePairsOfTheListInOrderAndStopsAtTheSameError) {
    TempDirectory dir;
    const std::string longest(32767, 'p');
    const std::string text =
        "# comment\nnul\\x00\t\nx\t\\x00y\n\n" + longest + "\t" + longest + "\nlast\tend";
    const std::vector<PatternPair> expected{
        {"nul\0"s, ""}, {"x", "\0y"s}, {longest, longest}, {"last", "end"}};
    auto sunk = [](const std::string& name, std::vector<PatternPair>& pairs) {
        ReadPatternsFile(name, false, true,
                         [&](std::string_view pattern, std::string_view replacement) {
                             pairs.emplace_back(pattern, replacement);
                         });
    };
    std::vector<PatternPair> pairs;
    sunk(dir.Write("pairs", text), pairs);
    EXPECT_EQ(pairs, expected);
    EXPECT_EQ(ReadPatternsFile(dir.Name("pairs"), false, true), expected);

    const std::string bad = dir.Write("bad", "a\tb\nc\td\n\tempty\ne\tf\n");
    pairs.clear();
    try {
        sunk(bad, pairs);
        FAIL() << "no error";
    } catch (const BadPatternsLine& error) {
        EXPECT_EQ(std::string(error.what()), bad + ":3: empty pattern");
    }
    EXPECT_EQ(pairs, (std::vector<PatternPair>{{"a", "b"}, {"c", "d"}}));

    // Memory that the sink cannot have is the file's: the message names it.
    try {
        ReadPatternsFile(dir.Name("pairs"), false, true,
                         [](std::string_view, std::string_view) { throw std::bad_alloc(); });
        FAIL() << "no error";
    } catch (const PatternsFileError& error) {
        EXPECT_EQ(
            std::string(error.what())
                .rfind("not enough memory for the patterns of \"" + dir.Name("pairs") + "\"", 0),
            0u)
            << error.what();
    }
}

TEST(DecodeHex, BytesMayBeSeparatedBySpacesOrColons) {
    struct Case {
        const char* text;
        std::string bytes;
    };
    const Case cases[] = {
        {"474e", "GN"},
        {"47 4e", "GN"},
        {"47:4e", "GN"},
        {" 47  4E ", "GN"},
        {"00:ff: 7f", "\0\xff\x7f"s},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DecodeHex(c.text), c.bytes);
    }
}

TEST(DecodeHex, RefusesASeparatorInsideAByteAndOddDigitCounts) {
    struct Case {
        const char* text;
        const char* reason;
        std::size_t position;
    };
    const Case cases[] = {
        {"4 74e", "a separator inside a byte", 2},
        {"47:e", "an odd number of hex digits (3)", 0},
        {"47 4g", "not a hex digit", 5},
        {"47-4e", "not a hex digit", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            DecodeHex(c.text);
            ADD_FAILURE() << "no error";
        } catch (const BadValue& bad) {
            EXPECT_STREQ(bad.what(), c.reason);
            EXPECT_EQ(bad.Position(), c.position);
        }
    }
}

} // namespace
