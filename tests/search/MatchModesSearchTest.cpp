// Every search method in each matching mode against the plain rule (ModeModel.h), driven as
// the engine drives them: passes with their own limits, a restart after each occurrence, each
// pass's data a fresh buffer that begins at the pass's start (so the byte before it is gone,
// as after a refill), then TailSearch over the last bytes. Alphabets mix letter cases with
// the bytes one bit away from letters that are not letters ('@' '`' '[' '{', 0xC1 0xE1), word
// and non-word bytes.
#include "ModeModel.h"
#include "PatternSearch.h"
#include "PendingStarts.h"
#include "RandomText.h"
#include "ShortPatternSearch.h"
#include "TailSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using Method = PatternSearch::Method;

const std::vector<MatchModes> modeList = {{true, false}, {false, true}, {true, true}};

std::string modeName(const MatchModes& modes) {
    return std::string(modes.ignoreCase ? "ignore case" : "") +
           (modes.ignoreCase && modes.wholeWords ? " + " : "") +
           (modes.wholeWords ? "whole words" : "");
}

// The occurrences the search and the tail search find, the engine's way.
std::vector<ModeOccurrence> drive(const std::string& data, const std::vector<std::string>& patterns,
                                  Method method, const MatchModes& modes, uint32_t seed) {
    int64_t longest = 0;
    for (const auto& p : patterns)
        longest = std::max<int64_t>(longest, static_cast<int64_t>(p.size()));
    const auto size = static_cast<int64_t>(data.size());
    PatternSearch search(patterns, method, modes);
    std::mt19937 random(seed);
    std::vector<ModeOccurrence> found;
    int64_t position = 0;
    while (position < size - longest) {
        const int64_t limit =
            std::min<int64_t>(position + 1 + static_cast<int64_t>(random() % 200), size - longest);
        const int64_t dataEnd =
            std::min<int64_t>(size, limit + longest + static_cast<int64_t>(random() % 40));
        // Non-word bytes that are letters folded: a read past dataEnd would show.
        std::string buffer = data.substr(position, dataEnd - position) + std::string(16, 'A');
        PatternSearch::Match match;
        if (search.Find(reinterpret_cast<const uint8_t*>(buffer.data()), position, dataEnd, limit,
                        match)) {
            found.push_back({match.start, match.pattern});
            position = match.start + static_cast<int64_t>(patterns[match.pattern].size());
            search.Restart(position);
        } else {
            position = limit;
        }
    }
    if (position < size) {
        const auto* tail = reinterpret_cast<const uint8_t*>(data.data()) + position;
        std::vector<int32_t> winner;
        TailSearch(patterns, tail, size - position, modes,
                   position > 0 && IsWordByte(static_cast<uint8_t>(data[position - 1])))
            .Winners(winner);
        for (int64_t j = 0; j < size - position;) {
            const int32_t b = winner[static_cast<std::size_t>(j)];
            if (b < 0) {
                ++j;
                continue;
            }
            found.push_back({position + j, b});
            j += static_cast<int64_t>(patterns[b].size());
        }
    }
    return found;
}

struct Shape {
    const char* name;
    std::size_t patterns;
    std::size_t shortest, longest;
};

void checkAgainstModel(const std::vector<std::string>& patterns, const std::string& text,
                       uint32_t seed, const std::string& what) {
    for (const MatchModes& modes : modeList) {
        const auto expected = ModeReplace(text, patterns, patterns, modes).first;
        for (const Method method :
             {Method::Automatic, Method::ShortPatterns, Method::Automaton, Method::Backward}) {
            const auto got = drive(text, patterns, method, modes, seed);
            ASSERT_EQ(got, expected) << what << ", " << modeName(modes) << ", method "
                                     << static_cast<int>(method) << ", seed " << seed;
        }
        // The short-pattern search once more with its vectors testing the fingerprint (by
        // shuffles alone, too), whose tables hold both cases of a letter.
        for (const auto kernel : {ShortPatternSearch::Kernel::Fingerprint,
                                  ShortPatternSearch::Kernel::FingerprintByShuffles}) {
            ShortPatternSearch::UseKernel(kernel);
            const auto got = drive(text, patterns, Method::ShortPatterns, modes, seed);
            ShortPatternSearch::UseKernel(ShortPatternSearch::Kernel::Chosen);
            ASSERT_EQ(got, expected) << what << ", " << modeName(modes) << ", the fingerprint ("
                                     << static_cast<int>(kernel) << "), seed " << seed;
        }
    }
}

TEST(MatchModesSearch, EveryMethodAndTableShapeFollowsTheRule) {
    const std::string alphabet = "aAbBc_1 .@`[{\xC1\xE1";
    const Shape shapes[] = {
        {"one byte", 1, 1, 1},
        {"a few short", 3, 1, 4},
        {"eight of two to eight", 8, 2, 8},
        {"nine short (first-byte table)", 9, 1, 3},
        {"long ones", 4, 9, 30},
        {"many mixed", 40, 1, 12},
    };
    std::mt19937 random(31);
    for (const Shape& shape : shapes) {
        for (int round = 0; round < 12; ++round) {
            std::vector<std::string> patterns;
            // Patterns from a narrower alphabet occur more often; some of them are prefixes of
            // others, in both priority orders.
            const std::string narrow = round % 2 ? "aAbB _" : "aAbB.c1";
            for (std::size_t i = 0; i < shape.patterns; ++i) {
                const std::size_t length =
                    shape.shortest + random() % (shape.longest - shape.shortest + 1);
                if (i > 0 && random() % 3 == 0) {
                    std::string extended = patterns[random() % i];
                    extended += RandomText(random, narrow, 1 + random() % 3);
                    patterns.push_back(extended.substr(0, std::max(length, std::size_t(1))));
                } else {
                    patterns.push_back(RandomText(random, narrow, length));
                }
            }
            const std::string text =
                RandomText(random, round % 3 ? "aAbB _.c1" : alphabet, 200 + random() % 3000);
            checkAgainstModel(patterns, text, static_cast<uint32_t>(random()),
                              std::string(shape.name) + " round " + std::to_string(round));
        }
    }
}

