#include "PatternTrie.h"

#include <algorithm>
#include <numeric>

namespace {

constexpr int32_t root = 1;

// Byte order, then index order among equal strings.
void sortByString(const std::vector<std::string>& strings, std::vector<int32_t>& indexes) {
    // std::string compares its chars as unsigned bytes, so 0x80 sorts after 0x7F, in line with the
    // uint8_t edges.
    std::sort(indexes.begin(), indexes.end(), [&](int32_t a, int32_t b) {
        const int order = strings[a].compare(strings[b]);
        return order < 0 || (order == 0 && a < b);
    });
}

bool isPrefix(const std::string& prefix, const std::string& of) {
    return prefix.size() <= of.size() && of.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

PatternTrie::PatternTrie(const std::vector<std::string>& patterns) {
    std::vector<int32_t> all(patterns.size());
    std::iota(all.begin(), all.end(), 0);
    Build(patterns, CanWin(patterns, std::move(all)));
}

std::vector<int32_t> PatternTrie::CanWin(const std::vector<std::string>& patterns,
                                         std::vector<int32_t> indexes) {
    // In byte order the patterns that are prefixes of one come right before it, on a stack;
    // each entry carries the lowest index among itself and its own prefixes.
    sortByString(patterns, indexes);
    std::vector<std::pair<int32_t, int32_t>> prefixes; // (pattern, lowest index so far)
    std::vector<int32_t> kept;
    for (const int32_t index : indexes) {
        // An entry that is no prefix of this string cannot be one of a later string either, so it
        // is dropped for good.
        while (!prefixes.empty() && !isPrefix(patterns[prefixes.back().first], patterns[index]))
            prefixes.pop_back();
        // For "ab", "a", "abc" (indexes 0, 1, 2) the order is "a", "ab", "abc" with lowest values
        // 1, 0, 0: 0 and 1 are kept, 2 is not.
        const int32_t lowest = prefixes.empty() ? index : std::min(index, prefixes.back().second);
        if (lowest == index) kept.push_back(index);
        prefixes.emplace_back(index, lowest);
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

PatternTrie PatternTrie::Every(const std::vector<std::string>& patterns,
                               const std::vector<int32_t>& indexes) {
    PatternTrie trie;
    trie.Build(patterns, indexes);
    return trie;
}

PatternTrie PatternTrie::Reversed(const std::vector<std::string>& patterns,
                                  const std::vector<int32_t>& indexes) {
    // Full size keeps the original indexes valid; entries not listed stay empty and unread.
    std::vector<std::string> reversed(patterns.size());
    for (const int32_t index : indexes)
        reversed[index].assign(patterns[index].rbegin(), patterns[index].rend());
    PatternTrie trie;
    trie.Build(reversed, indexes);
    return trie;
}

void PatternTrie::Build(const std::vector<std::string>& strings, std::vector<int32_t> indexes) {
    sortByString(strings, indexes);
    // Each string adds the nodes past what it shares with the one before: the exact count, so
    // that no more is reserved than the trie takes (a reserve by the strings' bytes would be
    // many times it for a table of shared prefixes, and counts against a limit on memory).
    auto shared = [](const std::string& a, const std::string& b) {
        const std::size_t most = std::min(a.size(), b.size());
        std::size_t common = 0;
        while (common < most && a[common] == b[common])
            ++common;
        return common;
    };
    std::size_t total = 2;
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        const std::string& s = strings[indexes[i]];
        total += s.size() - (i > 0 ? shared(strings[indexes[i - 1]], s) : 0);
    }
    FNodes.assign(2, Node{});
    FNodes.reserve(total + 1);
    std::vector<int32_t> parentOf(2, 0);
    std::vector<uint8_t> byteOf(2, 0);
    parentOf.reserve(total);
    byteOf.reserve(total);
    std::vector<int32_t> path{root}; // path[d]: the node at depth d of the previous string
    const std::string* previous = nullptr;
    for (const int32_t index : indexes) {
        const std::string& s = strings[index];
        const std::size_t common = previous ? shared(*previous, s) : 0;
        path.resize(common + 1);
        for (std::size_t d = common; d < s.size(); ++d) {
            const auto node = static_cast<int32_t>(FNodes.size());
            FNodes.push_back(Node{});
            parentOf.push_back(path.back());
            byteOf.push_back(static_cast<uint8_t>(s[d]));
            path.push_back(node);
        }
        Node& end = FNodes[path.back()];
        if (end.pattern < 0) {
            end.pattern = index;
            FKept.push_back(index);
        }
        previous = &s;
    }
    std::sort(FKept.begin(), FKept.end());

    // Children, grouped by parent: each parent's count, summed up to the end of its children,
    // then every child put in place from the last node backwards, so that each parent's
    // children end up in byte order and its entry at their start.
    const auto count = static_cast<int32_t>(FNodes.size());
    FNodes.push_back(Node{});
    for (int32_t node = 2; node < count; ++node)
        ++FNodes[parentOf[node]].childStart;
    for (int32_t node = 1; node <= count; ++node)
        FNodes[node].childStart += FNodes[node - 1].childStart;
    FChildBytes.resize(static_cast<std::size_t>(FNodes[count].childStart));
    FChildNodes.resize(static_cast<std::size_t>(FNodes[count].childStart));
    for (int32_t node = count - 1; node >= 2; --node) {
        const int32_t at = --FNodes[parentOf[node]].childStart;
        FChildBytes[at] = byteOf[node];
        FChildNodes[at] = node;
    }
}

bool PatternTrie::PatternHasChildren() const {
    for (int32_t node = 1; node < NodeCount(); ++node)
        if (FNodes[node].pattern >= 0 && ChildCount(node) > 0) return true;
    return false;
}

void PatternTrie::ReleaseNodes() {
    std::vector<Node>().swap(FNodes);
}

void PatternTrie::ReleaseEdges() {
    std::vector<uint8_t>().swap(FChildBytes);
    std::vector<int32_t>().swap(FChildNodes);
}
