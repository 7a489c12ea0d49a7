#include "TrieAutomaton.h"

#include "LargeTable.h"
#include "MatchModes.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <new>
#include <numeric>

namespace {
// Above this many table entries (16 MiB) the automaton follows failure links instead.
constexpr int64_t maxDenseEntries = maxDenseTableEntries;
// When it does not, the rows of the shallow states are kept up to this many entries.
constexpr int64_t maxRowEntries = int64_t(4) << 20;
// The shallow levels numbered breadth first hold about this many states.
constexpr int32_t shallowStates = 4096;
// The widest row BuildTransitions may give the trie's states: a class per byte value in its
// patterns, the shared class and the pattern's word, rounded up to an even width.
int64_t widestRow(const std::vector<uint8_t>& childBytes, const std::vector<uint8_t>& tailBytes) {
    bool seen[256] = {};
    int64_t classes = 1;
    for (const std::vector<uint8_t>* bytes : {&childBytes, &tailBytes})
        for (const uint8_t byte : *bytes)
            if (!seen[byte]) seen[byte] = true, ++classes;
    return (classes + 2) / 2 * 2;
}
// A table of several MiB is read at random: on huge pages its reads miss the TLB far less.
int32_t* allocateTable(std::size_t entries) {
    return static_cast<int32_t*>(AllocateLargeTable(entries * sizeof(int32_t)));
}

} // namespace

void TrieAutomaton::FreeTable::operator()(int32_t* table) const {
    FreeLargeTable(table);
}

