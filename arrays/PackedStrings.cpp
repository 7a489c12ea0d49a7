#include "PackedStrings.h"

void PackedStrings::reserve(std::size_t count, std::size_t bytes) {
    FStarts.reserve(FStarts.size() + count);
    FBytes.reserve(FBytes.size() + bytes);
}

void PackedStrings::push_back(std::string_view item) {
    FStarts.reserve(FStarts.size() + 1); // both grow, or neither: no half-added string
    FBytes.insert(FBytes.end(), item.begin(), item.end());
    FStarts.push_back(static_cast<int64_t>(FBytes.size()));
}
