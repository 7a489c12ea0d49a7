#include "PatternSearch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <deque>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int32_t deadState = 0;
constexpr int32_t startState = 1;
// Above this many table entries (16 MiB) the automaton follows failure links instead.
constexpr int64_t maxDenseEntries = int64_t(4) << 20;
// The two-byte filter pays off for a handful of patterns; beyond that a first-byte table.
constexpr std::size_t maxProbes = 8;
// Tables where the automaton would read bytes again are searched pattern by pattern up to
// this size; larger ones accept the re-reading.
constexpr std::size_t maxPerPattern = 16;

} // namespace

struct PatternSearch::TrieNode {
    std::vector<std::pair<uint8_t, int32_t>> children;
    int32_t depth = 0;
    int32_t pattern = -1; // the pattern that ends here, if any

    int32_t ChildOf(uint8_t byte) const {
        for (const auto& [b, next] : children)
            if (b == byte) return next;
        return -1;
    }
};

PatternSearch::PatternSearch(const std::vector<std::string>& patterns, Method method) {
    Build(patterns, method);
}

void PatternSearch::Build(const std::vector<std::string>& patterns, Method method) {
    // The trie, in priority order. A pattern whose path runs through the end of an earlier
    // pattern (an earlier prefix, or a duplicate) can never win at any start: leave it out.
    std::vector<TrieNode> nodes(2);
    for (std::size_t index = 0; index < patterns.size(); ++index) {
        int32_t state = startState;
        bool shadowed = false;
        for (const char c : patterns[index]) {
            if (nodes[state].pattern >= 0) {
                shadowed = true;
                break;
            }
            const auto byte = static_cast<uint8_t>(c);
            int32_t next = nodes[state].ChildOf(byte);
            if (next < 0) {
                next = static_cast<int32_t>(nodes.size());
                TrieNode node;
                node.depth = nodes[state].depth + 1;
                nodes.push_back(std::move(node));
                nodes[state].children.emplace_back(byte, next);
            }
            state = next;
        }
        if (!shadowed && nodes[state].pattern < 0)
            nodes[state].pattern = static_cast<int32_t>(index);
    }

    // The start filter.
    FProbes.clear();
    FMaxSecondOffset = 0;
    std::fill(std::begin(FStartByte), std::end(FStartByte), false);
    for (const auto& pattern : patterns) {
        if (pattern.empty()) continue;
        FStartByte[static_cast<uint8_t>(pattern.front())] = true;
        const auto last = static_cast<int32_t>(pattern.size() - 1);
        FProbes.push_back(
            {0, last, static_cast<uint8_t>(pattern.front()), static_cast<uint8_t>(pattern.back())});
        FMaxSecondOffset = std::max(FMaxSecondOffset, last);
    }
    if (FProbes.size() > maxProbes) FProbes.clear();

    // The method, and only the structures it needs.
    const bool shortAllowed = !FProbes.empty() && std::endian::native == std::endian::little &&
                              std::all_of(patterns.begin(), patterns.end(),
                                          [](const std::string& p) { return p.size() <= 8; });
    // A match state with children means some pattern extends a lower-priority one.
    const bool rereads = std::any_of(nodes.begin(), nodes.end(), [](const TrieNode& node) {
        return node.pattern >= 0 && !node.children.empty();
    });
    FShortPatterns =
        shortAllowed && (method == Method::Automatic || method == Method::ShortPatterns);
    FPerPattern = !FShortPatterns &&
                  (method == Method::PerPattern ||
                   (method == Method::Automatic && rereads && patterns.size() <= maxPerPattern));
    FShortValue.clear();
    FShortMask.clear();
    if (FShortPatterns) {
        for (const auto& pattern : patterns) {
            uint64_t value = 0;
            std::memcpy(&value, pattern.data(), pattern.size());
            FShortValue.push_back(value);
            FShortMask.push_back(pattern.size() == 8 ? ~uint64_t(0)
                                                     : (uint64_t(1) << (8 * pattern.size())) - 1);
        }
    }
    if (!FShortPatterns && !FPerPattern) BuildAutomaton(nodes);
    FMatchers.clear();
    if (FPerPattern) {
        for (const auto& pattern : patterns) {
            Matcher matcher;
            matcher.pattern = pattern;
            matcher.border.assign(pattern.size(), 0);
            for (std::size_t k = 1, b = 0; k < pattern.size(); ++k) {
                while (b > 0 && pattern[k] != pattern[b])
                    b = matcher.border[b - 1];
                if (pattern[k] == pattern[b]) ++b;
                matcher.border[k] = static_cast<int32_t>(b);
            }
            FMatchers.push_back(std::move(matcher));
        }
    }
    Restart(0);
}

