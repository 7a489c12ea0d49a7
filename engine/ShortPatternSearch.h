// The search for small tables of short patterns (at most 8, each at most 8 bytes): every
// position the start filter lets through is compared with each pattern in index order, one
// masked 8-byte comparison each, and the first that holds is the leftmost-first occurrence.
// At most 8 comparisons per position, and no state carried between positions.
#pragma once

#include "SearchMethod.h"
#include "StartFilter.h"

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
              SearchMatch& match) override;

  private:
    StartFilter FFilter;
    // A position holds pattern i when the 8 bytes there, masked with FMask[i], equal FValue[i].
    std::vector<uint64_t> FValue;
    std::vector<uint64_t> FMask;
    int64_t FCursor = 0;
};
