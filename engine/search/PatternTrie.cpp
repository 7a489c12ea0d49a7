#include "PatternTrie.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <numeric>

namespace {

constexpr int32_t root = 1;

// Byte order, then index order among equal strings.
void sortByString(const PatternList& strings, std::vector<int32_t>& indexes) {
    // Each string's first 8 bytes as a number, most significant first and zeros past its end,
    // ordered as the strings are: most comparisons of a large table end there, without a
    // reach into two strings.
    struct Keyed {
        uint64_t key;
        int32_t index;
    };
    std::vector<Keyed> keyed(indexes.size());
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        std::string_view string = strings[indexes[i]];
        uint64_t key = 0;
        for (std::size_t j = 0; j < 8; ++j)
            key = key << 8 | (j < string.size() ? static_cast<uint8_t>(string[j]) : 0);
        keyed[i] = {key, indexes[i]};
    }
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        if (a.key != b.key) return a.key < b.key;
        const int order = strings[a.index].compare(strings[b.index]);
        return order < 0 || (order == 0 && a.index < b.index);
    });
    for (std::size_t i = 0; i < indexes.size(); ++i)
        indexes[i] = keyed[i].index;
}

// Distinct indexes below bound, put in ascending order by a mark per index read in order:
// on a large table cheaper than a sort.
void sortDistinct(std::vector<int32_t>& indexes, std::size_t bound) {
    std::vector<bool> marked(bound, false);
    for (const int32_t index : indexes)
        marked[static_cast<std::size_t>(index)] = true;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < bound; ++i)
        if (marked[i]) indexes[kept++] = static_cast<int32_t>(i);
}