void PatternSearch::BuildAutomaton(std::vector<TrieNode>& nodes) {
    const auto count = static_cast<int32_t>(nodes.size());
    FDepth.assign(count, 0);
    FMatchLength.assign(count, 0);
    FMatchPattern.assign(count, -1);
    FFail.assign(count, deadState);
    FChildStart.assign(count, 0);
    FChildCount.assign(count, 0);
    FChildren.clear();
    for (int32_t s = 0; s < count; ++s) {
        auto& children = nodes[s].children;
        std::sort(children.begin(), children.end());
        FChildStart[s] = static_cast<int32_t>(FChildren.size());
        FChildCount[s] = static_cast<int32_t>(children.size());
        FChildren.insert(FChildren.end(), children.begin(), children.end());
        FDepth[s] = nodes[s].depth;
        if (nodes[s].pattern >= 0) {
            FMatchLength[s] = nodes[s].depth;
            FMatchPattern[s] = nodes[s].pattern;
        }
    }
    std::fill(std::begin(FStartChild), std::end(FStartChild), -1);
    for (const auto& [byte, next] : nodes[startState].children)
        FStartChild[byte] = next;

    // Failure links, breadth first. Under leftmost semantics the automaton must never go on
    // to a later start once a match is seen, so a match state, and everything that can only
    // be reached through one, fails to the dead state. A state whose failure target holds a
    // match reports that match too (it is a suffix of what was read).
    std::vector<int32_t> order;
    order.reserve(count);
    std::deque<int32_t> queue;
    FFail[startState] = startState;
    for (const auto& [byte, next] : nodes[startState].children) {
        FFail[next] = nodes[next].pattern >= 0 ? deadState : startState;
        queue.push_back(next);
    }
    while (!queue.empty()) {
        const int32_t s = queue.front();
        queue.pop_front();
        order.push_back(s);
        for (const auto& [byte, next] : nodes[s].children) {
            queue.push_back(next);
            if (nodes[next].pattern >= 0) {
                FFail[next] = deadState;
                continue;
            }
            int32_t f = FFail[s];
            int32_t target = startState;
            for (;;) {
                if (f == deadState) {
                    target = deadState;
                    break;
                }
                const int32_t g = f == startState ? FStartChild[byte] : FindNfaChild(f, byte);
                if (g >= 0) {
                    target = g;
                    break;
                }
                if (f == startState) break;
                f = FFail[f];
            }
            FFail[next] = target;
            if (target > startState && FMatchLength[target] > 0) {
                FMatchLength[next] = FMatchLength[target];
                FMatchPattern[next] = FMatchPattern[target];
            }
        }
    }

    FFinal.assign(count, 0);
    for (int32_t s = 0; s < count; ++s)
        FFinal[s] = FMatchLength[s] > 0 && FChildCount[s] == 0 && FFail[s] == deadState;

    // Byte classes: every byte that occurs in a pattern has its own class, all others share 0.
    std::fill(std::begin(FClassOf), std::end(FClassOf), 0);
    uint8_t representative[257] = {};
    FClassCount = 1;
    for (const auto& [byte, next] : FChildren) {
        (void)next;
        if (FClassOf[byte] == 0) {
            representative[FClassCount] = byte;
            FClassOf[byte] = static_cast<uint16_t>(FClassCount++);
        }
    }
    FDense = int64_t(count) * FClassCount <= maxDenseEntries;
    FTable.clear();
    if (FDense) {
        const int32_t k = FClassCount;
        FTable.assign(std::size_t(count) * k, deadState);
        for (int32_t c = 0; c < k; ++c) {
            const int32_t child = c == 0 ? -1 : FStartChild[representative[c]];
            FTable[startState * k + c] = child >= 0 ? child : startState;
        }
        for (const int32_t s : order) {
            for (int32_t c = 0; c < k; ++c) {
                const int32_t child = c == 0 ? -1 : FindNfaChild(s, representative[c]);
                FTable[s * k + c] = child >= 0 ? child : FTable[FFail[s] * k + c];
            }
        }
    }
}

