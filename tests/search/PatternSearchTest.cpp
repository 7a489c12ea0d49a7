// Holds every search method against a plain scan, the way the engine drives the searcher:
// passes with their own limits, a restart right after each occurrence, the data in one block
// or in a buffer that the engine refills (its end grows, its start moves on, its bytes shift).
#include "PatternSearch.h"
#include "Fingerprint.h"
#include "MatchModes.h"
#include "PatternTrie.h"
#include "ProbeChoice.h"
#include "RandomText.h"
#include "ShortPatternSearch.h"
#include "TrieAutomaton.h"
#include "VectorWidth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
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

// The short-pattern search's vectors make the test given while it lives (the one the table
// and the sample choose after it).
struct KernelUsed {
    explicit KernelUsed(ShortPatternSearch::Kernel kernel) {
        ShortPatternSearch::UseKernel(kernel);
    }
    ~KernelUsed() { ShortPatternSearch::UseKernel(ShortPatternSearch::Kernel::Chosen); }
    KernelUsed(const KernelUsed&) = delete;
    KernelUsed& operator=(const KernelUsed&) = delete;
};
constexpr ShortPatternSearch::Kernel everyKernel[] = {
    ShortPatternSearch::Kernel::Probes, ShortPatternSearch::Kernel::Fingerprint,
    ShortPatternSearch::Kernel::FingerprintByShuffles};
