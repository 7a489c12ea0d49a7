// Pattern and replacement values as typed on the command line or in a patterns file: text
// with backslash escapes, or hexadecimal with --hex, turned into the bytes the engine takes.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// A value that cannot be decoded; position is the 1-based byte where the fault starts, or 0
// when the fault is the value as a whole.
class BadValue : public std::runtime_error {
  public:
    BadValue(const std::string& reason, std::size_t position)
        : std::runtime_error(reason), FPosition(position) {}
    std::size_t Position() const { return FPosition; }

  private:
    std::size_t FPosition;
};

// \\ \n \r \t \0 and \xHH (exactly two hex digits); every other byte stands for itself.
std::string DecodeEscapes(std::string_view text);

// Two hex digits a byte, either case; bytes may be separated by spaces or colons
// ("47 4e", "47:4e"), as xxd -r -p reads them, but a byte's two digits stand together.
std::string DecodeHex(std::string_view text);

// DecodeHex with --hex, DecodeEscapes otherwise.
std::string DecodeValue(std::string_view text, bool hex);

// The text that DecodeEscapes turns back into these bytes: \\ \n \r \t \0 for those bytes,
// \xHH for the other control bytes (below 0x20, and 0x7F), every other byte as itself.
std::string EncodeEscapes(std::string_view bytes);