TrieAutomaton::TrieAutomaton(PatternTrie&& trie, Kind kind, bool foldCase) : FFoldCase(foldCase) {
    const int32_t count = trie.NodeCount();
    const bool leftmost = kind == Kind::LeftmostFirst;

    // The trie's nodes level by level: level d is breadthFirst[levelStart[d], levelStart[d + 1]).
    std::vector<int32_t> breadthFirst{startState};
    breadthFirst.reserve(static_cast<std::size_t>(count));
    std::vector<std::size_t> levelStart{0, 1};
    for (std::size_t level = 0; levelStart[level] < levelStart[level + 1]; ++level) {
        for (std::size_t head = levelStart[level]; head < levelStart[level + 1]; ++head) {
            const int32_t node = breadthFirst[head];
            const int32_t* children = trie.ChildNodes(node);
            breadthFirst.insert(breadthFirst.end(), children, children + trie.ChildCount(node));
        }
        levelStart.push_back(breadthFirst.size());
    }
    const std::size_t levels = levelStart.size() - 2;

    // State numbers: the shallow levels breadth first, where a search spends most of its
    // steps on text that does not match, so they lie together in the tables; below them the
    // trie's own depth-first order, so a long match walks through neighbouring rows. A whole
    // level at a time, while the levels so far stay small. Held as the few nodes whose number
    // changes (every node is its own state but the shallow ones and those whose numbers they
    // take, which take theirs in turn), not as a word per node.
    std::size_t shallow = 0; // breadthFirst[0, shallow) become states 1 ... shallow
    for (std::size_t level = 0; level < levels && shallow + 1 <= std::size_t(shallowStates);
         ++level)
        shallow = levelStart[level + 1];
    // When the whole table cannot be dense, the rows kept are those of the first states, so
    // as many of them as fit are numbered breadth first: a state's failure target is then
    // always one of them or shallower, and the walk along links stops at the first row.
    const int64_t widest = widestRow(trie.AllChildBytes(), trie.TailBytes());
    const bool tails = !trie.TailHeads().empty();
    // Tail steps are numbered on from the explicit states, and an entry (Entry) must hold them.
    if (int64_t(count) + int64_t(trie.TailBytes().size()) >= int64_t(linkMask))
        throw std::bad_alloc();
    if (tails || int64_t(count) * widest > maxDenseEntries)
        shallow = std::max(shallow, std::min(static_cast<std::size_t>(count - 1),
                                             std::size_t(maxRowEntries / widest) - 1));
    FRowStates = static_cast<int32_t>(shallow + 1);
    std::vector<uint64_t> isShallow((static_cast<std::size_t>(count) + 63) / 64, 0);
    for (std::size_t i = 0; i < shallow; ++i)
        isShallow[breadthFirst[i] / 64] |= uint64_t(1) << (breadthFirst[i] % 64);
    auto shallowNode = [&](int32_t node) { return (isShallow[node / 64] >> (node % 64)) & 1; };
    std::vector<std::pair<int32_t, int32_t>> renumbered; // (node, state), sorted by node
    // Where the shallow states are at least half the nodes (a trie with tails has rows for
    // nearly all), a word per node in place of the pairs: the trie numbers its nodes depth
    // first, so below the first levels nearly every shallow node moves and takes a pair of
    // two words, and each of the several lookups per node is one load, not a binary search.
    std::vector<int32_t> directState;
    if (std::size_t(count) <= 2 * shallow) {
        directState.resize(static_cast<std::size_t>(count));
        std::iota(directState.begin(), directState.end(), 0);
    }
    auto renumber = [&](int32_t node, int32_t state) {
        if (!directState.empty())
            directState[static_cast<std::size_t>(node)] = state;
        else if (node != state)
            renumbered.emplace_back(node, state);
    };
    if (directState.empty()) {
        // Reserved to the pairs the two loops below add: grown by doubling, the list would
        // hold up to as much again unused while the rest is built.
        std::size_t pairs = 0;
        for (std::size_t i = 0; i < shallow; ++i)
            pairs += std::size_t(breadthFirst[i]) != i + 1;
        for (int32_t node = startState; std::size_t(node) <= shallow; ++node)
            pairs += !shallowNode(node);
        renumbered.reserve(pairs);
    }
    std::vector<int32_t> freed; // the numbers of shallow nodes beyond the shallow states
    for (std::size_t i = 0; i < shallow; ++i) {
        renumber(breadthFirst[i], static_cast<int32_t>(i + 1));
        if (std::size_t(breadthFirst[i]) > shallow) freed.push_back(breadthFirst[i]);
    }
    std::sort(freed.begin(), freed.end());
    std::size_t taken = 0;
    for (int32_t node = startState; std::size_t(node) <= shallow; ++node)
        if (!shallowNode(node)) renumber(node, freed[taken++]);
    std::vector<int32_t>().swap(freed);
    std::sort(renumbered.begin(), renumbered.end());
    auto stateOf = [&](int32_t node) {
        if (!directState.empty()) return directState[static_cast<std::size_t>(node)];
        if (!shallowNode(node) && std::size_t(node) > shallow) return node;
        const auto it = std::lower_bound(renumbered.begin(), renumbered.end(),
                                         std::make_pair(node, int32_t{-1}));
        return it != renumbered.end() && it->first == node ? it->second : node;
    };

    FOrder = std::move(breadthFirst);
    for (int32_t& state : FOrder)
        state = stateOf(state);
    FExplicit = count;
    const std::vector<int32_t>& tailHeads = trie.TailHeads();
    std::vector<int32_t> headState(tailHeads.size());
    for (std::size_t t = 0; t < tailHeads.size(); ++t)
        headState[t] = stateOf(tailHeads[t]);
    FMatchPattern.assign(count, -1);
    // Each state's children where its predecessors' end: counts first, then their sums.
    FChildStart.assign(static_cast<std::size_t>(count) + 1, 0);
    for (int32_t node = startState; node < count; ++node)
        FChildStart[stateOf(node) + 1] = trie.ChildCount(node);
    for (const int32_t head : headState)
        FChildStart[head + 1] = 1; // its only child, its tail's first step
    for (int32_t s = 0; s < count; ++s)
        FChildStart[s + 1] += FChildStart[s];
    int32_t lastPattern = -1;
    for (int32_t node = startState; node < count; ++node) {
        FMatchPattern[stateOf(node)] = trie.Pattern(node);
        lastPattern = std::max(lastPattern, trie.Pattern(node));
    }
    // The nodes go before the rest comes: the trie and the automaton are never held whole at
    // once. The children lie node after node, so the counts above find them.
    trie.ReleaseNodes();
    FChildByte.resize(static_cast<std::size_t>(FChildStart[count]));
    FChildState.resize(static_cast<std::size_t>(FChildStart[count]));
    const std::vector<uint8_t>& childBytes = trie.AllChildBytes();
    const std::vector<int32_t>& childNodes = trie.AllChildNodes();
    std::size_t edge = 0;
    std::size_t nextHead = 0;
    for (int32_t node = startState; node < count; ++node) {
        const int32_t s = stateOf(node);
        if (nextHead < tailHeads.size() && tailHeads[nextHead] == node) {
            const int32_t first = trie.TailStarts()[nextHead++];
            FChildByte[FChildStart[s]] = trie.TailBytes()[static_cast<std::size_t>(first)];
            FChildState[FChildStart[s]] = FExplicit + first;
            continue;
        }
        for (int32_t e = FChildStart[s]; e < FChildStart[s + 1]; ++e, ++edge) {
            FChildByte[e] = childBytes[edge];
            FChildState[e] = stateOf(childNodes[edge]);
        }
    }
    std::vector<uint64_t>().swap(isShallow);
    std::vector<std::pair<int32_t, int32_t>>().swap(renumbered);
    std::vector<int32_t>().swap(directState);
    trie.ReleaseEdges();

    // The depths and the patterns' lengths once the edges are given back: with the edges of
    // both the trie and the automaton held, they would raise the peak of a large table.
    FDepth.assign(count, 0);
    for (std::size_t level = 0; level < levels; ++level)
        for (std::size_t i = levelStart[level]; i < levelStart[level + 1]; ++i)
            FDepth[FOrder[i]] = static_cast<int32_t>(level);
    // Up to the last pattern a tail reports as well, at once: grown tail by tail, the lengths
    // would hold up to as much again unused.
    for (const int32_t pattern : trie.TailPatterns())
        lastPattern = std::max(lastPattern, pattern);
    FPatternLength.assign(static_cast<std::size_t>(lastPattern) + 1, 0);
    for (int32_t s = startState; s < count; ++s)
        if (FMatchPattern[s] >= 0) FPatternLength[FMatchPattern[s]] = FDepth[s];

    // The tails: a step's byte, its link (the failure target comes below), the marks.
    FTailByte = std::move(trie.TailBytes());
    // Taken over, not copied: the trie lives on beside the automaton while it is built.
    FTailStart = std::move(trie.TailStarts());
    FTailPattern = std::move(trie.TailPatterns());
    const std::size_t tailCount = FTailPattern.size();
    FTailLink.assign(FTailByte.size(), 0);
    FTailDepth.resize(tailCount);
    FTailMark.assign(FTailByte.size() / 64 + 1, 0);
    for (std::size_t t = 0; t < tailCount; ++t) {
        FTailDepth[t] = FDepth[headState[t]] + 1;
        const int32_t last = FTailStart[t + 1] - 1;
        FTailLink[last] = leafFlag | reportsFlag;
        FTailMark[FTailStart[t] / 64] |= uint64_t(1) << (FTailStart[t] % 64);
        const int32_t pattern = FTailPattern[t];
        FPatternLength[pattern] = FTailDepth[t] + (last - FTailStart[t]);
    }
    FTailMark[FTailByte.size() / 64] |= uint64_t(1) << (FTailByte.size() % 64);
    FTailRank.assign(FTailMark.size(), 0);
    for (std::size_t w = 1; w < FTailMark.size(); ++w)
        FTailRank[w] = FTailRank[w - 1] + bitCount(FTailMark[w - 1]);

    std::fill(std::begin(FStartChild), std::end(FStartChild), -1);
    for (int32_t e = FChildStart[startState]; e < FChildStart[startState + 1]; ++e)
        FStartChild[FChildByte[e]] = FChildState[e];

    // Failure links, level by level: the explicit states of a level, then the tail steps at
    // its depth (tails by the depth of their first step). A state's failure target is
    // shallower, so it has its own link when it is needed. A state whose failure target
    // reports a match reports it too: it is a suffix of what was read, and the longest such.
    FFail.assign(count, deadState);
    auto linkChild = [&](int32_t parent, uint8_t byte, int32_t next) {
        const bool matches = next < FExplicit ? FMatchPattern[next] >= 0
                                              : (FTailLink[next - FExplicit] & leafFlag) != 0;
        int32_t target = startState;
        if (parent == startState) {
            target = leftmost && matches ? deadState : startState;
        } else if (leftmost && matches) {
            target = deadState;
        } else {
            int32_t f = Fail(parent);
            for (;;) {
                if (f == deadState) {
                    target = deadState;
                    break;
                }
                const int32_t g = f == startState ? FStartChild[byte] : Child(f, byte);
                if (g >= 0) {
                    target = g;
                    break;
                }
                if (f == startState) break;
                f = Fail(f);
            }
        }
        const int32_t inherited =
            !matches && parent != startState && target > startState ? MatchOf(target) : -1;
        if (next < FExplicit) {
            FFail[next] = target;
            if (inherited >= 0) FMatchPattern[next] = inherited;
            return;
        }
        FTailLink[next - FExplicit] |= static_cast<uint32_t>(target);
        if (inherited >= 0) {
            FTailLink[next - FExplicit] |= reportsFlag;
            FShorter.emplace_back(next - FExplicit, inherited);
        }
    };
    std::vector<int32_t> byDepth(tailCount);
    std::iota(byDepth.begin(), byDepth.end(), 0);
    std::stable_sort(byDepth.begin(), byDepth.end(),
                     [&](int32_t a, int32_t b) { return FTailDepth[a] < FTailDepth[b]; });
    std::vector<int32_t> active; // the tails with a step at the level's depth
    std::size_t activated = 0;
    FShorterAt.assign(2, 0); // depths 0 and 1 hold no tail step that reports a shorter one
    for (std::size_t level = 0; level < levels || !active.empty() || activated < tailCount;
         ++level) {
        if (level < levels)
            for (std::size_t i = levelStart[level]; i < levelStart[level + 1]; ++i) {
                const int32_t s = FOrder[i];
                for (int32_t e = FChildStart[s]; e < FChildStart[s + 1]; ++e)
                    linkChild(s, FChildByte[e], FChildState[e]);
            }
        while (activated < tailCount && std::size_t(FTailDepth[byDepth[activated]]) == level)
            active.push_back(byDepth[activated++]);
        std::size_t kept = 0;
        for (const int32_t t : active) {
            const int32_t at = FTailStart[t] + static_cast<int32_t>(level) - FTailDepth[t];
            if (at + 1 >= FTailStart[t + 1]) continue; // the tail's end: no child
            linkChild(FExplicit + at, FTailByte[at + 1], FExplicit + at + 1);
            active[kept++] = t;
        }
        active.resize(kept);
        // The steps of depth level + 1 are all in: in step order for the lookups.
        std::sort(FShorter.begin() + FShorterAt.back(), FShorter.end());
        FShorterAt.push_back(static_cast<int32_t>(FShorter.size()));
    }
    std::vector<int32_t>().swap(byDepth);

    FFinal.assign(count, 0);
    for (int32_t s = 0; s < count; ++s)
        FFinal[s] = FMatchPattern[s] >= 0 && ChildCount(s) == 0 && FFail[s] == deadState;
}