int32_t PatternSearch::FindNfaChild(int32_t state, uint8_t byte) const {
    const auto first = FChildren.begin() + FChildStart[state];
    const auto last = first + FChildCount[state];
    const auto it = std::lower_bound(first, last, byte,
                                     [](const auto& child, uint8_t b) { return child.first < b; });
    return it != last && it->first == byte ? it->second : -1;
}

int32_t PatternSearch::NfaNext(int32_t state, uint8_t byte) const {
    for (;;) {
        if (state == deadState) return deadState;
        if (state == startState) {
            const int32_t child = FStartChild[byte];
            return child >= 0 ? child : startState;
        }
        const int32_t child = FindNfaChild(state, byte);
        if (child >= 0) return child;
        state = FFail[state];
    }
}

void PatternSearch::Restart(int64_t position) {
    FCursor = position;
    FState = startState;
    FHasMatch = false;
    for (auto& matcher : FMatchers) {
        // A matcher that has read ahead keeps what it knows; one left behind starts afresh,
        // since nothing that starts before the restart counts any more.
        if (matcher.fed < position) {
            matcher.fed = position;
            matcher.matched = 0;
        }
        if (matcher.next < position) matcher.next = -1;
    }
}

bool PatternSearch::FindPerPattern(const uint8_t* data, int64_t dataStart, int64_t limit,
                                   Match& match) {
    const int64_t from = FCursor;
    bool found = false;
    for (std::size_t i = 0; i < FMatchers.size(); ++i) {
        Matcher& m = FMatchers[i];
        const auto length = static_cast<int32_t>(m.pattern.size());
        // Feed bytes while an occurrence starting before limit is still possible.
        while (m.next < 0 && m.fed - m.matched < limit) {
            const char byte = static_cast<char>(data[m.fed - dataStart]);
            while (m.matched > 0 && m.pattern[m.matched] != byte)
                m.matched = m.border[m.matched - 1];
            if (m.pattern[m.matched] == byte) ++m.matched;
            ++m.fed;
            if (m.matched == length) {
                const int64_t start = m.fed - length;
                m.matched = m.border[length - 1];
                if (start >= from) m.next = start;
            }
        }
        if (m.next >= 0 && m.next < limit && (!found || m.next < match.start)) {
            match.start = m.next;
            match.pattern = static_cast<int32_t>(i);
            found = true;
        }
    }
    if (!found) FCursor = limit;
    return found;
}

template <std::size_t Probes>
int64_t PatternSearch::SkipWithProbes(const uint8_t* data, int64_t dataStart, int64_t dataEnd,
                                      int64_t from, int64_t limit) const {
    int64_t q = from;
#if defined(__SSE2__)
    // Each block of 16 start positions loads up to 15 + FMaxSecondOffset bytes past its first
    // position; the blocks stop where that would leave the data.
    const int64_t vectorEnd = std::min(limit, dataEnd - 15 - FMaxSecondOffset);
    __m128i first[Probes];
    __m128i second[Probes];
    for (std::size_t i = 0; i < Probes; ++i) {
        first[i] = _mm_set1_epi8(static_cast<char>(FProbes[i].firstByte));
        second[i] = _mm_set1_epi8(static_cast<char>(FProbes[i].secondByte));
    }
    for (; q < vectorEnd; q += 16) {
        const uint8_t* p = data + (q - dataStart);
        __m128i hits = _mm_setzero_si128();
        for (std::size_t i = 0; i < Probes; ++i) {
            const auto* a = reinterpret_cast<const __m128i*>(p + FProbes[i].firstOffset);
            const auto* b = reinterpret_cast<const __m128i*>(p + FProbes[i].secondOffset);
            hits = _mm_or_si128(hits, _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(a), first[i]),
                                                    _mm_cmpeq_epi8(_mm_loadu_si128(b), second[i])));
        }
        const int mask = _mm_movemask_epi8(hits);
        if (mask != 0) return std::min(limit, q + __builtin_ctz(static_cast<unsigned>(mask)));
    }
