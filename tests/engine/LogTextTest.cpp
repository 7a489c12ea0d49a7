// The log's one formatter: every kind of event gives exactly the line the window shows and
// the command line writes, numbers as the engine counts them (64-bit offsets and counts,
// negative ones with their sign), and its length is known without making it.
#include "DecimalText.h"
#include "LogEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// One table row; the name only labels a failure through SCOPED_TRACE, while the text is compared
// byte for byte, including the double spaces in trace lines.
struct TextCase {
    const char* name;
    LogEvent event;
    std::string text;
};

// The ends of the 64-bit range check both digit count and sign; least has no positive counterpart
// in int64_t, so a formatter cannot simply negate it.
constexpr int64_t most = std::numeric_limits<int64_t>::max();
constexpr int64_t least = std::numeric_limits<int64_t>::min();
constexpr int32_t mostPattern = std::numeric_limits<int32_t>::max();

// In the AfterPass rows the third number is the order of the first two, not their difference: 13
// against 20 gives -1 rather than -7, equal values give 0, and 21 against 20 gives 1. SummaryCount
// takes the pattern first but prints the count first, so (0, 3) reads "3 pattern 0".
const TextCase cases[] = {
    {"before-read trace line", LogEvent::BeforeRead(0, 20), "0  20  0 before read"},
    {"aborted line", LogEvent::Aborted(13, 40), "13  40  0 aborted"},
    {"aborted past 32 bits", LogEvent::Aborted(32761, 5'000'000'000),
     "32761  5000000000  0 aborted"},
    {"replacement line", LogEvent::Replacement(12, 1), "at 12: pattern 1 replaced"},
    {"replacement at 0", LogEvent::Replacement(0, 0), "at 0: pattern 0 replaced"},
    {"replacement past 32 bits", LogEvent::Replacement(4'294'967'296, 255),
     "at 4294967296: pattern 255 replaced"},
    {"replacement, largest numbers", LogEvent::Replacement(most, mostPattern),
     "at 9223372036854775807: pattern 2147483647 replaced"},
    {"per-pass trace line", LogEvent::AfterPass(13, 20), "13  20  -1"},
    {"per-pass trace line, equal", LogEvent::AfterPass(20, 20), "20  20  0"},
    {"per-pass trace line, beyond", LogEvent::AfterPass(21, 20), "21  20  1"},
    {"per-pass trace line, negative", LogEvent::AfterPass(least, -1),
     "-9223372036854775808  -1  -1"},
    {"summary, first line", LogEvent::SummaryStart(), " "},
    {"summary, second line", LogEvent::SummaryHeading(), "Found occurences:"},
    {"summary count", LogEvent::SummaryCount(0, 3), "3 pattern 0"},
    {"summary count past 2^31", LogEvent::SummaryCount(1, 2'147'483'648), "2147483648 pattern 1"},
    {"the Trace button's line", LogEvent::TraceSwitched(), " "},
};

TEST(LogText, EveryKindOfLine) {
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LogText(c.event), c.text);
        EXPECT_EQ(LogTextLength(c.event), c.text.size());
        // Appending leaves what stood before.
        std::string text = "x";
        AppendLogText(c.event, text);
        EXPECT_EQ(text, "x" + c.text);
    }
}

TEST(LogText, LengthAtEveryPowerOfTen) {
    // The bound keeps the multiplication from overflowing: the last value tried is 10^17, and the
    // step after it gives 10^18, which still fits.
    for (int64_t value = 1; value <= most / 10; value *= 10)
        for (const int64_t near : {value - 1, value, -value, -(value - 1)}) {
            // Digit counts change right here: for 100 the positions are 99, 100, -100 and -99,
            // which take 2, 3, 4 and 3 characters. The pattern stays at 7, so only the position's
            // width varies.
            const LogEvent event = LogEvent::Replacement(near, 7);
            EXPECT_EQ(LogTextLength(event), LogText(event).size()) << near;
        }
}

// The decimal writer under every line and record: the text of std::to_chars, at every
// change of length, at the ends of the range and at random magnitudes of every width.
TEST(LogText, DecimalsAreThoseOfToChars) {
    std::vector<int64_t> values = {0, most, least, least + 1};
    for (int64_t power = 1; power <= most / 10; power *= 10)
        for (const int64_t near : {power - 1, power, power + 1, 10 * power - 1})
            values.insert(values.end(), {near, -near});
    std::mt19937_64 random(7);
    for (int i = 0; i < 100000; ++i)
        values.push_back(static_cast<int64_t>(random()) >> (random() % 64));
    for (const int64_t value : values) {
        char expected[24];
        const char* const expectedEnd = std::to_chars(expected, expected + 24, value).ptr;
        char written[maxDecimalLength];
        const char* const end = PutDecimal(written, value);
        ASSERT_EQ(std::string_view(written, static_cast<std::size_t>(end - written)),
                  std::string_view(expected, static_cast<std::size_t>(expectedEnd - expected)));
        ASSERT_EQ(DecimalLength(value), static_cast<std::size_t>(end - written)) << value;
    }
}

// The writer of the log's offsets keeps the last length: a series that rises through every
// change of length, falls back, jumps and turns negative gives the text of std::to_chars
// each time, and no store reaches more than 11 bytes past the text.
// Values that climb across every change of length and through 2^31, 2^32 and 2^63, go back
// down, take every sign, and mostly rise in steps of up to 4 KiB with jumps between.
std::vector<int64_t> risingValues() {
    std::vector<int64_t> values;
    for (int64_t power = 10; power <= most / 10; power *= 10)
        for (int64_t near = power - 3; near <= power + 3; ++near)
            values.push_back(near);
    for (const int64_t anchor : {int64_t{1} << 31, int64_t{1} << 32, most - 3})
        for (int64_t near = anchor - 3; near <= anchor + 3 && near <= most - 3; ++near)
            values.push_back(near);
    values.insert(values.end(), {most - 2, most - 1, most});
    // Back down, across lengths the other way, and every sign.
    values.insert(values.end(), {99, 100, 9, 0, -1, 0, least, least + 1, -99999999, 100000000,
                                 9999999999999999, 10000000000000000, 9999999999999999, 7});
    std::mt19937_64 random(11);
    int64_t rising = 0;
    for (int i = 0; i < 100000; ++i) {
        rising += static_cast<int64_t>(random() % 4096);
        values.push_back(i % 8 == 0 ? static_cast<int64_t>(random()) >> (random() % 64) : rising);
    }
    return values;
}

// Each value's text is its lead, std::to_chars's digits and the trailer; the stores reach no
// further than HeadBytes past the start or 4 past the digits.
template <std::size_t HeadBytes, std::size_t N>
void expectRisingTexts(std::string_view lead, const char (&trailer)[N]) {
    SCOPED_TRACE(std::string(lead) + "|" + trailer);
    RisingDecimal<HeadBytes> decimal(lead);
    for (const int64_t value : risingValues()) {
        char digits[24];
        const char* const digitsEnd = std::to_chars(digits, digits + 24, value).ptr;
        const auto digitCount = static_cast<std::size_t>(digitsEnd - digits);
        const std::string expected =
            std::string(lead) + std::string(digits, digitCount) + std::string(trailer);
        char written[HeadBytes + 40];
        std::memset(written, '#', sizeof written);
        const char* const end =
            N > 1 ? decimal.Put(written, value, trailer) : decimal.Put(written, value);
        const auto length = static_cast<std::size_t>(end - written);
        ASSERT_EQ(std::string_view(written, length), expected);
        const std::size_t reach = std::max(HeadBytes, length - (N - 1) + 4);
        for (std::size_t i = std::max(reach, length); i < sizeof written; ++i)
            ASSERT_EQ(written[i], '#') << value << " wrote at " << i;
    }
}

TEST(LogText, RisingDecimalsAreThoseOfToChars) {
    expectRisingTexts<16>("", "");
    expectRisingTexts<16>("at ", "");
    expectRisingTexts<16>("", "\t");
    expectRisingTexts<16>("abcd", "wxyz");
    expectRisingTexts<32>(R"(,"output_offset":)", "}\n");
    expectRisingTexts<32>("", "\n");
}

TEST(LogText, NoLineIsLongerThanItsBound) {
    for (const LogEvent& event :
         {LogEvent::BeforeRead(least, least), LogEvent::Aborted(least, least),
          LogEvent::AfterPass(least, least), LogEvent::Replacement(least, INT32_MIN),
          LogEvent::SummaryCount(INT32_MIN, least)})
        EXPECT_LE(LogTextLength(event), maxLogTextLength) << LogText(event);
    EXPECT_EQ(LogTextLength(LogEvent::BeforeRead(least, least)), maxLogTextLength);
}

} // namespace