bool TrieAutomaton::MatchCanGrow() const {
    if (!FShorter.empty()) return true; // a tail step that reports a match is not its end
    for (std::size_t s = 0; s < FDepth.size(); ++s)
        if (FMatchPattern[s] >= 0 && ChildCount(static_cast<int32_t>(s)) > 0) return true;
    return false;
}

void TrieAutomaton::BuildTransitions(Layout layout, std::size_t tailStepBudget) {
    const auto count = static_cast<int32_t>(FDepth.size());
    // Byte classes: every byte that occurs in a pattern has its own class, all others share 0.
    std::fill(std::begin(FClassOf), std::end(FClassOf), 0);
    FClassCount = 1;
    for (const std::vector<uint8_t>* bytes : {&FChildByte, &FTailByte})
        for (const uint8_t byte : *bytes)
            if (FClassOf[byte] == 0) FClassOf[byte] = static_cast<uint16_t>(FClassCount++);
    if (FFoldCase)
        for (int letter = 'a'; letter <= 'z'; ++letter)
            FClassOf[letter - 0x20] = FClassOf[letter];
    const bool rows = layout == Layout::Rows;
    const auto k = static_cast<std::size_t>(FClassCount);
    FRowWidth = rows ? (k + 2) / 2 * 2 : k;
    FDense = FTailByte.empty() && int64_t(count) * int64_t(FRowWidth) <= maxDenseEntries;
    FTable.reset();
    FTableSize = 0;
    // Rows keeps the rows of the first states when not all fit (the constructor numbered as
    // many as fit breadth first); ByState is all or nothing.
    if (FDense) FRowStates = count;
    std::vector<TailStep>().swap(FTailStep);
    if (!FDense && !rows) return;
    if (rows && !FTailByte.empty() && (FTailByte.size() + 1) * sizeof(TailStep) <= tailStepBudget) {
        FTailStep.resize(FTailByte.size() + 1, TailStep{deadState, -1, stepFirst});
        for (std::size_t at = 0; at < FTailByte.size(); ++at) {
            FTailStep[at].pattern = TailMatch(static_cast<int32_t>(at));
            const bool first = (FTailMark[at / 64] >> (at % 64)) & 1;
            FTailStep[at].failEntry = Entry(static_cast<int32_t>(FTailLink[at] & linkMask));
            FTailStep[at].word =
                static_cast<uint16_t>(FClassOf[FTailByte[at]] | (first ? stepFirst : 0) |
                                      ((FTailLink[at] & reportsFlag) != 0 ? stepReports : 0));
        }
    }
    // Where state s keeps its transitions, and what a transition to it holds.
    auto at = [&](int32_t s) -> std::size_t { return rows ? std::size_t(Entry(s)) : s * k; };
    auto to = [&](int32_t s) -> int32_t { return rows ? Entry(s) : s; };
    // Each row starts as a copy of its failure target's row (built before it), then its own
    // children are written over it.
    FTableSize = std::size_t(FRowStates) * FRowWidth;
    FTable.reset(allocateTable(FTableSize));
    if (!FTable) throw std::bad_alloc();
    int32_t* table = FTable.get();
    std::fill_n(table, FRowWidth, deadState); // the dead state stays dead
    for (std::size_t c = 0; c < k; ++c)
        table[at(startState) + c] = to(startState);
    // A byte of each class, for the rows whose failure target is a tail step (it has no row).
    uint8_t byteOfClass[257] = {};
    for (int b = 255; b >= 0; --b)
        byteOfClass[FClassOf[b]] = static_cast<uint8_t>(b);
    for (const int32_t s : FOrder) {
        if (s >= FRowStates) break; // breadth first: the rows kept come first
        int32_t* row = table + at(s);
        if (s != startState && FFail[s] < FRowStates) {
            std::copy_n(table + at(FFail[s]), k, row);
        } else if (s != startState) {
            for (std::size_t c = 0; c < k; ++c)
                row[c] = to(NfaNext(FFail[s], byteOfClass[c]));
        }
        for (int32_t e = FChildStart[s]; e < FChildStart[s + 1]; ++e)
            row[FClassOf[FChildByte[e]]] = to(FChildState[e]);
        if (rows && FMatchPattern[s] >= 0) row[-1] = FMatchPattern[s];
    }
}

