// The patterns as the engine and every search method take them: one block of bytes holding
// them one after the other, and where each starts. A list that views a block held elsewhere
// (the engine's pattern table, a packed list) costs nothing a pattern beyond it, where a
// string each would cost 32 bytes and, past 15 bytes, a copy of them on the heap: for a table
// of millions of patterns that is most of its memory. A list made from strings holds a packed
// copy of its own (shared by its copies). The viewed bytes must outlive every use of the list;
// a search keeps nothing of it once built.
#pragma once

#include "MatchModes.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class PatternList {
  public:
    PatternList() = default;
    // Views pattern i as bytes[starts[i], starts[i + 1]), for i below count: the block and the
    // count + 1 starts stay unchanged while the list is used.
    PatternList(const char* bytes, const int64_t* starts, std::size_t count)
        : FBytes(bytes), FStarts(starts), FCount(count) {}
    // A packed copy of the strings. Implicit, so that a list of strings is taken where the
    // patterns are.
    PatternList(const std::vector<std::string>& strings)
        : PatternList(strings.begin(), strings.end(), strings.size()) {}
    PatternList(std::initializer_list<std::string_view> strings)
        : PatternList(strings.begin(), strings.end(), strings.size()) {}

    std::size_t size() const { return FCount; }
    bool empty() const { return FCount == 0; }
    std::string_view operator[](std::size_t index) const {
        return std::string_view(FBytes + FStarts[index],
                                static_cast<std::size_t>(FStarts[index + 1] - FStarts[index]));
    }

    class Iterator {
      public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;
        Iterator(const PatternList* list, std::size_t index) : FList(list), FIndex(index) {}
        std::string_view operator*() const { return (*FList)[FIndex]; }
        Iterator& operator++() {
            ++FIndex;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++FIndex;
            return before;
        }
        bool operator==(const Iterator& other) const { return FIndex == other.FIndex; }

      private:
        const PatternList* FList;
        std::size_t FIndex;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, FCount); }

  private:
    struct Owned {
        std::vector<char> bytes;
        std::vector<int64_t> starts;
    };

    template <typename It> PatternList(It first, It last, std::size_t count) {
        auto owned = std::make_shared<Owned>();
        owned->starts.reserve(count + 1);
        owned->starts.push_back(0);
        std::size_t total = 0;
        for (It it = first; it != last; ++it)
            total += std::string_view(*it).size();
        owned->bytes.reserve(total);
        for (It it = first; it != last; ++it) {
            const std::string_view s(*it);
            owned->bytes.insert(owned->bytes.end(), s.begin(), s.end());
            owned->starts.push_back(static_cast<int64_t>(owned->bytes.size()));
        }
        FBytes = owned->bytes.data();
        FStarts = owned->starts.data();
        FCount = count;
        FOwned = std::move(owned);
    }

    static constexpr int64_t noStarts[1] = {0};
    const char* FBytes = nullptr;
    const int64_t* FStarts = noStarts;
    std::size_t FCount = 0;
    std::shared_ptr<const Owned> FOwned;
};

// The patterns with every letter in lower case, in one block: what the searches match folded
// input with. Neither copied nor moved, so that its list stays valid.
class FoldedPatterns {
  public:
    explicit FoldedPatterns(const PatternList& patterns) {
        FStarts.reserve(patterns.size() + 1);
        FStarts.push_back(0);
        for (std::string_view pattern : patterns)
            FStarts.push_back(FStarts.back() + static_cast<int64_t>(pattern.size()));
        FBytes.resize(static_cast<std::size_t>(FStarts.back()));
        char* at = FBytes.data();
        for (std::string_view pattern : patterns)
            for (const char c : pattern)
                *at++ = static_cast<char>(FoldedByte(static_cast<uint8_t>(c)));
        FList = PatternList(FBytes.data(), FStarts.data(), patterns.size());
    }
    FoldedPatterns(const FoldedPatterns&) = delete;
    FoldedPatterns& operator=(const FoldedPatterns&) = delete;

    const PatternList& List() const { return FList; }

  private:
    std::vector<char> FBytes;
    std::vector<int64_t> FStarts;
    PatternList FList;
};
