/*
 * Narrows an inner search's occurrences to whole words. Find settles the common case, where both
 * neighbouring bytes lie inside the window, and hands the rest to FindFrom, which judges the
 * edges, tries other patterns at the same start through the trie and otherwise restarts the inner
 * search further on. A hit, or a stop inside the window, records the last byte passed in FBeforeAt
 * and FBeforeByte, so a later call whose window begins right after it can still judge its first
 * start.
 */
#include "WholeWordSearch.h"

#include "MatchModes.h"

#include <algorithm>
#include <numeric>
#include <utility>

WholeWordSearch::WholeWordSearch(std::unique_ptr<SearchMethod> inner,
                                 ShortPatternSearch* shortInner, const PatternList& patterns,
                                 bool foldCase)
    : FInner(std::move(inner)), FShortInner(shortInner), FFoldCase(foldCase) {
    FLength.reserve(patterns.size());
    for (std::string_view pattern : patterns)
        FLength.push_back(static_cast<int32_t>(pattern.size()));
    std::vector<int32_t> all(patterns.size());
    std::iota(all.begin(), all.end(), 0);
    FEvery = WalkTrie(patterns, all);
}

// Without a pattern that begins another, different patterns cannot occur at the same start, so
// nullopt tells FindFrom to drop a start as soon as its candidate fails.
std::optional<PatternTrie> WholeWordSearch::WalkTrie(const PatternList& patterns,
                                                     const std::vector<int32_t>& indexes) {
    PatternTrie trie = PatternTrie::Every(patterns, indexes);
    if (!trie.PatternHasChildren()) return std::nullopt;
    return trie;
}

// Goes on after a hit, because a longer pattern may have a lower index. With "a" as 0 and "ab" as
// 1 over "ab ", pattern 0 is refused at q = 1, where 'b' follows, and pattern 1 is taken at q = 2.
int32_t WholeWordSearch::LowestWholeWord(const PatternTrie& trie, const uint8_t* bytes,
                                         int64_t start, int64_t end, bool foldCase) {
    int32_t node = PatternTrie::rootNode;
    int32_t best = -1;
    for (int64_t q = start; q < end;) {
        const uint8_t byte = foldCase ? FoldedByte(bytes[q]) : bytes[q];
        const uint8_t* first = trie.ChildBytes(node);
        const uint8_t* last = first + trie.ChildCount(node);
        const uint8_t* it = std::lower_bound(first, last, byte);
        if (it == last || *it != byte) break;
        node = trie.ChildNodes(node)[it - first];
        ++q;
        const int32_t pattern = trie.Pattern(node);
        if (pattern >= 0 && (best < 0 || pattern < best) && (q >= end || !IsWordByte(bytes[q])))
            best = pattern;
    }
    return best;
}

bool WholeWordSearch::Find(const uint8_t* data, int64_t dataStart, int64_t dataEnd, int64_t limit,
                           SearchMatch& match) {
    // Most occurrences hold as they are found: that path makes no call but the search's.
    if (!FindInner(data, dataStart, dataEnd, limit, match))
        return Stopped(data, dataStart, dataEnd, limit);
    const uint8_t* bytes = data - dataStart; // indexed by absolute position
    const int64_t start = match.start;
    const int64_t end = start + FLength[match.pattern];
    // Both neighbours must be readable here; a start at dataStart or an end at dataEnd is left to
    // FindFrom.
    if (start - 1 >= dataStart && !IsWordByte(bytes[start - 1]) && end < dataEnd &&
        !IsWordByte(bytes[end])) {
        FBeforeAt = end - 1;
        FBeforeByte = bytes[end - 1];
        return true;
    }
    return FindFrom(data, dataStart, dataEnd, limit, match);
}

bool WholeWordSearch::FindFrom(const uint8_t* data, int64_t dataStart, int64_t dataEnd,
                               int64_t limit, SearchMatch& match) {
    const uint8_t* bytes = data - dataStart;
    SearchMatch candidate = match;
    do {
        const int64_t start = candidate.start;
        // Position 0 has no byte before it. At a later dataStart the recorded byte decides, and if
        // it belongs to another position, 0 stands in for it.
        const bool wordBefore =
            start > 0 &&
            IsWordByte(start - 1 >= dataStart ? bytes[start - 1]
                                              : (start - 1 == FBeforeAt ? FBeforeByte : 0));
        if (!wordBefore) {
            const int64_t end = start + FLength[candidate.pattern];
            int32_t pattern = -1;
            if (end >= dataEnd || !IsWordByte(bytes[end]))
                pattern = candidate.pattern;
            else if (FEvery)
                pattern = LowestWholeWord(*FEvery, bytes, start, dataEnd, FFoldCase);
            if (pattern >= 0) {
                match = {start, pattern};
                FBeforeAt = start + FLength[pattern] - 1;
                FBeforeByte = bytes[FBeforeAt];
                return true;
            }
        }
        // No occurrence starts right after a word byte: the search goes on at the first start
        // after one that is not (a run of word bytes is passed over once, not re-read from
        // each of its bytes).
        int64_t next = start + 1;
        // With word bytes at 10 to 12, a space at 13 and a candidate at 10, next becomes 14. The
        // bound keeps the reads inside the window and the restart from skipping starts beyond
        // limit.
        const int64_t seen = std::min(limit, dataEnd);
        while (next < seen && IsWordByte(bytes[next - 1]))
            ++next;
        Restart(next);
    } while (FindInner(data, dataStart, dataEnd, limit, candidate));
    return Stopped(data, dataStart, dataEnd, limit);
}

// Returns false in every case, so callers can return its result directly. If limit - 1 lies
// outside the window, the earlier record stays.
bool WholeWordSearch::Stopped(const uint8_t* data, int64_t dataStart, int64_t dataEnd,
                              int64_t limit) {
    if (limit - 1 >= dataStart && limit - 1 < dataEnd) {
        FBeforeAt = limit - 1;
        FBeforeByte = data[limit - 1 - dataStart];
    }
    return false;
}

std::size_t WholeWordSearch::MemoryBytes() const {
    std::size_t bytes = FLength.size() * sizeof(int32_t);
    // Counts the trie only where one was kept; the inner search's own memory is not included.
    if (FEvery)
        bytes += (static_cast<std::size_t>(FEvery->NodeCount()) + 1) * 2 * sizeof(int32_t) +
                 FEvery->AllChildBytes().size() * 5;
    return bytes;
}
