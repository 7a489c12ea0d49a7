// Random inputs for the search tests: bytes drawn evenly from a small alphabet, so that the
// patterns made of the same bytes occur often and overlap.
#pragma once

#include <cstddef>
#include <random>
#include <string>

inline std::string RandomText(std::mt19937& random, const std::string& alphabet,
                              std::size_t length) {
    std::string text(length, '\0');
    for (char& c : text)
        c = alphabet[random() % alphabet.size()];
    return text;
}
