// The patterns as a trie of byte strings, the shape every automaton of the search is built
// from. State 0 is reserved for an automaton's dead state, state 1 is the root.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class PatternTrie {
  public:
    struct Node {
        std::vector<std::pair<uint8_t, int32_t>> children; // sorted by byte
        int32_t depth = 0;
        int32_t pattern = -1; // the pattern that ends here, if any
    };

    // The patterns in priority order. One whose path runs through the end of an earlier
    // pattern (an earlier prefix, or a duplicate) can never win at any start: it is left out.
    explicit PatternTrie(const std::vector<std::string>& patterns);
    // The given patterns written backwards, every one kept.
    static PatternTrie Reversed(const std::vector<std::string>& patterns,
                                const std::vector<int32_t>& indexes);

    const std::vector<Node>& Nodes() const { return FNodes; }
    // The indexes of the patterns that end in some node, ascending.
    std::vector<int32_t> KeptPatterns() const;

  private:
    PatternTrie() : FNodes(2) {}
    // Returns false when the path met the end of an earlier pattern (and then stops there).
    template <typename Bytes> bool Insert(const Bytes& bytes, int32_t index, bool shadow);

    std::vector<Node> FNodes;
};
