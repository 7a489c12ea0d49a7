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

// Writes the digits of magnitude backwards, their last one just before end.
inline void putDigits(char* end, uint64_t magnitude) {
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
    putDigits(end, magnitude);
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

namespace decimal_text {

// The eight decimal digits of value (below 10^8, leading zeros included) as the characters
// of a little-endian word, the first one in its lowest byte: both halves of four digits, then
// their pairs, then the digits of every pair, each split in one multiplication for all
// lanes, without a table or a division.
inline uint64_t eightDigits(uint32_t value) {
    const uint32_t high = value / 10000;
    const uint64_t fours = high | static_cast<uint64_t>(value - 10000 * high) << 32;
    // Below 10^4, v * 10486 >> 20 is v / 100; below 179, v * 103 >> 10 is v / 10.
    const uint64_t hundreds = (fours * 10486 >> 20) & 0x0000007F0000007Full;
    const uint64_t twos = hundreds | (fours - 100 * hundreds) << 16;
    const uint64_t tens = (twos * 103 >> 10) & 0x000F000F000F000Full;
    return (tens | (twos - 10 * tens) << 8) | 0x3030303030303030ull;
}

// The last `count` (1 to 8) of value's eight digits at out, in one store of eight bytes.
inline void putLastDigits(char* out, uint32_t value, unsigned count) {
    const uint64_t digits = eightDigits(value) >> (8 * (8 - count));
    std::memcpy(out, &digits, 8);
}

} // namespace decimal_text

// The digits of magnitude at out, given their count (DecimalLength of the value): returns
// their end. It stores whole words: up to 7 bytes past the end are overwritten, which the
// caller's buffer must have room for and writes over next.
inline char* PutDigitsOfLength(char* out, uint64_t magnitude, std::size_t length) {
    using namespace decimal_text;
    if constexpr (std::endian::native != std::endian::little) {
        putDigits(out + length, magnitude);
    } else if (length <= 8) {
        putLastDigits(out, static_cast<uint32_t>(magnitude), static_cast<unsigned>(length));
    } else {
        // From the left: each word's store lands over the bytes the one before wrote past.
        const uint64_t high = magnitude / 100000000;
        const auto low = static_cast<uint32_t>(magnitude - high * 100000000);
        if (length <= 16) {
            putLastDigits(out, static_cast<uint32_t>(high), static_cast<unsigned>(length - 8));
        } else {
            const uint64_t top = high / 100000000;
            putLastDigits(out, static_cast<uint32_t>(top), static_cast<unsigned>(length - 16));
            putLastDigits(out + length - 16, static_cast<uint32_t>(high - top * 100000000), 8);
        }
        putLastDigits(out + length - 8, low, 8);
    }
    return out + length;
}

// PutDecimal for a series of values that mostly rises, as a run's offsets do: the length of
// the last value's text is kept with the range of values that share it, so the next one's
// end is known from a comparison that is predicted, not computed from its digits (a log's
// line starts where the last one ended: it would wait on them). Any value gives its own
// text; one outside the range measures it anew. Writes as PutDigitsOfLength does, up to 7
// bytes past the end.
class RisingDecimal {
  public:
    // Inline up to 16 digits (offsets below 10^16), for the log's line per replacement.
    [[gnu::always_inline]] char* Put(char* out, int64_t value) {
        if (static_cast<uint64_t>(value) - FLeast > FSpan) [[unlikely]]
            return PutMeasured(out, value);
        const auto magnitude = static_cast<uint64_t>(value);
        if (FLength <= 8) {
            decimal_text::putLastDigits(out, static_cast<uint32_t>(magnitude),
                                        static_cast<unsigned>(FLength));
        } else {
            const uint64_t high = magnitude / 100000000;
            decimal_text::putLastDigits(out, static_cast<uint32_t>(high),
                                        static_cast<unsigned>(FLength - 8));
            decimal_text::putLastDigits(out + FLength - 8,
                                        static_cast<uint32_t>(magnitude - high * 100000000), 8);
        }
        return out + FLength;
    }

  private:
    [[gnu::noinline]] char* PutMeasured(char* out, int64_t value) {
        if (value < 0) {
            *out++ = '-';
            return PutDigitsOfLength(out, 0 - static_cast<uint64_t>(value),
                                     DecimalLength(value) - 1);
        }
        const std::size_t length = DecimalLength(value);
        // Longer values are measured each time: Put's own way stops at 16 digits.
        if (length <= 16) {
            FLength = length;
            FLeast = length == 1 ? 0 : decimal_text::powers[length - 1];
            FSpan = decimal_text::powers[length] - 1 - FLeast;
        }
        return PutDigitsOfLength(out, static_cast<uint64_t>(value), length);
    }

    // The values of FLength digits (at most 16): FLeast to FLeast + FSpan. A negative value
    // is outside, as an unsigned number above any span's end.
    uint64_t FLeast = 0;
    uint64_t FSpan = 0;
    std::size_t FLength = 1;
};