int32_t TrieAutomaton::FindChild(int32_t state, uint8_t byte) const {
    const uint8_t* first = FChildByte.data() + FChildStart[state];
    const uint8_t* last = FChildByte.data() + FChildStart[state + 1];
    const uint8_t* it = std::lower_bound(first, last, byte);
    return it != last && *it == byte ? FChildState[it - FChildByte.data()] : -1;
}

int32_t TrieAutomaton::RowsNextAlongLinks(int32_t entry, uint8_t byte) const {
    if (FFoldCase) byte = FoldedByte(byte);
    int32_t state = ~entry >> 1;
    while (state >= FRowStates) {
        const int32_t child = Child(state, byte);
        if (child >= 0) return Entry(child);
        state = Fail(state);
    }
    return FTable[std::size_t(Entry(state)) + FClassOf[byte]];
}

int32_t TrieAutomaton::RowsNextFromTailLink(int32_t entry, uint8_t byte, uint16_t byteClass) const {
    // A tail step's failure target in a tail: its steps' words, until a row.
    while (entry < -2 * FExplicit) {
        const TailStep* step = FTailStep.data() + ((~entry >> 1) - FExplicit);
        const uint16_t next = step[1].word;
        if ((next & ~stepReports) == byteClass) return (entry & ~1) - 2 + (next >> 15);
        entry = step->failEntry;
        if (entry >= 0) return FTable[std::size_t(entry) + byteClass];
    }
    return RowsNextAlongLinks(entry, byte);
}

