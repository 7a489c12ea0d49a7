// Holds every search method against a plain scan, the way the engine drives the searcher:
// passes with their own limits, a restart right after each occurrence, the data in one block.
#include "PatternSearch.h"
#include "ShortPatternSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using Method = PatternSearch::Method;

struct Found {
    int64_t start = -1;
    int32_t pattern = -1;
    bool operator==(const Found&) const = default;
};

// The first start in [from, limit) where some pattern occurs, with the lowest index there.
Found plainScan(const std::string& data, const std::vector<std::string>& patterns, int64_t from,
                int64_t limit) {
    for (int64_t p = from; p < limit; ++p)
        for (std::size_t i = 0; i < patterns.size(); ++i)
            if (data.compare(p, patterns[i].size(), patterns[i]) == 0)
                return {p, static_cast<int32_t>(i)};
    return {};
}

// Runs passes over the data as the engine does and returns every decision the searcher made.
std::vector<Found> drive(const std::string& data, const std::vector<std::string>& patterns,
                         Method method, uint32_t seed, bool check) {
    int64_t longest = 0;
    for (const auto& p : patterns)
        longest = std::max<int64_t>(longest, p.size());
    std::string padded = data + std::string(16, '\0');
    const auto* bytes = reinterpret_cast<const uint8_t*>(padded.data());
    const auto size = static_cast<int64_t>(data.size());
    PatternSearch search(patterns, method);
    std::mt19937 random(seed);
    std::vector<Found> decisions;
    int64_t position = 0;
    while (position < size - longest) {
        const int64_t limit = std::min<int64_t>(position + 1 + random() % 200, size - longest);
        PatternSearch::Match match;
        const bool hit = search.Find(bytes, 0, size, limit, match);
        const Found got = hit ? Found{match.start, match.pattern} : Found{};
        if (check) {
            const Found expected = plainScan(data, patterns, position, limit);
            EXPECT_EQ(got.start, expected.start) << "pass from " << position << " to " << limit;
            EXPECT_EQ(got.pattern, expected.pattern) << "pass from " << position << " to " << limit;
            if (!(got == expected)) return decisions;
        }
        decisions.push_back(got);
        if (hit) {
            position = match.start + static_cast<int64_t>(patterns[match.pattern].size());
            search.Restart(position);
        } else {
            position = limit;
        }
    }
    return decisions;
}

std::string randomText(std::mt19937& random, const std::string& alphabet, std::size_t size) {
    std::string text(size, '\0');
    for (auto& c : text)
        c = alphabet[random() % alphabet.size()];
    return text;
}

TEST(PatternSearch, EveryMethodFindsWhatAPlainScanFinds) {
    const std::vector<std::string> alphabets = {"ab", "abc", std::string("a\0\xff", 3), "aab"};
    const Method methods[] = {Method::Automatic, Method::Automaton, Method::Backward,
                              Method::ShortPatterns};
    std::mt19937 random(20261222);
    for (int round = 0; round < 300; ++round) {
        const std::string& alphabet = alphabets[random() % alphabets.size()];
        const std::size_t count = 1 + random() % (round % 3 == 0 ? 20 : 5);
        const std::size_t maxLength = round % 4 == 0 ? 12 : 5;
        std::vector<std::string> patterns;
        for (std::size_t i = 0; i < count; ++i)
            patterns.push_back(randomText(random, alphabet, 1 + random() % maxLength));
        const std::string data = randomText(random, alphabet, random() % 3000);
        for (const Method method : methods) {
            SCOPED_TRACE("round " + std::to_string(round) + ", method " +
                         std::to_string(static_cast<int>(method)));
            drive(data, patterns, method, round, true);
            if (HasFailure()) return;
        }
    }
}

// The short-pattern search with each width of vector it may choose (those the processor
// lacks are left out), dense occurrences across block and sweep boundaries.
TEST(PatternSearch, ShortPatternsAtEveryVectorWidth) {
    const std::vector<std::string> alphabets = {"ab", "abc", std::string("a\0\xff", 3)};
    for (const int width : {16, 32, 64}) {
        ShortPatternSearch::LimitVectorWidth(width);
        std::mt19937 random(static_cast<uint32_t>(width));
        for (int round = 0; round < 100; ++round) {
            const std::string& alphabet = alphabets[random() % alphabets.size()];
            std::vector<std::string> patterns;
            for (std::size_t i = 0, count = 1 + random() % 8; i < count; ++i)
                patterns.push_back(randomText(random, alphabet, 1 + random() % 8));
            const std::string data = randomText(random, alphabet, 5000 + random() % 5000);
            SCOPED_TRACE("width " + std::to_string(width) + ", round " + std::to_string(round));
            drive(data, patterns, Method::ShortPatterns, round, true);
            if (HasFailure()) break;
        }
    }
    ShortPatternSearch::LimitVectorWidth(64);
}

