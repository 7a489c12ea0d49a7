/*
 * Turns a pattern trie into an Aho-Corasick automaton whose states keep the trie's node numbers.
 * The constructor flattens the children into one array, then sets failure links and reported
 * matches breadth first and keeps that order in FOrder. BuildTransitions is a separate step that
 * relies on both to fill a transition table, if it stays small enough. NfaNext makes the same
 * moves from the child lists and failure links, so it needs no table.
 */
#include "TrieAutomaton.h"

#include <algorithm>
#include <iterator>

namespace {
// Above this many table entries (16 MiB) the automaton follows failure links instead.
constexpr int64_t maxDenseEntries = int64_t(4) << 20;
} // namespace

TrieAutomaton::TrieAutomaton(const PatternTrie& trie, Kind kind) {
    const auto& nodes = trie.Nodes();
    const auto count = static_cast<int32_t>(nodes.size());
    const bool leftmost = kind == Kind::LeftmostFirst;
    FDepth.assign(count, 0);
    FMatchLength.assign(count, 0);
    FMatchPattern.assign(count, -1);
    FFail.assign(count, deadState);
    FChildStart.assign(count, 0);
    FChildCount.assign(count, 0);
    FChildren.clear();
    for (int32_t s = 0; s < count; ++s) {
        FChildStart[s] = static_cast<int32_t>(FChildren.size());
        FChildCount[s] = static_cast<int32_t>(nodes[s].children.size());
        FChildren.insert(FChildren.end(), nodes[s].children.begin(), nodes[s].children.end());
        FDepth[s] = nodes[s].depth;
        if (nodes[s].pattern >= 0) {
            FMatchLength[s] = nodes[s].depth;
            FMatchPattern[s] = nodes[s].pattern;
        }
    }
    // A direct lookup for the start state, with -1 for a byte that begins no pattern.
    std::fill(std::begin(FStartChild), std::end(FStartChild), -1);
    for (const auto& [byte, next] : nodes[startState].children)
        FStartChild[byte] = next;

    // Failure links, breadth first. A state whose failure target reports a match reports it
    // too: it is a suffix of what was read, and the longest such.
    FOrder.clear();
    FOrder.reserve(count);
    std::size_t head = 0;
    FFail[startState] = startState;
    for (const auto& [byte, next] : nodes[startState].children) {
        // Under LeftmostFirst a match may only be extended: its failure link would lead to an
        // occurrence starting later, which must not replace it.
        FFail[next] = leftmost && nodes[next].pattern >= 0 ? deadState : startState;
        FOrder.push_back(next);
    }
    while (head < FOrder.size()) {
        const int32_t s = FOrder[head++];
        for (const auto& [byte, next] : nodes[s].children) {
            FOrder.push_back(next);
            if (leftmost && nodes[next].pattern >= 0) {
                FFail[next] = deadState;
                continue;
            }
            // Follows the parent's failure links to the longest proper suffix that continues with
            // this byte. A dead link makes the child's link dead too, so everything below a match
            // keeps to the same start.
            int32_t f = FFail[s];
            int32_t target = startState;
            for (;;) {
                if (f == deadState) {
                    target = deadState;
                    break;
                }
                const int32_t g = f == startState ? FStartChild[byte] : FindChild(f, byte);
                if (g >= 0) {
                    target = g;
                    break;
                }
                if (f == startState) break;
                f = FFail[f];
            }
            FFail[next] = target;
            // With "abcd" and "bc", the state for "abc" fails to "bc" and so reports length 2. The
            // target is shallower, so breadth-first order has already settled its own match.
            if (nodes[next].pattern < 0 && target > startState && FMatchLength[target] > 0) {
                FMatchLength[next] = FMatchLength[target];
                FMatchPattern[next] = FMatchPattern[target];
            }
        }
    }

    // Final means no further byte can change the match: there is no child to extend it and the
    // failure link is dead.
    FFinal.assign(count, 0);
    for (int32_t s = 0; s < count; ++s)
        FFinal[s] = FMatchLength[s] > 0 && FChildCount[s] == 0 && FFail[s] == deadState;
}

// Inherited matches count too, because FMatchLength also holds those taken over from a failure
// target.
bool TrieAutomaton::MatchCanGrow() const {
    for (std::size_t s = 0; s < FDepth.size(); ++s)
        if (FMatchLength[s] > 0 && FChildCount[s] > 0) return true;
    return false;
}

void TrieAutomaton::BuildTransitions() {
    const auto count = static_cast<int32_t>(FDepth.size());
    // Byte classes: every byte that occurs in a pattern has its own class, all others share 0.
    std::fill(std::begin(FClassOf), std::end(FClassOf), 0);
    // One byte to stand for each class: up to 256 of them plus the shared class 0, whose entry is
    // never read.
    uint8_t representative[257] = {};
    FClassCount = 1;
    for (const auto& [byte, next] : FChildren) {
        (void)next;
        if (FClassOf[byte] == 0) {
            representative[FClassCount] = byte;
            FClassOf[byte] = static_cast<uint16_t>(FClassCount++);
        }
    }
    // Multiplied in 64 bits so that a large trie cannot overflow. With all 257 classes, 16320
    // states still fit and 16321 do not.
    FDense = int64_t(count) * FClassCount <= maxDenseEntries;
    FTable.clear();
    if (!FDense) return;
    const int32_t k = FClassCount;
    FTable.assign(std::size_t(count) * k, deadState);
    for (int32_t c = 0; c < k; ++c) {
        const int32_t child = c == 0 ? -1 : FStartChild[representative[c]];
        FTable[startState * k + c] = child >= 0 ? child : startState;
    }
    // A missing child copies the entry from the failure target's row. That row is complete,
    // because the target is shallower and comes earlier in FOrder, or is the start row filled
    // above, or the dead row, which keeps its initial deadState.
    for (const int32_t s : FOrder) {
        for (int32_t c = 0; c < k; ++c) {
            const int32_t child = c == 0 ? -1 : FindChild(s, representative[c]);
            FTable[std::size_t(s) * k + c] =
                child >= 0 ? child : FTable[std::size_t(FFail[s]) * k + c];
        }
    }
}

// The binary search needs each state's children in ascending byte order, which the constructor
// takes over from the trie unchanged.
int32_t TrieAutomaton::FindChild(int32_t state, uint8_t byte) const {
    const auto first = FChildren.begin() + FChildStart[state];
    const auto last = first + FChildCount[state];
    const auto it = std::lower_bound(first, last, byte,
                                     [](const auto& child, uint8_t b) { return child.first < b; });
    return it != last && it->first == byte ? it->second : -1;
}

// Each failure link leads to a shallower state, so the loop ends at a child, at the start state,
// which absorbs unmatched bytes, or at the dead state, which is never left.
int32_t TrieAutomaton::NfaNext(int32_t state, uint8_t byte) const {
    for (;;) {
        if (state == deadState) return deadState;
        if (state == startState) {
            const int32_t child = FStartChild[byte];
            return child >= 0 ? child : startState;
        }
        const int32_t child = FindChild(state, byte);
        if (child >= 0) return child;
        state = FFail[state];
    }
}

// Six arrays hold one 32-bit entry per state, hence the factor. Sizes are counted, not capacities.
std::size_t TrieAutomaton::MemoryBytes() const {
    return (FDepth.size() * 6 + FTable.size()) * sizeof(int32_t) + FFinal.size() +
           FChildren.size() * sizeof(FChildren[0]);
}
