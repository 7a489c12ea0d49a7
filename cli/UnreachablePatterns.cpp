#include "UnreachablePatterns.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>

std::vector<UnreachablePattern> FindUnreachablePatterns(const PackedStrings& patterns,
                                                        const MatchModes& modes) {
    // Ignoring case, the patterns compare with their letters folded: a folded copy of them.
    PackedStrings folded;
    if (modes.ignoreCase) {
        std::size_t total = 0;
        for (std::size_t i = 0; i < patterns.size(); ++i)
            total += patterns.View(i).size();
        folded.reserve(patterns.size(), total);
        std::string bytes;
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            bytes.assign(patterns.View(i));
            for (char& c : bytes)
                c = static_cast<char>(FoldedByte(static_cast<uint8_t>(c)));
            folded.push_back(bytes);
        }
    }
    const PackedStrings& compared = modes.ignoreCase ? folded : patterns;
    // In byte order every pattern comes right after its prefixes (equal ones by index), so
    // the patterns that start the current one are on a stack of prefixes. Its entry j also
    // keeps the lowest index among entries 0 to j: the first entry whose lowest index is
    // below the current one's is the shortest earlier pattern that starts it. For whole words
    // only an equal pattern counts: the top entry, when it is as long as the current one.
    std::vector<uint32_t> order(compared.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const int byBytes = compared.View(a).compare(compared.View(b));
        return byBytes < 0 || (byBytes == 0 && a < b);
    });
    struct Prefix {
        uint32_t pattern;
        uint32_t lowest;
    };
    std::vector<Prefix> prefixes;
    std::vector<UnreachablePattern> found;
    for (const uint32_t index : order) {
        const std::string_view pattern = compared.View(index);
        while (!prefixes.empty() && !pattern.starts_with(compared.View(prefixes.back().pattern)))
            prefixes.pop_back();
        if (modes.wholeWords) {
            // Equal patterns come in ascending index, so the first of them is below this one.
            if (!prefixes.empty() &&
                compared.View(prefixes.back().pattern).size() == pattern.size())
                found.push_back({index, prefixes.back().pattern});
            else
                prefixes.push_back({index, index});
            continue;
        }
        const auto first = std::partition_point(prefixes.begin(), prefixes.end(),
                                                [&](const Prefix& p) { return p.lowest > index; });
        if (first != prefixes.end()) found.push_back({index, first->pattern});
        const uint32_t lowest = prefixes.empty() ? index : std::min(index, prefixes.back().lowest);
        prefixes.push_back({index, lowest});
    }
    std::sort(
        found.begin(), found.end(),
        [](const UnreachablePattern& a, const UnreachablePattern& b) { return a.index < b.index; });
    return found;
}