std::string kernelName(ShortPatternSearch::Kernel kernel) {
    switch (kernel) {
    case ShortPatternSearch::Kernel::Fingerprint:
        return "fingerprint";
    case ShortPatternSearch::Kernel::FingerprintByShuffles:
        return "fingerprint by shuffles";
    default:
        return "probes";
    }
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

// The engine's own loop: passes of window bytes, each testing the starts that leave room for
// the longest pattern, out of a buffer of capacity bytes that is refilled from the pass's
// start when the pass reaches past its end. The padding after the buffer's end holds bytes
// that would make false occurrences if they were taken for data.
std::vector<Found> driveWithRefills(const std::string& data,
                                    const std::vector<std::string>& patterns, Method method,
                                    int64_t window, int64_t capacity, char padding) {
    int64_t longest = 0;
    for (const auto& p : patterns)
        longest = std::max<int64_t>(longest, p.size());
    const auto size = static_cast<int64_t>(data.size());
    std::vector<uint8_t> buffer(static_cast<std::size_t>(capacity + 64), uint8_t(padding));
    int64_t bufferStart = 0, bufferEnd = 0;
    PatternSearch search(patterns, method);
    std::vector<Found> decisions;
    int64_t position = 0;
    while (position < size - longest) {
        const int64_t read = std::min(window, size - position);
        const int64_t limit = position + read - longest;
        if (position + read > bufferEnd) {
            const int64_t keep = std::max<int64_t>(0, bufferEnd - position);
            std::memmove(buffer.data(), buffer.data() + (bufferEnd - keep - bufferStart),
                         static_cast<std::size_t>(keep));
            bufferStart = bufferEnd - keep;
            const int64_t more = std::min(capacity - keep, size - bufferEnd);
            std::memcpy(buffer.data() + keep, data.data() + bufferEnd,
                        static_cast<std::size_t>(more));
            bufferEnd += more;
            std::fill(buffer.begin() + (bufferEnd - bufferStart), buffer.end(), uint8_t(padding));
        }
        PatternSearch::Match match;
        const bool hit = search.Find(buffer.data(), bufferStart, bufferEnd, limit, match);
        const Found got = hit ? Found{match.start, match.pattern} : Found{};
        const Found expected = plainScan(data, patterns, position, limit);
        EXPECT_EQ(got.start, expected.start) << "pass from " << position << " to " << limit;
        EXPECT_EQ(got.pattern, expected.pattern) << "pass from " << position << " to " << limit;
        if (!(got == expected)) return decisions;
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
            patterns.push_back(RandomText(random, alphabet, 1 + random() % maxLength));
        const std::string data = RandomText(random, alphabet, random() % 3000);
        for (const Method method : methods) {
            SCOPED_TRACE("round " + std::to_string(round) + ", method " +
                         std::to_string(static_cast<int>(method)));
            drive(data, patterns, method, round, true);
            if (HasFailure()) return;
        }
    }
}

// The short-pattern search with each width of vector it may choose, dense occurrences across
// block and sweep boundaries. A width the processor lacks (or that a narrower forced one
// hides) is not run: the test then says which it left out and ends skipped, not passed.
TEST(PatternSearch, ShortPatternsAtEveryVectorWidth) {
    const std::vector<std::string> alphabets = {"ab", "abc", std::string("a\0\xff", 3)};
    std::string leftOut;
    for (const int width : {16, 32, 64}) {
        if (!ShortPatternSearch::LimitVectorWidth(width)) {
            leftOut += " " + std::to_string(width);
            continue;
        }
        ASSERT_EQ(ShortPatternSearch({"ab"}).VectorWidth(), width);
        for (const auto kernel : everyKernel) {
            const KernelUsed used(kernel);
            // The fingerprint wherever the processor has the shuffle, forced or not.
            EXPECT_EQ(ShortPatternSearch({"ab"}).TestsFingerprint(),
                      kernel != ShortPatternSearch::Kernel::Probes && ProcessorHasByteShuffle());
            std::mt19937 random(static_cast<uint32_t>(width));
            for (int round = 0; round < 100; ++round) {
                const std::string& alphabet = alphabets[random() % alphabets.size()];
                std::vector<std::string> patterns;
                for (std::size_t i = 0, count = 1 + random() % 8; i < count; ++i)
                    patterns.push_back(RandomText(random, alphabet, 1 + random() % 8));
                const std::string data = RandomText(random, alphabet, 10000 + random() % 10000);
                SCOPED_TRACE("width " + std::to_string(width) + ", " + kernelName(kernel) +
                             ", round " + std::to_string(round));
                drive(data, patterns, Method::ShortPatterns, round, true);
                if (HasFailure()) break;
            }
        }
    }
    ShortPatternSearch::LimitVectorWidth(64);
    if (!leftOut.empty())
        GTEST_SKIP() << "vector widths not run here (the processor lacks them or a narrower one "
                        "is forced):"
                     << leftOut;
}

// The probes are chosen from a sample of the input: the vectors then test the bytes that are
// rare there, wherever in the pattern they sit. Whichever they are, the occurrences found stay
// the plain scan's. For each length and each offset, a pattern whose one rare byte sits at
// that offset, over text of its common bytes with near misses (the pattern with one byte
// changed) and occurrences, some at the edges of the vectors' blocks, of a sweep, of the
// passes (20000 bytes) and of the buffer the passes refill (36000), and in the data's last
// bytes; alone, and beside patterns of other lengths (probes of the longer past the shorter's
// end, one byte patterns).
TEST(PatternSearch, TheProbesChosenFromTheInputFindWhatAPlainScanFinds) {
    std::mt19937 random(20270101);
    const auto plant = [&](std::string& data, const std::string& pattern, std::size_t at) {
        if (at + pattern.size() <= data.size()) data.replace(at, pattern.size(), pattern);
    };
    for (std::size_t length = 1; length <= ShortPatternSearch::maxLength; ++length)
        for (std::size_t rare = 0; rare < length; ++rare) {
            std::string pattern = RandomText(random, "ab", length);
            pattern[rare] = 'Z';
            std::string data = RandomText(random, "ab", 40000);
            for (int i = 0; i < 300; ++i) {
                std::string miss = pattern;
                miss[random() % length] = "abZ"[random() % 3];
                plant(data, miss, random() % data.size());
            }
            for (const std::size_t edge :
                 {63, 64, 127, 8191, 8192, 8193, 16383, 20000, 32767, 36000})
                plant(data, pattern, edge - random() % length);
            for (std::size_t back = 1; back <= 100; back += 1 + random() % 9)
                plant(data, pattern, data.size() - length - back);
            for (int i = 0; i < 20; ++i)
                plant(data, pattern, random() % data.size());
            const auto* sample = reinterpret_cast<const uint8_t*>(data.data());
            const ProbeChoice choice = ChooseProbes({pattern}, sample, 16384);
            EXPECT_TRUE(choice.firstByte[0] == 'Z' || choice.secondByte[0] == 'Z')
                << "the rare byte of " << pattern << " is not probed";
            std::string other = RandomText(random, "ab", 1 + (length + 3) % 8);
            other[random() % other.size()] = 'Y';
            const std::vector<std::vector<std::string>> tables = {
                {pattern}, {other, pattern}, {pattern, "Y"}, {pattern, other, "aZ", "bbbbbbbb"}};
            for (const auto& table : tables)
                for (const auto kernel : everyKernel) {
                    const KernelUsed used(kernel);
                    SCOPED_TRACE("pattern " + pattern + ", table of " +
                                 std::to_string(table.size()) + ", " + kernelName(kernel));
                    drive(data, table, Method::ShortPatterns, static_cast<uint32_t>(length), true);
                    driveWithRefills(data, table, Method::ShortPatterns, 20000, 36000, 'Z');
                    if (HasFailure()) return;
                }
        }
}

// A word the text lacks that shares its first and last bytes with a word the text is full of:
// the probes chosen from the text test bytes where the two differ, and mark no start there.
TEST(PatternSearch, TheProbesOfAnAbsentWordPassOverTheWordsThatShareItsEnds) {
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += i % 3 == 0 ? "Bonjour " : "le chien ";
    const auto* sample = reinterpret_cast<const uint8_t*>(text.data());
    const struct {
        std::vector<std::string> table;
    } cases[] = {{{"Bonsoir"}}, {{"Bonsoir", "chiens", "lee"}}, {{"petite", "Bonsoir"}}};
    for (const auto& c : cases) {
        const ProbeChoice choice = ChooseProbes(c.table, sample, text.size());
        for (std::size_t i = 0; i < c.table.size(); ++i) {
            SCOPED_TRACE(c.table[i]);
            for (std::size_t q = 0; q + 8 <= text.size(); ++q)
                ASSERT_FALSE(
                    text[q + choice.firstOffset] == static_cast<char>(choice.firstByte[i]) &&
                    text[q + choice.secondOffset[i]] == static_cast<char>(choice.secondByte[i]))
                    << "start " << q << " marked";
        }
    }
    // Without a sample the bytes rarer in typical text are probed: the capital and the "j".
    const ProbeChoice unsampled = ChooseProbes({"Bonjour"}, nullptr, 0);
    EXPECT_EQ(unsampled.firstByte[0], 'B');
    EXPECT_EQ(unsampled.secondByte[0], 'j');
}

// A sample unlike the rest of the input (a header of filler before the text) chooses probes
// that mark every "Bonjour" of the text for "Bonsoir"; the sweeps that then mark many starts
// without an occurrence make the search choose again from the text, and no start of it is
// marked any more.
TEST(PatternSearch, ProbesChosenFromAnUnlikeSampleAreChosenAgain) {
    const std::string header(16384, 'x');
    std::string text;
    while (text.size() < (std::size_t(6) << 20))
        text += "le Bonjour chien ";
    const std::string data = header + text + std::string(16, '\n');
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    const auto size = static_cast<int64_t>(data.size());
    ShortPatternSearch search({"Bonsoir"});
    SearchMatch match;
    const auto marksInText = [&] {
        const ProbeChoice& probes = search.Probes();
        std::size_t marked = 0;
        for (std::size_t q = 0; q < 4096; ++q)
            marked += text[q + probes.firstOffset] == static_cast<char>(probes.firstByte[0]) &&
                      text[q + probes.secondOffset[0]] == static_cast<char>(probes.secondByte[0]);
        return marked;
    };
    ASSERT_FALSE(search.Find(bytes, 0, size, static_cast<int64_t>(header.size()), match));
    EXPECT_GT(marksInText(), 0u) << "the header's probes pass over the text's words";
    ASSERT_FALSE(search.Find(bytes, 0, size, size - 7, match));
    EXPECT_EQ(marksInText(), 0u);
}

// The fingerprint's bit for a pattern holds exactly where the pattern's bytes at its offsets do
// (both cases of a letter, folding case; any byte past the pattern's end): its two half-byte
// lookups name no other byte. Tables of 1 to 8 patterns of 1 to 8 bytes over every byte value,
// offsets chosen from samples of every kind (none, too short, text that shares most bytes).
TEST(PatternSearch, TheFingerprintHoldsExactlyWherePatternsBytesDo) {
    std::mt19937 random(20270102);
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::vector<std::string> alphabets = {all, std::string("aAbB\0\xff", 6),
                                                std::string("a\0\xff", 3)};
    for (int round = 0; round < 300; ++round) {
        const std::string& alphabet = alphabets[random() % alphabets.size()];
        const bool fold = round % 2 == 1;
        std::vector<std::string> patterns;
        for (std::size_t i = 0, count = 1 + random() % 8; i < count; ++i) {
            std::string pattern = RandomText(random, alphabet, 1 + random() % 8);
            if (fold)
                for (char& c : pattern)
                    c = static_cast<char>(FoldedByte(static_cast<uint8_t>(c)));
            patterns.push_back(pattern);
        }
        const std::string text = RandomText(random, alphabet, 5000);
        const std::size_t sampled = round % 3 == 0 ? 0 : round % 3 == 1 ? 5 : text.size();
        const FingerprintChoice choice = ChooseFingerprints(
            patterns, fold, reinterpret_cast<const uint8_t*>(text.data()), sampled);
        for (const Fingerprint& print : choice.print) {
            SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(print.bytes) +
                         " bytes");
            ASSERT_TRUE(print.bytes == 3 || print.bytes == 4);
            for (std::size_t q = 0; q + 8 <= text.size(); ++q) {
                const auto* p = reinterpret_cast<const uint8_t*>(text.data()) + q;
                uint8_t expected = 0;
                for (std::size_t i = 0; i < patterns.size(); ++i) {
                    bool holds = true;
                    for (std::size_t j = 0; j < print.bytes; ++j) {
                        const auto at = static_cast<std::size_t>(print.offset[j]);
                        ASSERT_LT(at, 8u);
                        const uint8_t byte = fold ? FoldedByte(p[at]) : p[at];
                        holds = holds && (at >= patterns[i].size() ||
                                          byte == static_cast<uint8_t>(patterns[i][at]));
                    }
                    expected |= static_cast<uint8_t>(holds ? 1u << i : 0u);
                }
                ASSERT_EQ(print.Holds(p), expected) << "start " << q;
            }
        }
    }
}

