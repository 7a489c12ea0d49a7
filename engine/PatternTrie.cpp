#include "PatternTrie.h"

#include <algorithm>

namespace {
constexpr int32_t root = 1;
}

template <typename Bytes> bool PatternTrie::Insert(const Bytes& bytes, int32_t index, bool shadow) {
    int32_t state = root;
    for (const char c : bytes) {
        if (shadow && FNodes[state].pattern >= 0) return false;
        const auto byte = static_cast<uint8_t>(c);
        auto& children = FNodes[state].children;
        const auto it =
            std::lower_bound(children.begin(), children.end(), byte,
                             [](const auto& child, uint8_t b) { return child.first < b; });
        int32_t next;
        if (it != children.end() && it->first == byte) {
            next = it->second;
        } else {
            next = static_cast<int32_t>(FNodes.size());
            children.insert(it, {byte, next});
            Node node;
            node.depth = FNodes[state].depth + 1;
            FNodes.push_back(std::move(node)); // invalidates children: not used after this
        }
        state = next;
    }
    if (FNodes[state].pattern >= 0) return false;
    FNodes[state].pattern = index;
    return true;
}

PatternTrie::PatternTrie(const std::vector<std::string>& patterns) : FNodes(2) {
    FNodes[root].depth = 0;
    for (std::size_t index = 0; index < patterns.size(); ++index)
        Insert(patterns[index], static_cast<int32_t>(index), true);
}

PatternTrie PatternTrie::Reversed(const std::vector<std::string>& patterns,
                                  const std::vector<int32_t>& indexes) {
    PatternTrie trie;
    for (const int32_t index : indexes) {
        const std::string& pattern = patterns[static_cast<std::size_t>(index)];
        trie.Insert(std::string(pattern.rbegin(), pattern.rend()), index, false);
    }
    return trie;
}

std::vector<int32_t> PatternTrie::KeptPatterns() const {
    std::vector<int32_t> kept;
    for (const Node& node : FNodes)
        if (node.pattern >= 0) kept.push_back(node.pattern);
    std::sort(kept.begin(), kept.end());
    return kept;
}