TEST(MatchModesSearch, HandPickedCases) {
    struct Case {
        const char* name;
        std::vector<std::string> patterns;
        std::string text;
        MatchModes modes;
        std::vector<ModeOccurrence> expected;
    };
    const Case cases[] = {
        {"case folds letters only", {"a@["}, "A@[ a`[ A@{ a@[", {true, false}, {{0, 0}, {12, 0}}},
        {"bytes past 0x7F compare exactly",
         {"\xE1x"},
         "\xC1x \xE1X \xE1x",
         {true, false},
         {{3, 0}, {6, 0}}},
        {"a word byte before or after rules out",
         {"cat"},
         "cat cats bobcat cat_ (cat)",
         {false, true},
         {{0, 0}, {22, 0}}},
        {"a failing candidate leaves the start to a later pattern",
         {"foo", "foobar", "fo"},
         "foobar foo fox fo",
         {false, true},
         {{0, 1}, {7, 0}, {15, 2}}},
        {"both modes", {"Foo", "FOOBAR"}, "fOObAr FOO xfoo", {true, true}, {{0, 1}, {7, 0}}},
        {"a pattern that begins with a non-word byte still needs one before it",
         {".x"},
         "a.x .x",
         {false, true},
         {{4, 0}}},
        {"a pattern that ends with a non-word byte still needs one after it",
         {"x-"},
         "x-y x- ",
         {false, true},
         {{4, 0}}},
        {"a non-word pattern between word bytes never counts",
         {"-"},
         "a-b - -a",
         {false, true},
         {{4, 0}}},
        {"after a replacement the next start sees the input's byte before it",
         {"ab", "-x"},
         "ab-x ab -x",
         {false, true},
         {{0, 0}, {5, 0}, {8, 1}}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(ModeReplace(c.text, c.patterns, c.patterns, c.modes).first, c.expected)
            << "model: " << c.name;
        for (const Method method : {Method::ShortPatterns, Method::Automaton, Method::Backward})
            EXPECT_EQ(drive(c.text, c.patterns, method, c.modes, 1), c.expected)
                << c.name << ", method " << static_cast<int>(method);
    }
}

// Beyond 16 MiB of dense table the automata follow failure links: the case folding there is
// the byte's own, not the table's classes.
TEST(MatchModesSearch, TablesTooLargeForTheDenseTable) {
    std::mt19937 random(7);
    std::vector<std::string> patterns;
    for (int i = 0; i < 30000; ++i)
        patterns.push_back(RandomText(random, "abcdefghijklmn", 20));
    // A few that extend others, so the backward search is chosen.
    for (int i = 0; i < 100; ++i)
        patterns.push_back(patterns[random() % 30000] + "OPQ");
    std::string text = RandomText(random, "aBcDeFgHiJkLmN ", 6000);
    for (int i = 0; i < 60; ++i) {
        std::string word = " " + patterns[random() % patterns.size()] + " ";
        for (char& c : word)
            if (i % 2 && IsAsciiLetter(static_cast<uint8_t>(c)) && random() % 2)
                c = static_cast<char>(c ^ 0x20);
        text.replace(random() % (text.size() - word.size()), word.size(), word);
    }
    for (const MatchModes& modes : modeList) {
        const auto expected = ModeReplace(text, patterns, patterns, modes).first;
        ASSERT_GE(expected.size(), 20u);
        for (const Method method : {Method::Automatic, Method::Automaton})
            EXPECT_EQ(drive(text, patterns, method, modes, 3), expected)
                << modeName(modes) << ", method " << static_cast<int>(method);
    }
}

// Where a stream pauses: a start is pending when the bytes read may still begin a pattern in
// either case, and, for whole words, when a pattern ends with the last byte read.
TEST(MatchModesSearch, PendingStartsFollowTheModes) {
    const std::vector<std::string> patterns = {"ab", "abcd"};
    const std::string read = "xxAB";
    const auto* data = reinterpret_cast<const uint8_t*>(read.data());
    std::vector<int64_t> starts;
    PendingStarts(patterns).Find(data, 0, 4, starts);
    EXPECT_EQ(starts, std::vector<int64_t>{});
    PendingStarts(patterns, {true, false}).Find(data, 0, 4, starts);
    EXPECT_EQ(starts, std::vector<int64_t>{});
    PendingStarts(patterns, {true, true}).Find(data, 0, 4, starts);
    EXPECT_EQ(starts, std::vector<int64_t>{2});
    const std::string readAbc = "xxABc";
    PendingStarts(patterns, {true, false})
        .Find(reinterpret_cast<const uint8_t*>(readAbc.data()), 0, 5, starts);
    EXPECT_EQ(starts, std::vector<int64_t>{});
    PendingStarts(patterns, {true, true})
        .Find(reinterpret_cast<const uint8_t*>(readAbc.data()), 0, 5, starts);
    EXPECT_EQ(starts, std::vector<int64_t>{2});
    // A pattern of L bytes ending with the last byte: its start lies L before the end.
    PendingStarts({"xxab"}, {false, true})
        .Find(reinterpret_cast<const uint8_t*>("xxab"), 0, 4, starts);
    EXPECT_EQ(starts, std::vector<int64_t>{0});
}

} // namespace
