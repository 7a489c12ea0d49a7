// Decimal numbers written straight into memory, for the log's lines and records: a line per
// replacement on dense text makes the formatting of offsets the log's main cost, so it is
// inline and takes two digits per step, or a rising series' last four digits from a table.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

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

// Every value below 10^4 as its four digits, leading zeros included, in memory order: a
// rising series reads it in order.
struct FourDigits {
    uint32_t of[10000];
};
inline constexpr FourDigits fours = [] {
    FourDigits table{};
    for (uint32_t v = 0; v < 10000; ++v)
        table.of[v] = ('0' + v / 1000) | ('0' + v / 100 % 10) << 8 | ('0' + v / 10 % 10) << 16 |
                      ('0' + v % 10) << 24;
    return table;
}();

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

// The digits of a block of 10^4 values that all have the same length, after a lead text:
// head holds the lead and the first digits, so a value of the block is one store of it and
// one of its last four digits (with up to four bytes after them, a separator or a line's
// end), its end known without waiting on its digits. A plain value, for a loop to keep in
// registers. The stores reach up to HeadBytes past the text's start and 4 past its digits,
// whichever is further.
template <std::size_t HeadBytes> struct BlockDigits {
    static_assert(HeadBytes % 16 == 0);
    static_assert(std::endian::native == std::endian::little, "the digits are stored as words");

    // Whether value is in the block. A value below it wraps around to far above it, a negative
    // one too.
    bool Holds(int64_t value) const { return static_cast<uint64_t>(value) - block < 10000; }
    // A value that Holds.
    char* Put(char* out, int64_t value) const {
        std::memcpy(out, head, HeadBytes);
        char* const end = out + length;
        const uint32_t four = lastFour(value);
        std::memcpy(end - 4, &four, sizeof four);
        return end;
    }
    // The same, followed by trailer's bytes (at most 4), in the store of the last digits.
    template <std::size_t N> char* Put(char* out, int64_t value, const char (&trailer)[N]) const {
        static_assert(N >= 1 && N - 1 <= 4);
        std::memcpy(out, head, HeadBytes);
        char* const end = out + length;
        uint64_t trailing = 0;
        for (std::size_t i = 0; i + 1 < N; ++i)
            trailing |= uint64_t{static_cast<unsigned char>(trailer[i])} << (8 * i);
        const uint64_t eight = lastFour(value) | trailing << 32;
        std::memcpy(end - 4, &eight, sizeof eight);
        return end + (N - 1);
    }

    // The last four digits of a value of the block, in memory order.
    uint32_t lastFour(int64_t value) const {
        return decimal_text::fours.of[static_cast<uint64_t>(value) - block];
    }

    // The values block to block + 9999, each length bytes with the lead: head and four digits.
    uint64_t block = 10000;
    std::size_t length = 5;
    char head[HeadBytes] = {'1'};
};

// PutDecimal for a series of values that mostly rises in small steps, as a dense run's
// offsets do, each after the same lead text (none, "at ", a json key): the digits of the
// block of 10^4 values the last one fell in are kept (BlockDigits), so a value in the same
// block costs two stores. Any value gives its own text (one in another block starts a new
// block); the stores reach as far as BlockDigits's, which the caller's buffer must have room
// for and writes over next.
template <std::size_t HeadBytes = 16> class RisingDecimal {
  public:
    // The longest lead: the first twelve digits of a block (of 16 digits) fit beside it.
    static constexpr std::size_t maxLead = HeadBytes - 12;

    RisingDecimal() = default;
    explicit RisingDecimal(std::string_view lead) : FLeadLength(lead.size()) {
        if (lead.size() > maxLead) throw std::length_error("lead of a rising decimal");
        std::memcpy(FLead, lead.data(), lead.size());
        std::memcpy(FDigits.head, lead.data(), lead.size());
        FDigits.head[FLeadLength] = '1';
        FDigits.length = FLeadLength + 5;
    }

    // The kept block, for a caller's own way through the values it holds.
    const BlockDigits<HeadBytes>& Digits() const { return FDigits; }
    bool Holds(int64_t value) const { return FDigits.Holds(value); }
    char* PutHeld(char* out, int64_t value) const { return FDigits.Put(out, value); }
    char* Put(char* out, int64_t value) {
        if (Holds(value)) [[likely]]
            return FDigits.Put(out, value);
        return PutOutsideBlock(out, value);
    }
    template <std::size_t N> char* Put(char* out, int64_t value, const char (&trailer)[N]) {
        if (Holds(value)) [[likely]]
            return FDigits.Put(out, value, trailer);
        char* const end = PutOutsideBlock(out, value);
        std::memcpy(end, trailer, N - 1);
        return end + (N - 1);
    }

  private:
    // Values of 5 to 16 digits start a block; all the values of one have the same length.
    [[gnu::noinline]] char* PutOutsideBlock(char* out, int64_t value) {
        if (value < 10000 || value >= 10000000000000000) {
            std::memcpy(out, FLead, FLeadLength);
            return PutDecimal(out + FLeadLength, value);
        }
        FDigits.block = static_cast<uint64_t>(value) / 10000 * 10000;
        char head[HeadBytes + maxDecimalLength] = {};
        std::memcpy(head, FLead, FLeadLength);
        FDigits.length =
            static_cast<std::size_t>(PutDecimal(head + FLeadLength, value / 10000) - head) + 4;
        std::memcpy(FDigits.head, head, HeadBytes);
        return FDigits.Put(out, value);
    }

    BlockDigits<HeadBytes> FDigits;
    std::size_t FLeadLength = 0;
    char FLead[maxLead] = {};
};
