// The search of the input's last bytes against a plain scan: at each start, the lowest-indexed
// pattern that occurs there and ends within the bytes. Random tables over small alphabets
// (prefixes, repeats, patterns longer than the tail, long ones whose first bytes do or do not
// occur, so the prefix filter both keeps and drops), on tails up to the longest there is.
#include "TailSearch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::vector<int32_t> plainWinners(const std::string& tail,
                                  const std::vector<std::string>& patterns) {
    std::vector<int32_t> winner(tail.size(), -1);
    for (std::size_t j = 0; j < tail.size(); ++j)
        for (std::size_t i = 0; i < patterns.size(); ++i)
            if (tail.compare(j, patterns[i].size(), patterns[i]) == 0 &&
                j + patterns[i].size() <= tail.size()) {
                winner[j] = static_cast<int32_t>(i);
                break;
            }
    return winner;
}

std::vector<int32_t> tailWinners(const std::string& tail,
                                 const std::vector<std::string>& patterns) {
    std::vector<int32_t> winner;
    TailSearch(patterns, reinterpret_cast<const uint8_t*>(tail.data()),
               static_cast<int64_t>(tail.size()))
        .Winners(winner);
    return winner;
}

TEST(TailSearch, RandomTablesAgainstAPlainScan) {
    std::mt19937 random(13);
    auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const std::string pool = std::string("ab\x00\xff", 4);
    for (int c = 0; c < 3000; ++c) {
        const std::string alphabet = pool.substr(0, 1 + below(4));
        auto word = [&](std::size_t length) {
            std::string w;
            for (std::size_t i = 0; i < length; ++i)
                w.push_back(alphabet[below(alphabet.size())]);
            return w;
        };
        const std::string tail = word(c % 10 == 0 ? below(2000) : below(80));
        std::vector<std::string> patterns;
        for (std::size_t count = 1 + below(c % 7 == 0 ? 60 : 8); count > 0; --count) {
            const double kind = static_cast<double>(below(100)) / 100;
            std::string p;
            if (!patterns.empty() && kind < 0.15) {
                p = patterns[below(patterns.size())];
                if (p.size() > 1 && below(2))
                    p.resize(1 + below(p.size() - 1));
                else
                    p += word(1 + below(40));
            } else if (!tail.empty() && kind < 0.45) {
                // A piece of the tail, maybe grown past its end or changed in its last byte.
                const std::size_t at = below(tail.size());
                p = tail.substr(at, 1 + below(tail.size() - at + 40));
                if (below(3) == 0) p += word(1 + below(3));
                if (below(4) == 0) p.back() = alphabet[below(alphabet.size())];
            } else {
                p = word(1 + below(below(5) == 0 ? 70 : 6));
            }
            patterns.push_back(p);
        }
        ASSERT_EQ(tailWinners(tail, patterns), plainWinners(tail, patterns))
            << "case " << c << ", " << patterns.size() << " patterns, tail of " << tail.size();
    }
}

TEST(TailSearch, TheLongestTailAndPattern) {
    const std::string tail = std::string(32766, 'a') + "b";
    const std::vector<std::string> patterns = {std::string(32767, 'a'), tail.substr(1),
                                               std::string(32766, 'a') + "c", "ab", "a"};
    const std::vector<int32_t> winner = tailWinners(tail, patterns);
    ASSERT_EQ(winner.size(), tail.size());
    EXPECT_EQ(winner[0], 4); // pattern 0 is one byte off, pattern 1 starts one byte later
    EXPECT_EQ(winner[1], 1);
    EXPECT_EQ(winner[32765], 3);
    EXPECT_EQ(winner[32766], -1);
    EXPECT_EQ(winner, plainWinners(tail, patterns));
}

} // namespace
