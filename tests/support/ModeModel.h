// The replacement rule in a matching mode, written the plain way: at each start, from the left,
// the first pattern (by index) whose bytes equal the input's there (letters folded when
// ignoring case), and, for whole words, with no word byte just before it nor just after it.
// What perl's s/(?<![A-Za-z0-9_])(?:p0|p1|...)(?![A-Za-z0-9_])/.../gaai does on bytes.
#pragma once

#include "MatchModes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ModeOccurrence {
    int64_t start = -1;
    int32_t pattern = -1;
    bool operator==(const ModeOccurrence&) const = default;
};

// The pattern that wins at start, or -1.
inline int32_t ModeWinner(const std::string& input, const std::vector<std::string>& patterns,
                          const MatchModes& modes, int64_t start) {
    const auto size = static_cast<int64_t>(input.size());
    auto byteAt = [&](int64_t p) { return static_cast<uint8_t>(input[p]); };
    if (modes.wholeWords && start > 0 && IsWordByte(byteAt(start - 1))) return -1;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        const std::string& pattern = patterns[i];
        const auto end = start + static_cast<int64_t>(pattern.size());
        if (end > size) continue;
        bool equal = true;
        for (std::size_t j = 0; equal && j < pattern.size(); ++j) {
            const uint8_t a = byteAt(start + static_cast<int64_t>(j));
            const auto b = static_cast<uint8_t>(pattern[j]);
            equal = modes.ignoreCase ? FoldedByte(a) == FoldedByte(b) : a == b;
        }
        if (!equal) continue;
        if (modes.wholeWords && end < size && IsWordByte(byteAt(end))) continue;
        return static_cast<int32_t>(i);
    }
    return -1;
}

// Every occurrence replaced, and the output.
inline std::pair<std::vector<ModeOccurrence>, std::string>
ModeReplace(const std::string& input, const std::vector<std::string>& patterns,
            const std::vector<std::string>& replacements, const MatchModes& modes) {
    std::vector<ModeOccurrence> found;
    std::string output;
    const auto size = static_cast<int64_t>(input.size());
    for (int64_t p = 0; p < size;) {
        const int32_t winner = ModeWinner(input, patterns, modes, p);
        if (winner < 0) {
            output.push_back(input[p++]);
            continue;
        }
        found.push_back({p, winner});
        output += replacements[winner];
        p += static_cast<int64_t>(patterns[winner].size());
    }
    return {found, output};
}
