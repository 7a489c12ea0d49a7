#include "UnreachablePatterns.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string_view>

std::vector<UnreachablePattern> FindUnreachablePatterns(const PackedStrings& patterns) {
    // In byte order every pattern comes right after its prefixes (equal ones by index), so
    // the patterns that start the current one are on a stack of prefixes. Its entry j also
    // keeps the lowest index among entries 0 to j: the first entry whose lowest index is
    // below the current one's is the shortest earlier pattern that starts it.
    std::vector<uint32_t> order(patterns.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const int compared = patterns.View(a).compare(patterns.View(b));
        return compared < 0 || (compared == 0 && a < b);
    });
    struct Prefix {
        uint32_t pattern;
        uint32_t lowest;
    };
    std::vector<Prefix> prefixes;
    std::vector<UnreachablePattern> found;
    for (const uint32_t index : order) {
        const std::string_view pattern = patterns.View(index);
        while (!prefixes.empty() && !pattern.starts_with(patterns.View(prefixes.back().pattern)))
            prefixes.pop_back();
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
