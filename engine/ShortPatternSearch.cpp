#include "ShortPatternSearch.h"

#include <algorithm>
#include <bit>
#include <cstring>

bool ShortPatternSearch::Fits(const std::vector<std::string>& patterns) {
    return std::endian::native == std::endian::little && !patterns.empty() &&
           patterns.size() <= maxPatterns &&
           std::all_of(patterns.begin(), patterns.end(),
                       [](const std::string& p) { return !p.empty() && p.size() <= maxLength; });
}

ShortPatternSearch::ShortPatternSearch(const std::vector<std::string>& patterns)
    : FFilter(patterns) {
    for (const auto& pattern : patterns) {
        uint64_t value = 0;
        std::memcpy(&value, pattern.data(), pattern.size());
        FValue.push_back(value);
        FMask.push_back(pattern.size() == 8 ? ~uint64_t(0)
                                            : (uint64_t(1) << (8 * pattern.size())) - 1);
    }
}

bool ShortPatternSearch::Find(const uint8_t* data, int64_t dataStart, int64_t dataEnd,
                              int64_t limit, SearchMatch& match) {
    const std::size_t count = FValue.size();
    int64_t cursor = FCursor;
    while (cursor < limit) {
        cursor = FFilter.Next(data, dataStart, dataEnd, cursor, limit);
        if (cursor >= limit) break;
        uint64_t word;
        std::memcpy(&word, data + (cursor - dataStart), sizeof word);
        for (std::size_t i = 0; i < count; ++i) {
            if ((word & FMask[i]) == FValue[i]) {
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
