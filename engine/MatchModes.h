// How patterns match, beside the exact rule: ASCII letters in either case, and whole words
// only. Plain flags the engine's run and every search take; the default is the exact mode.
#pragma once

#include <array>
#include <cstdint>

struct MatchModes {
    // A-Z and a-z compare equal; every other byte (0x80 to 0xFF too) only to itself.
    bool ignoreCase = false;
    // An occurrence counts only where the bytes just before and just after it are not word
    // bytes (or are the input's edges), whatever the pattern's own first and last bytes are.
    bool wholeWords = false;
};

constexpr bool IsAsciiLetter(uint8_t byte) {
    return static_cast<uint8_t>((byte | 0x20) - 'a') < 26;
}

inline uint8_t FoldedByte(uint8_t byte) {
    return IsAsciiLetter(byte) ? static_cast<uint8_t>(byte | 0x20) : byte;
}

// ASCII letters, digits and '_': one load, as the search asks at every occurrence.
inline constexpr auto wordByteTable = [] {
    std::array<bool, 256> table{};
    for (int byte = 0; byte < 256; ++byte)
        table[byte] = IsAsciiLetter(static_cast<uint8_t>(byte)) || (byte >= '0' && byte <= '9') ||
                      byte == '_';
    return table;
}();
inline bool IsWordByte(uint8_t byte) {
    return wordByteTable[byte];
}