// A table of words that the text's words share most bytes with ("petit" for "petite",
// "maison" for "maisons"): the offsets chosen from the text test where they differ, and the
// fingerprint of 4 bytes marks no start of it.
TEST(PatternSearch, TheFingerprintsOffsetsPassOverTheWordsThatShareMostBytes) {
    std::string text;
    const char* words[] = {"de ", "le ", "petit ", "Bonjour ", "chien ", "soleil ", "maison "};
    std::mt19937 random(7);
    while (text.size() < 8192)
        text += words[random() % std::size(words)];
    const std::vector<std::string> table = {"Bonsoir", "chat",    "lapin", "petite",
                                            "soleils", "maisons", "deux",  "lune"};
    const FingerprintChoice choice =
        ChooseFingerprints(table, false, reinterpret_cast<const uint8_t*>(text.data()), 8192);
    EXPECT_EQ(choice.print[1].marked, 0u);
    for (std::size_t q = 0; q + 8 <= text.size(); ++q)
        ASSERT_EQ(choice.print[1].Holds(reinterpret_cast<const uint8_t*>(text.data()) + q), 0)
            << "start " << q;
}

// Every start of the input marked by the fingerprint, none an occurrence: "aaaaaaab" with its
// "b" moved to each offset over a run of "a" (whatever 4 offsets are tested, some pattern has
// its "b" elsewhere), with occurrences planted at the edges of the vectors' blocks, of a sweep,
// of the passes and of the refills, and in the last bytes; beside patterns of 1 and 2 bytes.
TEST(PatternSearch, TheFingerprintMarkingEveryStartFindsWhatAPlainScanFinds) {
    std::vector<std::string> table;
    for (std::size_t k = 0; k < 8; ++k) {
        std::string pattern(8, 'a');
        pattern[k] = 'b';
        table.push_back(pattern);
    }
    std::string data(40000, 'a');
    for (const std::size_t edge : {63, 64, 127, 8191, 8192, 8193, 16383, 20000, 32767, 36000})
        data.replace(edge - edge % 8, 8, table[edge % 8]);
    data.replace(data.size() - 8, 8, table[3]);
    const std::vector<std::vector<std::string>> tables = {
        table,
        {table[0], "b", table[1], table[2], table[3], table[4], table[5], "ab"},
        {std::string("\0\xff", 2), table[1], std::string(1, '\xff'), table[7]}};
    std::string binary = data;
    for (std::size_t q = 0; q < binary.size(); q += 4001)
        binary.replace(q, 2, std::string("\0\xff", 2));
    for (const int width : {16, 32, 64}) {
        if (!ShortPatternSearch::LimitVectorWidth(width)) continue;
        for (const auto kernel : {ShortPatternSearch::Kernel::Fingerprint,
                                  ShortPatternSearch::Kernel::FingerprintByShuffles}) {
            const KernelUsed used(kernel);
            for (const auto& patterns : tables)
                for (const std::string* text : {&data, &binary}) {
                    SCOPED_TRACE("width " + std::to_string(width) + ", " + kernelName(kernel) +
                                 ", table of " + std::to_string(patterns.size()));
                    drive(*text, patterns, Method::ShortPatterns, 3, true);
                    driveWithRefills(*text, patterns, Method::ShortPatterns, 20000, 36000, 'b');
                    if (HasFailure()) break;
                }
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
        {"eight short",
         {"a", "bc", "def", "ghij", "klmno", "pqrstu", "vwxyzAB", "CDEFGHIJ"},
         Method::ShortPatterns},
        {"nine short",
         {"a", "bc", "def", "ghij", "klmno", "pqrstu", "vwxyzAB", "CDEFGHIJ", "K"},
         Method::Automaton},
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

TEST(PatternSearch, TheLongestPatternIsFoundAcrossTheEnginesRefills) {
    // "aaaaaaaaab" before "a" over runs of "a": whether the long pattern completes is decided
    // only by bytes that come in a later refill, which also moves the bytes kept in front.
    const std::vector<std::string> patterns = {"aaaaaaaaab", "a"};
    std::mt19937 random(19);
    for (int round = 0; round < 40; ++round) {
        std::string data;
        while (data.size() < 4000)
            data += std::string(random() % 25, 'a') + (random() % 3 == 0 ? "b" : "ba");
        const int64_t window = 11 + random() % 30;
        const int64_t capacity = window + random() % 40;
        const char padding = round % 2 == 0 ? 'b' : 'a';
        for (const Method method : {Method::Automatic, Method::Automaton, Method::Backward}) {
            SCOPED_TRACE("round " + std::to_string(round) + ", method " +
                         std::to_string(static_cast<int>(method)) + ", window " +
                         std::to_string(window) + ", capacity " + std::to_string(capacity));
            const std::vector<Found> decisions =
                driveWithRefills(data, patterns, method, window, capacity, padding);
            if (HasFailure()) return;
            EXPECT_TRUE(std::any_of(decisions.begin(), decisions.end(),
                                    [](const Found& f) { return f.pattern == 0; }));
        }
    }
}

// Patterns over 255 byte values (256 byte classes with the one of the bytes in none) whose
// trie has exactly states states: one pattern holding every value but 0, and a run of "x"s.
std::vector<std::string> patternsWithStates(std::size_t states) {
    std::string every;
    for (int b = 1; b < 256; ++b)
        every.push_back(static_cast<char>(b));
    // Node 0 (the dead state), the root, 255 nodes for every, one per byte of the run.
    const std::size_t run = states - 2 - every.size();
    return {every, std::string(run, 'x') + "y"}; // the run ends with "y": "x" starts every
}

TEST(PatternSearch, TheDenseTableStaysWithin16MiB) {
    constexpr std::size_t limit = std::size_t{16} << 20;
    const std::size_t mostStates = limit / sizeof(int32_t) / 256;
    for (const std::size_t states : {mostStates - 1, mostStates, mostStates + 1}) {
        SCOPED_TRACE(states);
        const std::vector<std::string> patterns = patternsWithStates(states - 1);
        TrieAutomaton automaton(PatternTrie(patterns), TrieAutomaton::Kind::LeftmostFirst);
        automaton.BuildTransitions();
        ASSERT_EQ(automaton.StateCount(), states);
        ASSERT_EQ(automaton.ClassCount(), 256u);
        const std::size_t tableBytes = states * automaton.ClassCount() * sizeof(int32_t);
        EXPECT_EQ(automaton.Dense(), tableBytes <= limit);
        // The table is the memory held, with a few words per state for the rest.
        if (automaton.Dense()) {
            EXPECT_GE(automaton.MemoryBytes(), tableBytes);
        } else {
            EXPECT_LE(automaton.MemoryBytes(), 64 * states);
        }
        EXPECT_LE(automaton.MemoryBytes(), limit + 64 * states);
    }
}

TEST(PatternSearch, ADenseTableOfSeveralMiBFindsWhatFailureLinksFind) {
    // 16 MiB of table, just within the limit, and one state more, just past it: the same
    // occurrences through the table and through the failure links.
    const std::size_t mostStates = (std::size_t{16} << 20) / sizeof(int32_t) / 256;
    std::mt19937 random(23);
    std::string alphabet;
    for (int b = 0; b < 256; ++b)
        alphabet.push_back(static_cast<char>(b));
    std::vector<Found> first;
    for (const std::size_t states : {mostStates, mostStates + 1}) {
        SCOPED_TRACE(states);
        std::vector<std::string> patterns = patternsWithStates(states - 1);
        patterns.push_back("xxxx"); // a prefix of the run, lower in priority
        PatternSearch search(patterns, Method::Automaton);
        ASSERT_EQ(search.Chosen(), Method::Automaton);
        if (states == mostStates) {
            EXPECT_GE(search.MemoryBytes(), std::size_t{2} << 20);
        } else {
            EXPECT_LT(search.MemoryBytes(), std::size_t{2} << 20);
        }
        std::string data = RandomText(random, alphabet, 60000);
        data.replace(1000, patterns[0].size(), patterns[0]);
        data.replace(20000, patterns[1].size(), patterns[1]);
        data.replace(40003, 5000, std::string(5000, 'x'));
        const std::vector<Found> decisions = drive(data, patterns, Method::Automaton, 4, true);
        if (HasFailure()) return;
        EXPECT_TRUE(std::count(decisions.begin(), decisions.end(), Found{1000, 0}) == 1);
        EXPECT_TRUE(std::count(decisions.begin(), decisions.end(), Found{20000, 1}) == 1);
    }
}

TEST(PatternSearch, PatternsThatUseEveryByteValue) {
    // With all 256 byte values in the patterns no byte is left over for the shared class.
    std::mt19937 random(11);
    std::string every;
    for (int b = 0; b < 256; ++b)
        every.push_back(static_cast<char>(b));
    std::shuffle(every.begin(), every.end(), random);
    const std::vector<std::string> patterns = {every, every.substr(100, 2), every.substr(7, 9)};
    TrieAutomaton automaton(PatternTrie(patterns), TrieAutomaton::Kind::LeftmostFirst);
    automaton.BuildTransitions();
    // Class 0, the shared one, stays empty: every byte value has a class of its own.
    EXPECT_EQ(automaton.ClassCount(), 257u);
    EXPECT_EQ(std::count(automaton.ClassOf(), automaton.ClassOf() + 256, 0), 0);
    std::string data = RandomText(random, every, 20000);
    data.replace(3000, every.size(), every);
    data.replace(9000, every.size(), every);
    for (const Method method : {Method::Automatic, Method::Automaton, Method::Backward}) {
        SCOPED_TRACE(static_cast<int>(method));
        const std::vector<Found> decisions = drive(data, patterns, method, 5, true);
        for (const int64_t start : {3000, 9000})
            EXPECT_EQ(std::count(decisions.begin(), decisions.end(), Found{start, 0}), 1) << start;
    }
}

TEST(PatternSearch, LargeAlphabetLongPatternsUseFailureLinks) {
    // Two long patterns over all 256 byte values make the dense table too large, so the
    // automaton walks failure links; plant them and a prefix of one in random bytes.
    std::mt19937 random(7);
    std::string alphabet;
    for (int b = 0; b < 256; ++b)
        alphabet.push_back(static_cast<char>(b));
    std::vector<std::string> patterns = {RandomText(random, alphabet, 20000),
                                         RandomText(random, alphabet, 20000)};
    patterns.push_back(patterns[1].substr(0, 3));
    std::string data = RandomText(random, alphabet, 150000);
    data.replace(1000, patterns[0].size(), patterns[0]);
    data.replace(60000, patterns[1].size(), patterns[1]);
    data.replace(100000, 3, patterns[2]);
    TrieAutomaton automaton(PatternTrie(patterns), TrieAutomaton::Kind::LeftmostFirst);
    automaton.BuildTransitions();
    EXPECT_FALSE(automaton.Dense());
    for (const Method method : {Method::Automatic, Method::Automaton, Method::Backward}) {
        SCOPED_TRACE(static_cast<int>(method));
        const std::vector<Found> decisions = drive(data, patterns, method, 3, true);
        for (const Found planted : {Found{1000, 0}, Found{60000, 1}, Found{100000, 2}})
            EXPECT_EQ(std::count(decisions.begin(), decisions.end(), planted), 1) << planted.start;
    }
}

TEST(PatternSearch, AWordListTooLargeForTheTableKeepsTheShallowRows) {
    // Tens of thousands of words, some extending others: the backward search, whose rows do
    // not all fit in 16 MiB, keeps those of the shallow states and walks failure links below
    // them. It must find what the forward automaton finds through failure links alone.
    std::mt19937 random(29);
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    std::vector<std::string> patterns;
    for (int i = 0; i < 30000; ++i)
        patterns.push_back(RandomText(random, letters, 3 + random() % 18));
    for (int i = 0; i < 3000; ++i)
        patterns.push_back(patterns[random() % patterns.size()].substr(0, 3)); // extended
    std::string data;
    while (data.size() < 200000) {
        data += random() % 2 ? patterns[random() % patterns.size()]
                             : RandomText(random, letters, 3 + random() % 18);
        data += random() % 8 ? " " : "";
    }
    PatternSearch search(patterns);
    ASSERT_EQ(search.Chosen(), Method::Backward);
    std::size_t bytes = 0;
    for (const auto& pattern : patterns)
        bytes += pattern.size();
    EXPECT_GE(search.MemoryBytes(), std::size_t{4} << 20); // rows, not links alone
    EXPECT_LE(search.MemoryBytes(), (std::size_t{16} << 20) + 64 * bytes);
    const std::vector<Found> backward = drive(data, patterns, Method::Backward, 8, false);
    const std::vector<Found> forward = drive(data, patterns, Method::Automaton, 8, false);
    EXPECT_EQ(backward, forward);
    EXPECT_GT(std::count_if(backward.begin(), backward.end(),
                            [](const Found& found) { return found.pattern >= 0; }),
              3000);
}

} // namespace

namespace {

// Tables whose patterns run on long past what they share, so that they end in tails: tails
// alone, tails below a shared stem, patterns that run into another's tail (their failure
// links land inside it), a pattern inside another's tail (a tail step reports it), prefixes
// of tails on either side in priority, runs of one byte, every byte value.
std::vector<std::vector<std::string>> tailTables(std::mt19937& random) {
    const std::string abc = "abc";
    std::vector<std::vector<std::string>> tables;
    std::vector<std::string> alone;
    for (int i = 0; i < 12; ++i)
        alone.push_back(RandomText(random, abc, 20 + random() % 200));
    tables.push_back(alone);
    const std::string stem = RandomText(random, abc, 30);
    std::vector<std::string> stemmed;
    for (int i = 0; i < 8; ++i)
        stemmed.push_back(stem.substr(0, random() % 30) +
                          RandomText(random, abc, 50 + random() % 100));
    tables.push_back(stemmed);
    const std::string b = RandomText(random, "ab", 200);
    tables.push_back(
        {b, "c" + b.substr(0, 120) + RandomText(random, abc, 60), "cc" + b.substr(3, 150)});
    tables.push_back({b, b.substr(7, 90) + "cc", b.substr(40, 30)});
    // Two that share a long stem which is itself inside a tail: explicit states whose failure
    // targets are tail steps.
    tables.push_back({b, "c" + b.substr(0, 100) + "c" + RandomText(random, abc, 40),
                      "c" + b.substr(0, 100) + "cc" + RandomText(random, abc, 40)});
    tables.push_back({b, b.substr(0, 60), "c" + b.substr(0, 100) + "c"});
    tables.push_back({b.substr(0, 60), b.substr(0, 59) + "c" + RandomText(random, abc, 80)});
    tables.push_back({std::string(300, 'a') + "b", std::string(100, 'a') + "c", "a", "ba"});
    tables.push_back({std::string(1, 'x') + std::string(200, 'a'), std::string(150, 'a') + "b"});
    std::string every;
    for (int c = 0; c < 256; ++c)
        every.push_back(static_cast<char>(c));
    tables.push_back({RandomText(random, every, 300), RandomText(random, every, 300)});
    // Small random tables of tiny alphabets: tails of one step, repeats, prefixes everywhere.
    const std::vector<std::string> alphabets = {"ab", "abc", std::string("a\0\xff", 3)};
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string> patterns;
        const std::string& alphabet = alphabets[random() % alphabets.size()];
        for (std::size_t i = 0, count = 1 + random() % 12; i < count; ++i)
            patterns.push_back(RandomText(random, alphabet, 1 + random() % 30));
        tables.push_back(patterns);
    }
    return tables;
}

// Random bytes of the tables' alphabet with whole patterns and their beginnings planted.
std::string textFor(std::mt19937& random, const std::vector<std::string>& patterns,
                    std::size_t size) {
    std::string alphabet;
    for (const auto& pattern : patterns)
        for (const char c : pattern)
            if (alphabet.find(c) == std::string::npos) alphabet.push_back(c);
    std::string text;
    while (text.size() < size) {
        const std::string& pattern = patterns[random() % patterns.size()];
        switch (random() % 3) {
        case 0:
            text += pattern;
            break;
        case 1:
            text += pattern.substr(0, random() % pattern.size());
            break;
        default:
            text += RandomText(random, alphabet, random() % 40);
            break;
        }
    }
    return text;
}

TEST(TailStates, StepForStepTheSameAsTheAutomatonWithoutTails) {
    // The same strings read, so at every byte the same depth, match and end; through the
    // failure links alone and through the rows (a tail step has none), with the tail steps'
    // records and without them (a table whose records would not fit).
    std::mt19937 random(31);
    const std::vector<std::vector<std::string>> tables = tailTables(random);
    for (std::size_t i = 0; i < tables.size(); ++i) {
        for (const auto kind :
             {TrieAutomaton::Kind::LeftmostFirst, TrieAutomaton::Kind::AllSuffixes}) {
            SCOPED_TRACE("table " + std::to_string(i) + ", kind " + std::to_string(int(kind)));
            const std::vector<std::string>& patterns = tables[i];
            TrieAutomaton plain(PatternTrie(patterns), kind);
            TrieAutomaton tails(PatternTrie(patterns, PatternTrie::Tails::Always), kind);
            TrieAutomaton rows(PatternTrie(patterns, PatternTrie::Tails::Always), kind);
            rows.BuildTransitions(TrieAutomaton::Layout::Rows);
            TrieAutomaton links(PatternTrie(patterns, PatternTrie::Tails::Always), kind);
            links.BuildTransitions(TrieAutomaton::Layout::Rows, 0);
            if (i < 10) {
                ASSERT_GT(tails.TailStateCount(), 0u);
            }
            ASSERT_FALSE(rows.Dense());
            EXPECT_EQ(tails.MatchCanGrow(), plain.MatchCanGrow());
            const std::string text = textFor(random, patterns, i < 10 ? 20000 : 2000);
            int32_t a = TrieAutomaton::startState;
            int32_t b = a;
            int32_t entry = rows.Entry(a);
            int32_t linksEntry = links.Entry(a);
            for (std::size_t p = 0; p < text.size(); ++p) {
                const auto byte = static_cast<uint8_t>(text[p]);
                a = plain.NfaNext(a, byte);
                b = tails.NfaNext(b, byte);
                entry = entry >= 0 ? rows.Table()[entry + rows.ClassOf()[byte]]
                                   : rows.RowsNextFromDeep(entry, byte);
                linksEntry = linksEntry >= 0 ? links.Table()[linksEntry + links.ClassOf()[byte]]
                                             : links.RowsNextFromDeep(linksEntry, byte);
                ASSERT_EQ(entry, linksEntry) << "at " << p;
                ASSERT_EQ(plain.Depth(a), tails.Depth(b)) << "at " << p;
                ASSERT_EQ(plain.MatchOf(a), tails.MatchOf(b)) << "at " << p;
                ASSERT_EQ(plain.Final(a), tails.Final(b)) << "at " << p;
                ASSERT_EQ(plain.HasChildren(a), tails.HasChildren(b)) << "at " << p;
                ASSERT_EQ(plain.MatchOf(a) >= 0, (entry & 1) != 0) << "at " << p;
                if (entry & 1) {
                    ASSERT_EQ(rows.EntryPattern(entry), plain.MatchOf(a)) << "at " << p;
                    ASSERT_EQ(links.EntryPattern(entry), plain.MatchOf(a)) << "at " << p;
                }
                if (a == TrieAutomaton::deadState) {
                    a = b = TrieAutomaton::startState;
                    entry = linksEntry = rows.Entry(a);
                }
            }
        }
    }
}

TEST(TailStates, ATableTooLargeForTheDenseTableFindsWhatAPlainScanFinds) {
    // Long patterns far past the dense table's size, so the searches keep their tails, with
    // the cases above among them; every method, and the engine's refills (window edges).
    std::mt19937 random(37);
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    std::vector<std::string> patterns;
    for (int i = 0; i < 300; ++i)
        patterns.push_back(RandomText(random, letters, 3000 + random() % 3000));
    patterns.push_back("q" + patterns[0].substr(0, 2000) + "zz"); // into pattern 0's tail
    patterns.push_back(patterns[1].substr(10, 1500));             // inside pattern 1's tail
    patterns.push_back(patterns[2].substr(0, 2500));              // a prefix of a tail
    ASSERT_GT(TrieAutomaton(PatternTrie(patterns, PatternTrie::Tails::WhenLarge),
                            TrieAutomaton::Kind::LeftmostFirst)
                  .TailStateCount(),
              std::size_t{1} << 20);
    const std::string data = textFor(random, patterns, 300000);
    for (const Method method : {Method::Automatic, Method::Automaton, Method::Backward}) {
        SCOPED_TRACE(static_cast<int>(method));
        drive(data, patterns, method, 41, true);
        driveWithRefills(data, patterns, method, 8192, 3 * 8192, 'a');
    }
    // Without the patterns that report inside a tail the forward automaton is the one chosen.
    patterns.resize(301);
    PatternSearch search(patterns);
    EXPECT_EQ(search.Chosen(), Method::Automaton);
    EXPECT_LT(search.MemoryBytes(), std::size_t{16} << 20);
    drive(data, patterns, Method::Automatic, 43, true);
}

TEST(TailStates, TailsPastWhatThirtyTwoBitsNumberAreRefusedAsOutOfMemory) {
    // Two patterns of 1.1 GB that differ in their first byte: their tails hold 2^31 bytes and
    // more, where the trie's 32-bit starts would wrap. The block is calloc's, never written
    // but for those two bytes: the test costs its reads, not 2 GiB of memory.
    constexpr int64_t each = int64_t(1100) << 20;
    std::unique_ptr<char, decltype(&std::free)> block(
        static_cast<char*>(std::calloc(static_cast<std::size_t>(2 * each), 1)), &std::free);
    if (!block) GTEST_SKIP() << "no room for the address space of 2.2 GB";
    block.get()[0] = 'a';
    block.get()[each] = 'b';
    const int64_t starts[] = {0, each, 2 * each};
    const PatternList patterns(block.get(), starts, 2);
    EXPECT_THROW(PatternTrie(patterns, PatternTrie::Tails::Always), std::bad_alloc);
}

} // namespace
