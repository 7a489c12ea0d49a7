// The search for small tables of short patterns (at most 8, each at most 8 bytes): a vector
// test on the first and the last byte of every pattern marks, 16 starts at a time, where one
// may start; each marked start is compared with the patterns in index order, one masked
// 8-byte comparison each, and the first that holds is the leftmost-first occurrence. At most
// 8 comparisons per start.
#pragma once

#include "SearchMethod.h"
#include "StartFilter.h"

#include <cstddef>
#include <string>
#include <vector>

class ShortPatternSearch : public SearchMethod {
  public:
    static constexpr std::size_t maxPatterns = 8;
    static constexpr std::size_t maxLength = 8;
    static bool Fits(const std::vector<std::string>& patterns);

    explicit ShortPatternSearch(const std::vector<std::string>& patterns);
    void Restart(int64_t position) override { FCursor = position; }
    bool Find(const uint8_t* data, int64_t dataStart, int64_t dataEnd, int64_t limit,
              SearchMatch& match) override {
        return (this->*FFind)(data, dataStart, dataEnd, limit, match);
    }

  private:
    // One instance per pattern count, so every loop over the patterns is unrolled.
    template <std::size_t Count>
    bool FindWith(const uint8_t* data, int64_t dataStart, int64_t dataEnd, int64_t limit,
                  SearchMatch& match);
    // The starts from from to limit one at a time (no vector test).
    bool FindOneByOne(const uint8_t* data, int64_t dataStart, int64_t dataEnd, int64_t from,
                      int64_t limit, SearchMatch& match);
    using FindFunction = bool (ShortPatternSearch::*)(const uint8_t*, int64_t, int64_t, int64_t,
                                                      SearchMatch&);

    FindFunction FFind = nullptr;
    StartFilter FFilter;
    std::size_t FCount = 0;
    // A start holds pattern i when the 8 bytes there, masked with FMask[i], equal FValue[i].
    uint64_t FValue[maxPatterns] = {};
    uint64_t FMask[maxPatterns] = {};
    // Each pattern's first and last byte in all 16 lanes of a vector.
    alignas(16) uint8_t FFirstLanes[maxPatterns][16] = {};
    alignas(16) uint8_t FLastLanes[maxPatterns][16] = {};
    int32_t FLastOffset[maxPatterns] = {};
    int64_t FCursor = 0;
    // The marks of the last 16 starts tested, kept across calls: after an occurrence the next
    // search mostly starts among the same 16.
    int64_t FBlock = -16; // none yet: positions are never negative
    uint32_t FBlockMarks = 0;
};
