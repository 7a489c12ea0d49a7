// The patterns as the engine and every search method take them: a view of each, the bytes
// held by whoever made the list (the engine's tables, a test's strings). A view costs 16 bytes
// a pattern and no copy of its bytes, where a string each would cost 32 and, past 15 bytes, a
// copy of them on the heap: for a table of millions of patterns that is most of its memory.
// The bytes must outlive every use of the list; a search keeps nothing of it once built.
#pragma once

#include "MatchModes.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class PatternList {
  public:
    PatternList() = default;
    // Views of the strings, which the caller keeps unchanged while the list is used. Implicit,
    // so that a list of strings is taken where the patterns are.
    PatternList(const std::vector<std::string>& strings) { // NOLINT(google-explicit-constructor)
        FViews.reserve(strings.size());
        for (const std::string& s : strings)
            FViews.emplace_back(s);
    }

    PatternList(std::initializer_list<std::string_view> views) : FViews(views) {}

    std::size_t size() const { return FViews.size(); }
    bool empty() const { return FViews.empty(); }
    std::string_view operator[](std::size_t index) const { return FViews[index]; }
    auto begin() const { return FViews.begin(); }
    auto end() const { return FViews.end(); }

    void reserve(std::size_t count) { FViews.reserve(count); }
    void push_back(std::string_view view) { FViews.push_back(view); }
    // Gives back the room of a list that was not reserved to its size.
    void shrink_to_fit() { FViews.shrink_to_fit(); }

  private:
    std::vector<std::string_view> FViews;
};

// The patterns with every letter in lower case, one block of bytes and a view of each: what
// the searches match folded input with. Neither copied nor moved, so the views stay valid.
class FoldedPatterns {
  public:
    explicit FoldedPatterns(const PatternList& patterns) {
        std::size_t bytes = 0;
        for (std::string_view pattern : patterns)
            bytes += pattern.size();
        FBytes.resize(bytes);
        FList.reserve(patterns.size());
        char* at = FBytes.data();
        for (std::string_view pattern : patterns) {
            for (std::size_t i = 0; i < pattern.size(); ++i)
                at[i] = static_cast<char>(FoldedByte(static_cast<uint8_t>(pattern[i])));
            FList.push_back(std::string_view(at, pattern.size()));
            at += pattern.size();
        }
    }
    FoldedPatterns(const FoldedPatterns&) = delete;
    FoldedPatterns& operator=(const FoldedPatterns&) = delete;

    const PatternList& List() const { return FList; }

  private:
    std::vector<char> FBytes;
    PatternList FList;
};
