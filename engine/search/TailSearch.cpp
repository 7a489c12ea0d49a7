#include "TailSearch.h"

#include "PatternTrie.h"
#include "WholeWordSearch.h"

#include <algorithm>
#include <bit>

namespace {

// Patterns are told apart by their first bytes, at most this many, before anything is built.
constexpr int64_t prefixBytes = 32;

uint64_t mixed(uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h;
}

// The prefix hash of the first `length` bytes, built one byte at a time.
uint64_t extended(uint64_t h, uint8_t byte) {
    return (h ^ byte) * 0x100000001b3ULL;
}

// The first bytes of the patterns that occur somewhere in the tail, as a set of hashes with
// false positives: one bit per hash of each prefix length some pattern needs.
class PrefixFilter {
  public:
    PrefixFilter(const PatternList& patterns, const uint8_t* tail, int64_t room, bool foldCase) {
        uint64_t lengths = 0; // bit l: some pattern is told apart by its first l bytes
        for (const auto& p : patterns)
            lengths |= uint64_t(1)
                       << std::min<int64_t>(prefixBytes, static_cast<int64_t>(p.size()));
        // About 64 bits per prefix set, so that few patterns pass by mistake; at most 2 MiB.
        const auto entries = static_cast<uint64_t>(room) * std::popcount(lengths);
        uint64_t bits = 4096;
        while (bits < 64 * entries && bits < (uint64_t(1) << 24))
            bits *= 2;
        FMask = bits - 1;
        FBits.assign(bits / 64, 0);
        for (int64_t j = 0; j < room; ++j) {
            uint64_t h = 0xcbf29ce484222325ULL;
            const int64_t most = std::min(prefixBytes, room - j);
            for (int64_t l = 1; l <= most; ++l) {
                const uint8_t byte = tail[j + l - 1];
                h = extended(h, foldCase ? FoldedByte(byte) : byte);
                if ((lengths >> l) & 1) Set(mixed(h + static_cast<uint64_t>(l)));
            }
        }
    }
    bool MayOccur(std::string_view pattern) const {
        uint64_t h = 0xcbf29ce484222325ULL;
        const int64_t most = std::min<int64_t>(prefixBytes, static_cast<int64_t>(pattern.size()));
        for (int64_t l = 1; l <= most; ++l)
            h = extended(h, static_cast<uint8_t>(pattern[l - 1]));
        const uint64_t bit = mixed(h + static_cast<uint64_t>(most)) & FMask;
        return (FBits[bit / 64] >> (bit % 64)) & 1;
    }

  private:
    void Set(uint64_t h) {
        const uint64_t bit = h & FMask;
        FBits[bit / 64] |= uint64_t(1) << (bit % 64);
    }
    std::vector<uint64_t> FBits;
    uint64_t FMask = 0;
};

} // namespace

TailSearch::TailSearch(const PatternList& given, const uint8_t* tail, int64_t count,
                       MatchModes modes, bool wordBefore)
    : FTail(tail), FCount(count), FModes(modes), FWordBefore(wordBefore) {
    std::optional<FoldedPatterns> folded;
    if (modes.ignoreCase) folded.emplace(given);
    const PatternList& patterns = modes.ignoreCase ? folded->List() : given;
    const PrefixFilter filter(patterns, tail, count, modes.ignoreCase);
    std::vector<int32_t> candidates;
    for (std::size_t i = 0; i < patterns.size(); ++i)
        if (static_cast<int64_t>(patterns[i].size()) <= count && filter.MayOccur(patterns[i]))
            candidates.push_back(static_cast<int32_t>(i));
    if (candidates.empty()) return;
    if (modes.wholeWords) {
        FLength.reserve(patterns.size());
        for (std::string_view pattern : patterns)
            FLength.push_back(static_cast<int32_t>(pattern.size()));
        FEvery = WholeWordSearch::WalkTrie(patterns, candidates);
    }
    // A pattern that occurs in the tail has all its prefixes occurring there too, so choosing
    // among the candidates alone leaves out no pattern that could win.
    FReversed.emplace(PatternTrie::Reversed(patterns, PatternTrie::CanWin(patterns, candidates)),
                      TrieAutomaton::Kind::AllSuffixes, modes.ignoreCase);
}

void TailSearch::Winners(std::vector<int32_t>& winner) const {
    const uint8_t* const bytes = FTail;
    const int64_t count = FCount;
    winner.assign(static_cast<std::size_t>(count), -1);
    if (!FReversed) return;
    const TrieAutomaton& automaton = *FReversed;
    const int32_t* pattern = automaton.MatchPatterns();
    int32_t state = TrieAutomaton::startState;
    for (int64_t j = count - 1; j >= 0; --j) {
        state = automaton.NfaNext(state, bytes[j]);
        winner[static_cast<std::size_t>(j)] = pattern[state];
    }
    if (!FModes.wholeWords) return;
    for (int64_t j = 0; j < count; ++j) {
        int32_t& won = winner[static_cast<std::size_t>(j)];
        if (won < 0) continue;
        if (j == 0 ? FWordBefore : IsWordByte(bytes[j - 1])) {
            won = -1;
            continue;
        }
        const int64_t end = j + FLength[won];
        if (end < count && IsWordByte(bytes[end]))
            won = FEvery ? WholeWordSearch::LowestWholeWord(*FEvery, bytes, j, count,
                                                            FModes.ignoreCase)
                         : -1;
    }
}
