/*
 * Builds the search for a table of patterns once, in the constructor, and leaves it behind one
 * owning pointer. The patterns are first put in lower case if case is ignored, then a method is
 * chosen by trying the short-pattern search, the automaton and the backward search in that order,
 * and last the result is wrapped if only whole words count. Restart and Find then only forward to
 * what was built here.
 */
#include "PatternSearch.h"

#include "AutomatonSearch.h"
#include "BackwardSearch.h"
#include "PatternTrie.h"
#include "TrieAutomaton.h"
#include "WholeWordSearch.h"

#include <optional>
#include <utility>

PatternSearch::PatternSearch(const PatternList& patterns, Method method, MatchModes modes) {
    if (!modes.ignoreCase && !modes.wholeWords) {
        Choose(patterns, method, false);
        return;
    }
    // Lives only for this constructor, so the methods built from its list must not keep a view of
    // it.
    std::optional<FoldedPatterns> folded;
    if (modes.ignoreCase) folded.emplace(patterns);
    const PatternList& searched = modes.ignoreCase ? folded->List() : patterns;
    Choose(searched, method, modes.ignoreCase);
    if (modes.wholeWords) {
        auto words = std::make_unique<WholeWordSearch>(std::move(FMethod), FShort, searched,
                                                       modes.ignoreCase);
        FMemory += words->MemoryBytes();
        // Restart and Find prefer FShort when it is set; left in place, it would bypass the
        // wrapper and its whole-word test.
        FShort = nullptr;
        FMethod = std::move(words);
    }
}

void PatternSearch::Choose(const PatternList& patterns, Method method, bool foldCase) {
    if (method == Method::ShortPatterns || method == Method::Automatic) {
        if (ShortPatternSearch::Fits(patterns)) {
            auto search = std::make_unique<ShortPatternSearch>(patterns, foldCase);
            FMemory = search->MemoryBytes();
            // Taken before the move: FMethod owns the object, whose address stays the same.
            FShort = search.get();
            FMethod = std::move(search);
            FChosen = Method::ShortPatterns;
            return;
        }
        // A ShortPatterns request that does not fit must become Automatic here, or it would skip
        // the automaton test and always end in the backward search.
        method = Method::Automatic;
    }
    PatternTrie trie(patterns, PatternTrie::Tails::WhenLarge);
    // A pattern that extends another settles it without the automaton's links.
    const bool extends = trie.PatternHasChildren();
    // For "abc", "ab" in that order both are kept and "ab" has a child, so Automatic goes
    // backward; for "ab", "abc" the trie drops "abc" and the automaton is tried.
    if (method == Method::Automaton || (method == Method::Automatic && !extends)) {
        TrieAutomaton forward(std::move(trie), TrieAutomaton::Kind::LeftmostFirst, foldCase);
        if (method == Method::Automaton || !forward.MatchCanGrow()) {
            auto search = std::make_unique<AutomatonSearch>(patterns, std::move(forward), foldCase);
            FMemory = search->MemoryBytes();
            FMethod = std::move(search);
            FChosen = Method::Automaton;
            return;
        }
    }
    // Only the kept patterns are needed from here: the backward search builds its own trie.
    // An automaton built above took the nodes and edges only; Kept() stays.
    trie.ReleaseNodes(); // NOLINT(bugprone-use-after-move)
    trie.ReleaseEdges();
    auto search = std::make_unique<BackwardSearch>(patterns, trie.Kept(), foldCase);
    FMemory = search->MemoryBytes();
    FMethod = std::move(search);
    FChosen = Method::Backward;
}

PatternSearch::~PatternSearch() = default;

uint8_t PatternSearch::ByteBefore(int64_t position) const {
    return FMethod->ByteBefore(position);
}