#else
    (void)dataEnd;
#endif
    for (; q < limit; ++q) {
        const uint8_t* p = data + (q - dataStart);
        for (std::size_t i = 0; i < Probes; ++i) {
            const PairProbe& probe = FProbes[i];
            if (p[probe.firstOffset] == probe.firstByte &&
                p[probe.secondOffset] == probe.secondByte)
                return q;
        }
    }
    return limit;
}

int64_t PatternSearch::SkipToCandidate(const uint8_t* data, int64_t dataStart, int64_t dataEnd,
                                       int64_t from, int64_t limit) const {
    // One instance of the filter per probe count, so its inner loop is unrolled.
    using Skip =
        int64_t (PatternSearch::*)(const uint8_t*, int64_t, int64_t, int64_t, int64_t) const;
    static constexpr auto skips = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<Skip, sizeof...(I)>{&PatternSearch::SkipWithProbes<I + 1>...};
    }
    (std::make_index_sequence<maxProbes>());
    if (!FProbes.empty())
        return (this->*skips[FProbes.size() - 1])(data, dataStart, dataEnd, from, limit);
    int64_t q = from;
    while (q < limit && !FStartByte[data[q - dataStart]])
        ++q;
    return q;
}

bool PatternSearch::FindShortPatterns(const uint8_t* data, int64_t dataStart, int64_t dataEnd,
                                      int64_t limit, Match& match) {
    const std::size_t count = FShortValue.size();
    int64_t cursor = FCursor;
    while (cursor < limit) {
        cursor = SkipToCandidate(data, dataStart, dataEnd, cursor, limit);
        if (cursor >= limit) break;
        uint64_t word;
        std::memcpy(&word, data + (cursor - dataStart), sizeof word);
        for (std::size_t i = 0; i < count; ++i) {
            if ((word & FShortMask[i]) == FShortValue[i]) {
                match.start = cursor;
                match.pattern = static_cast<int32_t>(i);
                FCursor = cursor;
                return true;
            }
        }
        ++cursor;
    }
    FCursor = limit;
    return false;
}

bool PatternSearch::Find(const uint8_t* data, int64_t dataStart, int64_t dataEnd, int64_t limit,
                         Match& match) {
    if (FShortPatterns) return FindShortPatterns(data, dataStart, dataEnd, limit, match);
    if (FPerPattern) return FindPerPattern(data, dataStart, limit, match);
    // Locals throughout: stores to members inside the loop would make the compiler reload
    // every table pointer at each byte.
    int64_t cursor = FCursor;
    int32_t state = FState;
    bool hasMatch = FHasMatch;
    Match pending = FPending;
    bool found = false;
    const uint8_t* bytes = data - dataStart; // indexed by absolute position below
    const int32_t* depth = FDepth.data();
    const int32_t* matchLength = FMatchLength.data();
    const uint8_t* final = FFinal.data();
    const int32_t* table = FTable.data();
    const uint16_t* classOf = FClassOf;
    const std::size_t classes = static_cast<std::size_t>(FClassCount);
    const bool dense = FDense;
    for (;;) {
        if (state == deadState) {
            // The pending match is final; it belongs to the first search whose range holds it.
            if (pending.start < limit) {
                match = pending;
                hasMatch = false;
                found = true;
            }
            break;
        }
        if (!hasMatch) {
            if (state == startState) {
                if (cursor >= limit) break;
                cursor = SkipToCandidate(data, dataStart, dataEnd, cursor, limit);
                if (cursor >= limit) break;
            } else if (cursor - depth[state] >= limit) {
                break; // what is being matched starts after this search's range
            }
        } else if (pending.start >= limit && cursor - depth[state] >= limit) {
            break;
        }
        const uint8_t byte = bytes[cursor];
        state = dense ? table[std::size_t(state) * classes + classOf[byte]] : NfaNext(state, byte);
        ++cursor;
        if (matchLength[state] > 0) {
            hasMatch = true;
            pending.start = cursor - matchLength[state];
            pending.pattern = FMatchPattern[state];
            if (final[state]) state = deadState;
        }
    }
    FCursor = cursor;
    FState = state;
    FHasMatch = hasMatch;
    FPending = pending;
    return found;
}
