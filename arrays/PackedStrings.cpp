#include "PackedStrings.h"

void PackedStrings::reserve(std::size_t count, std::size_t bytes) {
    FStarts.reserve(FStarts.size() + count);
    FBytes.reserve(FBytes.size() + bytes);
}

void PackedStrings::push_back(std::string_view item) {
    // Both grow, or neither: no half-added string. Doubled, not by one: a list filled a
    // string at a time (a patterns file as it is read) takes amortised constant time each.
    if (FStarts.size() == FStarts.capacity()) FStarts.reserve(2 * FStarts.size());
    FBytes.insert(FBytes.end(), item.begin(), item.end());
    FStarts.push_back(static_cast<int64_t>(FBytes.size()));
}

void PackedStrings::shrink_to_fit() {
    FStarts.shrink_to_fit();
    FBytes.shrink_to_fit();
}
