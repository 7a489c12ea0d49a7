// Decimal numbers written straight into memory, for the log's lines and records: a line per
// replacement on dense text makes the formatting of offsets the log's main cost, so it is
// inline and takes two digits per step.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// The most bytes PutDecimal writes: "-9223372036854775808".
constexpr std::size_t maxDecimalLength = 20;

namespace decimal_text {

inline constexpr char pairs[] = "00010203040506070809101112131415161718192021222324"
                                "25262728293031323334353637383940414243444546474849"
                                "50515253545556575859606162636465666768697071727374"
                                "75767778798081828384858687888990919293949596979899";

inline constexpr uint64_t powers[] = {1,
                                      10,
                                      100,
                                      1000,
                                      10000,
                                      100000,
                                      1000000,
                                      10000000,
                                      100000000,
                                      1000000000,
                                      10000000000,
                                      100000000000,
                                      1000000000000,
                                      10000000000000,
                                      100000000000000,
                                      1000000000000000,
                                      10000000000000000,
                                      100000000000000000,
                                      1000000000000000000,
                                      10000000000000000000u};

// The digits of a magnitude of at least 10: log10 from log2 (1233 / 4096 is just above
// log10(2)), then one comparison to correct it.
inline unsigned digitsOf(uint64_t magnitude) {
    const unsigned estimate = static_cast<unsigned>(std::bit_width(magnitude)) * 1233 >> 12;
    return estimate + (magnitude >= powers[estimate] ? 1 : 0);
}

inline void putPair(char* at, uint32_t value) {
    std::memcpy(at, pairs + 2 * value, 2);
}

// Exactly four digits, leading zeros included: the two pairs do not wait for each other.
inline void putFour(char* at, uint32_t value) {
    const uint32_t high = value / 100;
    putPair(at, high);
    putPair(at + 2, value - 100 * high);
}

} // namespace decimal_text

// Writes value in decimal at out (no grouping or padding, a '-' when negative) and returns
// the end: the same text as std::to_chars.
inline char* PutDecimal(char* out, int64_t value) {
    using namespace decimal_text;
    // The magnitude as unsigned: -INT64_MIN does not fit the signed type.
    uint64_t magnitude = static_cast<uint64_t>(value);
    if (value < 0) {
        *out++ = '-';
        magnitude = 0 - magnitude;
    }
    if (magnitude < 10) {
        *out = static_cast<char>('0' + magnitude);
        return out + 1;
    }
    char* const end = out + digitsOf(magnitude);
    char* at = end;
    // Eight digits at a time in two independent halves, then what is left in 32 bits.
    while (magnitude >= 100000000) {
        const auto eight = static_cast<uint32_t>(magnitude % 100000000);
        magnitude /= 100000000;
        at -= 8;
        const uint32_t high = eight / 10000;
        putFour(at, high);
        putFour(at + 4, eight - 10000 * high);
    }
    auto rest = static_cast<uint32_t>(magnitude);
    if (rest >= 10000) {
        const uint32_t high = rest / 10000;
        at -= 4;
        putFour(at, rest - 10000 * high);
        rest = high;
    }
    if (rest >= 100) {
        const uint32_t high = rest / 100;
        at -= 2;
        putPair(at, rest - 100 * high);
        rest = high;
    }
    if (rest >= 10)
        putPair(at - 2, rest);
    else
        at[-1] = static_cast<char>('0' + rest);
    return end;
}

// The length of PutDecimal's text for value, without making it.
inline std::size_t DecimalLength(int64_t value) {
    uint64_t magnitude = static_cast<uint64_t>(value);
    std::size_t sign = 0;
    if (value < 0) {
        magnitude = 0 - magnitude;
        sign = 1;
    }
    return sign + (magnitude < 10 ? 1 : decimal_text::digitsOf(magnitude));
}

// PutDecimal for a series of values that mostly rises in small steps, as a dense run's
// offsets do: the text of the block of 10^4 values the last one fell in is kept, so a value
// in the same block costs its last four digits and two copies, and its end is known without
// waiting on its digits. Any value gives its own text (one in another block starts a new
// block). The first digits go out as one store of 16 bytes: up to 11 bytes past the text's
// end are overwritten, which the caller's buffer must have room for and writes over next.
class RisingDecimal {
  public:
    // Whether value is in the kept block, for PutHeld. A value below the block wraps around
    // to far above it, a negative one too.
    bool Holds(int64_t value) const { return static_cast<uint64_t>(value) - FBlock < 10000; }
    // A value that Holds, without a call: a caller's own way for the common case.
    char* PutHeld(char* out, int64_t value) const {
        std::memcpy(out, FFirstDigits, sizeof FFirstDigits);
        char* const end = out + FLength;
        decimal_text::putFour(end - 4,
                              static_cast<uint32_t>(static_cast<uint64_t>(value) - FBlock));
        return end;
    }
    char* Put(char* out, int64_t value) {
        if (Holds(value)) [[likely]]
            return PutHeld(out, value);
        return PutOutsideBlock(out, value);
    }

  private:
    // Values of 5 to 16 digits start a block; all the values of one have the same length.
    [[gnu::noinline]] char* PutOutsideBlock(char* out, int64_t value) {
        if (value < 10000 || value >= 10000000000000000) return PutDecimal(out, value);
        FBlock = static_cast<uint64_t>(value) / 10000 * 10000;
        char first[maxDecimalLength + sizeof FFirstDigits] = {};
        FLength = static_cast<std::size_t>(PutDecimal(first, value / 10000) - first) + 4;
        std::memcpy(FFirstDigits, first, sizeof FFirstDigits);
        return PutHeld(out, value);
    }

    // The block of values FBlock to FBlock + 9999, each FLength digits: FFirstDigits and four
    // more.
    uint64_t FBlock = 10000;
    std::size_t FLength = 5;
    char FFirstDigits[16] = {'1'};
};
