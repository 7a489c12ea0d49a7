// The common face of the ways PatternSearch can search a table: each keeps its own state
// between the engine's passes and answers the same questions, so one can stand for another.
#pragma once

#include <cstdint>

struct SearchMatch {
    int64_t start = 0;
    int32_t pattern = 0;
};

class SearchMethod {
  public:
    virtual ~SearchMethod() = default;
    // Forget every occurrence before position: the next search starts there.
    virtual void Restart(int64_t position) = 0;
    // The leftmost-first occurrence that starts in [cursor, limit); see PatternSearch::Find.
    virtual bool Find(const uint8_t* data, int64_t dataStart, int64_t dataEnd, int64_t limit,
                      SearchMatch& match) = 0;
    // The byte before position as the last Find saw it, where that Find stopped at position or
    // found an occurrence that ends there; 0 where it knows none (only whole words keep it).
    virtual uint8_t ByteBefore(int64_t position) const {
        (void)position;
        return 0;
    }
};
