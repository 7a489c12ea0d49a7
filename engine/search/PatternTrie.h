// The patterns as a trie of byte strings, the shape every automaton of the search is built
// from. Node 0 is reserved for an automaton's dead state, node 1 is the root; the others are
// numbered depth first, children in byte order.
//
// With tails, a pattern's bytes past the point where it stops sharing a prefix with any other
// pattern are kept as one run (a tail) below a single node, its head, instead of a node per
// byte: a node costs a dozen bytes, a tail's byte one. The head has no children of its own.
#pragma once

#include "PatternList.h"

#include <cstdint>
#include <string>
#include <vector>

// Above this many entries (16 MiB) an automaton's transitions no longer form one dense table.
constexpr int64_t maxDenseTableEntries = int64_t(4) << 20;

class PatternTrie {
  public:
    // Never: a node per byte. WhenLarge: tails where a node per byte would be too many
    // states for a dense table. Always: tails for every pattern that has one (tests).
    enum class Tails { Never, WhenLarge, Always };

    // The patterns in priority order. One that has an earlier pattern as a prefix (or
    // repeats one) can never win at any start: it is left out.
    explicit PatternTrie(const PatternList& patterns, Tails tails = Tails::Never);
    // Among the patterns at indexes, those that can win at some start: not one that has an
    // earlier pattern among them as a prefix, nor a repeat. Ascending.
    static std::vector<int32_t> CanWin(const PatternList& patterns, std::vector<int32_t> indexes);
    // The given patterns, every one kept (a repeated one once, with its lowest index): whole
    // words may pass over a pattern for a longer one of higher index at the same start.
    static PatternTrie Every(const PatternList& patterns, const std::vector<int32_t>& indexes);
    // The given patterns (indexes ascending) written backwards, every one kept (a repeated
    // one once).
    static PatternTrie Reversed(const PatternList& patterns, const std::vector<int32_t>& indexes,
                                Tails tails = Tails::Never);

    static constexpr int32_t rootNode = 1;
    // Two words per node: a node's depth is its place in a walk from the root.
    int32_t NodeCount() const { return static_cast<int32_t>(FNodes.size()) - 1; }
    // The pattern that ends at the node, or -1.
    int32_t Pattern(int32_t node) const { return FNodes[node].pattern; }
    int32_t ChildCount(int32_t node) const {
        return FNodes[node + 1].childStart - FNodes[node].childStart;
    }
    // A node's children, sorted by byte: their bytes, and the nodes they lead to.
    const uint8_t* ChildBytes(int32_t node) const {
        return FChildBytes.data() + FNodes[node].childStart;
    }
    const int32_t* ChildNodes(int32_t node) const {
        return FChildNodes.data() + FNodes[node].childStart;
    }
    // The indexes of the patterns that end in some node, ascending.
    const std::vector<int32_t>& Kept() const { return FKept; }
    // True when some pattern extends another one of the trie.
    bool PatternHasChildren() const;
    // Every node's children (ChildBytes, ChildNodes), node after node in node order.
    const std::vector<uint8_t>& AllChildBytes() const { return FChildBytes; }
    const std::vector<int32_t>& AllChildNodes() const { return FChildNodes; }
    // Give the memory back once an automaton has copied what it needs: the nodes first (then
    // only the children's arrays, the tails and Kept() may be used), then the edges and the
    // tails' heads; Kept() stays.
    void ReleaseNodes();
    void ReleaseEdges();

    // The tails, in the order of their heads (ascending nodes). Tail t hangs below node
    // TailHeads()[t], belongs to pattern TailPatterns()[t], and holds the bytes
    // TailBytes()[TailStarts()[t], TailStarts()[t + 1]): the pattern's last ones, one per step
    // past the head, the last step reaching the pattern's end.
    const std::vector<int32_t>& TailHeads() const { return FTailHead; }
    const std::vector<int32_t>& TailPatterns() const { return FTailPattern; }
    const std::vector<int32_t>& TailStarts() const { return FTailStart; }
    std::vector<uint8_t>& TailBytes() { return FTailBytes; }
    // For an automaton that takes them over (the trie then has none).
    std::vector<int32_t>& TailPatterns() { return FTailPattern; }
    std::vector<int32_t>& TailStarts() { return FTailStart; }

  private:
    PatternTrie() = default;
    // The trie of strings[i] for every i in indexes; sorting them first builds it in one
    // pass with no allocation per node.
    void Build(const PatternList& strings, std::vector<int32_t> indexes, Tails tails);

    struct Node {
        int32_t pattern = -1;
        int32_t childStart = 0;
    };
    std::vector<Node> FNodes; // one more than the nodes: where the last one's children end
    std::vector<uint8_t> FChildBytes;
    std::vector<int32_t> FChildNodes;
    std::vector<int32_t> FKept;
    std::vector<int32_t> FTailHead;
    std::vector<int32_t> FTailPattern;
    std::vector<int32_t> FTailStart{0};
    std::vector<uint8_t> FTailBytes;
};