TEST(PatternSearch, TheTablesShapePicksTheMethodWhateverItsSize) {
    // Backward whenever a match can still grow into a longer pattern, as a prefix ("categoryzz"
    // before "cat") or through a suffix ("abcdefghij" holds "bcd" and goes on): the forward
    // automaton would read bytes again there, at any number of patterns.
    std::vector<std::string> manyExtending;
    for (int k = 20; k >= 1; --k)
        manyExtending.push_back(std::string(static_cast<std::size_t>(k) * 100, 'a') + "b");
    manyExtending.push_back("a");
    std::vector<std::string> manyPlain;
    for (char c = 'a'; c <= 'z'; ++c)
        manyPlain.push_back(std::string(3, c) + "xyz");
    const struct {
        const char* name;
        std::vector<std::string> patterns;
        Method method;
    } cases[] = {
        {"the window's two", {"Bonjour", "chien"}, Method::ShortPatterns},
        {"a long one", {"Bonjour", "chien", "Bonjour tout le monde"}, Method::Automaton},
        {"26 that extend none", manyPlain, Method::Automaton},
        {"an extension shadowed by its prefix", {"cat", "categoryzz"}, Method::Automaton},
        {"a longer before its prefix", {"categoryzz", "cat"}, Method::Backward},
        {"a match inside a longer one", {"abcdefghij", "bcd"}, Method::Backward},
        {"21 that extend \"a\"", manyExtending, Method::Backward},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PatternSearch(c.patterns).Chosen(), c.method) << c.name;
}

TEST(PatternSearch, LongPatternThatExtendsAShortOneInARun) {
    // "aaa...ab" before "a" over "aaaa...": the automaton reads on past every "a" to see
    // whether the long pattern completes; the methods must still agree on every decision,
    // the long pattern winning only where it really occurs.
    const std::vector<std::string> patterns = {std::string(500, 'a') + "b", "a"};
    const std::string data = std::string(20000, 'a') + "b" + std::string(3000, 'a') + "tail";
    const auto automatic = drive(data, patterns, Method::Automatic, 1, false);
    EXPECT_EQ(automatic, drive(data, patterns, Method::Backward, 1, false));
    EXPECT_EQ(automatic, drive(data, patterns, Method::Automaton, 1, false));
    // Single "a"s up to the long occurrence at 19500, then single "a"s up to the last start
    // tested, size - 501.
    ASSERT_EQ(automatic.size(), 19500u + 1 + (data.size() - 501 - 20001));
    EXPECT_EQ(automatic.front(), (Found{0, 1}));
    EXPECT_EQ(automatic[19500], (Found{19500, 0}));
}

TEST(PatternSearch, PatternsThatUseEveryByteValue) {
    // With all 256 byte values in the patterns no byte is left over for the shared class.
    std::mt19937 random(11);
    std::string every;
    for (int b = 0; b < 256; ++b)
        every.push_back(static_cast<char>(b));
    std::shuffle(every.begin(), every.end(), random);
    const std::vector<std::string> patterns = {every, every.substr(100, 2), every.substr(7, 9)};
    std::string data = randomText(random, every, 20000);
    data.replace(3000, every.size(), every);
    data.replace(9000, every.size(), every);
    for (const Method method : {Method::Automatic, Method::Automaton, Method::Backward}) {
        SCOPED_TRACE(static_cast<int>(method));
        drive(data, patterns, method, 5, true);
    }
}

TEST(PatternSearch, LargeAlphabetLongPatternsUseFailureLinks) {
    // Two long patterns over all 256 byte values make the dense table too large, so the
    // automaton walks failure links; plant them and a prefix of one in random bytes.
    std::mt19937 random(7);
    std::string alphabet;
    for (int b = 0; b < 256; ++b)
        alphabet.push_back(static_cast<char>(b));
    std::vector<std::string> patterns = {randomText(random, alphabet, 20000),
                                         randomText(random, alphabet, 20000)};
    patterns.push_back(patterns[1].substr(0, 3));
    std::string data = randomText(random, alphabet, 150000);
    data.replace(1000, patterns[0].size(), patterns[0]);
    data.replace(60000, patterns[1].size(), patterns[1]);
    data.replace(100000, 3, patterns[2]);
    for (const Method method : {Method::Automatic, Method::Automaton, Method::Backward}) {
        SCOPED_TRACE(static_cast<int>(method));
        drive(data, patterns, method, 3, true);
    }
}

} // namespace