int32_t TrieAutomaton::NfaNext(int32_t state, uint8_t byte) const {
    if (FFoldCase) byte = FoldedByte(byte);
    for (;;) {
        if (state == deadState) return deadState;
        if (state == startState) {
            const int32_t child = FStartChild[byte];
            return child >= 0 ? child : startState;
        }
        const int32_t child = Child(state, byte);
        if (child >= 0) return child;
        state = Fail(state);
    }
}

int32_t TrieAutomaton::TailMatch(int32_t at) const {
    const uint32_t link = FTailLink[at];
    if ((link & reportsFlag) == 0) return -1;
    if (link & leafFlag) return FTailPattern[TailOf(at)];
    const int32_t depth = Depth(FExplicit + at);
    const auto first = FShorter.begin() + FShorterAt[depth];
    const auto last = FShorter.begin() + FShorterAt[depth + 1];
    return std::lower_bound(first, last, std::make_pair(at, int32_t{-1}))->second;
}

std::size_t TrieAutomaton::MemoryBytes() const {
    return (FDepth.size() + FMatchPattern.size() + FFail.size() + FChildStart.size() +
            FChildState.size() + FOrder.size() + FPatternLength.size() + FTableSize +
            FTailLink.size() + FTailStart.size() + FTailDepth.size() + FTailPattern.size() +
            FTailRank.size() + FShorterAt.size() + 2 * FShorter.size()) *
               sizeof(int32_t) +
           FTailStep.size() * sizeof(TailStep) + FFinal.size() + FChildByte.size() +
           FTailByte.size() + FTailMark.size() * sizeof(uint64_t);
}