bool isPrefix(std::string_view prefix, std::string_view of) {
    return prefix.size() <= of.size() && of.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

PatternTrie::PatternTrie(const PatternList& patterns, Tails tails) {
    std::vector<int32_t> all(patterns.size());
    std::iota(all.begin(), all.end(), 0);
    Build(patterns, CanWin(patterns, std::move(all)), tails);
}

std::vector<int32_t> PatternTrie::CanWin(const PatternList& patterns,
                                         std::vector<int32_t> indexes) {
    // In byte order the patterns that are prefixes of one come right before it, on a stack;
    // each entry carries the lowest index among itself and its own prefixes.
    sortByString(patterns, indexes);
    std::vector<std::pair<int32_t, int32_t>> prefixes; // (pattern, lowest index so far)
    std::vector<int32_t> kept;
    for (const int32_t index : indexes) {
        while (!prefixes.empty() && !isPrefix(patterns[prefixes.back().first], patterns[index]))
            prefixes.pop_back();
        const int32_t lowest = prefixes.empty() ? index : std::min(index, prefixes.back().second);
        if (lowest == index) kept.push_back(index);
        prefixes.emplace_back(index, lowest);
    }
    sortDistinct(kept, patterns.size());
    return kept;
}

PatternTrie PatternTrie::Every(const PatternList& patterns, const std::vector<int32_t>& indexes) {
    PatternTrie trie;
    trie.Build(patterns, indexes, Tails::Never);
    return trie;
}

PatternTrie PatternTrie::Reversed(const PatternList& patterns, const std::vector<int32_t>& indexes,
                                  Tails tails) {
    // Only the given patterns are copied (a few of a large table, for the input's last bytes),
    // numbered in the order of indexes and given their own indexes back once built.
    std::vector<std::string> reversed;
    reversed.reserve(indexes.size());
    for (const int32_t index : indexes)
        reversed.emplace_back(patterns[index].rbegin(), patterns[index].rend());
    std::vector<int32_t> local(indexes.size());
    std::iota(local.begin(), local.end(), 0);
    PatternTrie trie;
    trie.Build(reversed, std::move(local), tails);
    for (Node& node : trie.FNodes)
        if (node.pattern >= 0) node.pattern = indexes[node.pattern];
    for (int32_t& pattern : trie.FKept)
        pattern = indexes[pattern];
    for (int32_t& pattern : trie.FTailPattern)
        pattern = indexes[pattern];
    return trie;
}

void PatternTrie::Build(const PatternList& strings, std::vector<int32_t> indexes, Tails tails) {
    sortByString(strings, indexes);
    // Each string adds the nodes past what it shares with the one before: the exact count, so
    // that no more is reserved than the trie takes (a reserve by the strings' bytes would be
    // many times it for a table of shared prefixes, and counts against a limit on memory).
    auto shared = [](std::string_view a, std::string_view b) {
        const std::size_t most = std::min(a.size(), b.size());
        std::size_t common = 0;
        while (common < most && a[common] == b[common])
            ++common;
        return common;
    };
    // common[i]: what string i shares with the one before it (in byte order its longest
    // prefix shared with any other string is the longer of that and the next one's).
    std::vector<int32_t> common(indexes.size() + 1, 0);
    std::size_t total = 2;
    bool seen[256] = {};
    int64_t classes = 1;
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        std::string_view s = strings[indexes[i]];
        common[i] = i > 0 ? static_cast<int32_t>(shared(strings[indexes[i - 1]], s)) : 0;
        total += s.size() - static_cast<std::size_t>(common[i]);
        for (const char c : s)
            if (!seen[static_cast<uint8_t>(c)]) seen[static_cast<uint8_t>(c)] = true, ++classes;
    }
    const bool withTails =
        tails == Tails::Always ||
        (tails == Tails::WhenLarge && int64_t(total) * classes > maxDenseTableEntries);
    // Where string i's tail begins (its head's depth), or its length when it has none: one
    // step past all it shares, when its end lies further still.
    auto headDepth = [&](std::size_t i) {
        const std::size_t size = strings[indexes[i]].size();
        if (!withTails) return size;
        const std::size_t keep = static_cast<std::size_t>(std::max(common[i], common[i + 1]));
        return keep + 1 < size ? keep + 1 : size;
    };
    std::size_t tailCount = 0;
    std::size_t tailBytes = 0;
    if (withTails) {
        total = 2;
        for (std::size_t i = 0; i < indexes.size(); ++i) {
            const std::size_t head = headDepth(i);
            total += head - static_cast<std::size_t>(common[i]);
            const std::size_t size = strings[indexes[i]].size();
            if (head < size) ++tailCount, tailBytes += size - head;
        }
    }
    // Nodes and tail bytes are numbered in 32 bits: a table past that is one the memory
    // could not hold anyway, refused as such before anything wraps.
    if (total >= std::size_t(INT32_MAX) || tailBytes >= std::size_t(INT32_MAX))
        throw std::bad_alloc();
    // Every list below reserved to what it takes: grown by doubling, a table of millions of
    // patterns would hold up to as much again unused while its automaton is built.
    FKept.reserve(indexes.size());
    FTailHead.reserve(tailCount);
    FTailPattern.reserve(tailCount);
    FTailStart.reserve(tailCount + 1);
    FTailBytes.reserve(tailBytes);
    FNodes.assign(2, Node{});
    FNodes.reserve(total + 1);
    std::vector<int32_t> parentOf(2, 0);
    std::vector<uint8_t> byteOf(2, 0);
    parentOf.reserve(total);
    byteOf.reserve(total);
    std::vector<int32_t> path{root}; // path[d]: the node at depth d of the previous string
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        const int32_t index = indexes[i];
        std::string_view s = strings[index];
        const std::size_t head = headDepth(i);
        path.resize(std::min<std::size_t>(static_cast<std::size_t>(common[i]), path.size() - 1) +
                    1);
        for (std::size_t d = static_cast<std::size_t>(common[i]); d < head; ++d) {
            const auto node = static_cast<int32_t>(FNodes.size());
            FNodes.push_back(Node{});
            parentOf.push_back(path.back());
            byteOf.push_back(static_cast<uint8_t>(s[d]));
            path.push_back(node);
        }
        if (head < s.size()) {
            FTailHead.push_back(path.back());
            FTailPattern.push_back(index);
            FTailBytes.insert(FTailBytes.end(), s.begin() + static_cast<std::ptrdiff_t>(head),
                              s.end());
            FTailStart.push_back(static_cast<int32_t>(FTailBytes.size()));
            FKept.push_back(index);
            continue;
        }
        Node& end = FNodes[path.back()];
        if (end.pattern < 0) {
            end.pattern = index;
            FKept.push_back(index);
        }
    }
    std::vector<int32_t>().swap(common);
    sortDistinct(FKept, strings.size());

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
    std::vector<int32_t>().swap(FTailHead);
}
