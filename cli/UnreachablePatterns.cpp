#include "UnreachablePatterns.h"

#include <cstdint>
#include <string_view>

namespace {

constexpr uint32_t none = UINT32_MAX;

struct TrieNode {
    uint32_t firstChild = none;
    uint32_t nextSibling = none;
    // The first pattern that ends here, or none.
    uint32_t pattern = none;
    unsigned char byte = 0;
};

} // namespace

std::vector<UnreachablePattern> FindUnreachablePatterns(const PackedStrings& patterns,
                                                        const MatchModes& modes) {
    std::vector<UnreachablePattern> found;
    std::vector<TrieNode> nodes(1);
    for (std::size_t index = 0; index < patterns.size(); ++index) {
        uint32_t node = 0;
        bool shadowed = false;
        const std::string_view pattern = patterns.View(index);
        for (std::size_t at = 0; at < pattern.size(); ++at) {
            const auto given = static_cast<unsigned char>(pattern[at]);
            const unsigned char byte = modes.ignoreCase ? FoldedByte(given) : given;
            uint32_t child = nodes[node].firstChild;
            while (child != none && nodes[child].byte != byte)
                child = nodes[child].nextSibling;
            if (child == none) {
                child = static_cast<uint32_t>(nodes.size());
                TrieNode added;
                added.byte = byte;
                added.nextSibling = nodes[node].firstChild;
                nodes.push_back(added);
                nodes[node].firstChild = child;
            }
            node = child;
            const bool whole = at + 1 == pattern.size();
            if (nodes[node].pattern != none && (whole || !modes.wholeWords)) {
                // The rest need not go in: whatever it starts, the earlier pattern starts too.
                found.push_back({index, nodes[node].pattern});
                shadowed = true;
                break;
            }
        }
        // The empty pattern is refused before any run; it marks no node.
        if (!shadowed && node != 0) nodes[node].pattern = static_cast<uint32_t>(index);
    }
    return found;
}
