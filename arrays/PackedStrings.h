// A list of byte strings that only grows, kept one after the other in one block: a table of
// millions of short strings (a patterns file's) costs little more than their bytes, one word
// each beside them (up to twice that while it grows, until shrink_to_fit), where a string
// object each would cost several times them. It is the string list LoadFromStrings and
// LoadPatternTable read.
#pragma once

#include "ArrayObject.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class PackedStrings : public StringList {
  public:
    std::size_t size() const { return FStarts.size() - 1; }
    bool empty() const { return size() == 0; }
    std::string_view View(std::size_t index) const {
        return std::string_view(FBytes.data() + FStarts[index],
                                static_cast<std::size_t>(FStarts[index + 1] - FStarts[index]));
    }
    std::string operator[](std::size_t index) const { return std::string(View(index)); }
    // The strings one after the other, and where each starts (size() + 1 starts).
    const char* Bytes() const { return FBytes.data(); }
    const int64_t* Starts() const { return FStarts.data(); }
    // Room for count more strings of bytes bytes in all, so that the block takes no more.
    void reserve(std::size_t count, std::size_t bytes);
    void push_back(std::string_view item);
    // Gives back the room that growing a string at a time left unused (up to as much again).
    void shrink_to_fit();

    int32_t Count() const override { return static_cast<int32_t>(size()); }
    std::string Get(int32_t index) const override {
        return (*this)[static_cast<std::size_t>(index)];
    }
    int64_t TotalBytes() const override { return static_cast<int64_t>(FBytes.size()); }

  private:
    std::vector<char> FBytes;
    std::vector<int64_t> FStarts{0};
};
