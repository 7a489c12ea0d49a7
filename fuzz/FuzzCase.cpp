/*
 * Decodes a fuzzer input into a FuzzCase in one pass from front to back. Everything is drawn from
 * a single Reader, so the order of the calls is the input format: moving, adding or dropping a
 * read shifts the meaning of all the bytes after it. Patterns come first because the filler byte,
 * and with it the content, depends on them.
 */
#include "FuzzCase.h"

#include <algorithm>

namespace {

// The literal model re-reads a whole window per occurrence; this keeps every run quick.
constexpr std::size_t contentLimit = 300'000;

// FAt never passes FSize, so Left cannot wrap; past the end, Byte gives 0 and Bytes gives a
// shorter or empty string.
class Reader {
  public:
    Reader(const uint8_t* data, std::size_t size) : FData(data), FSize(size) {}
    uint8_t Byte() { return FAt < FSize ? FData[FAt++] : 0; }
    int U16() {
        // Read in its own statement, as the operands of | have no fixed order: 0x34 then 0x12 must
        // give 0x1234.
        const int low = Byte();
        return low | (Byte() << 8);
    }
    std::string Bytes(std::size_t count) {
        count = std::min(count, FSize - FAt);
        std::string bytes(reinterpret_cast<const char*>(FData + FAt), count);
        FAt += count;
        return bytes;
    }
    std::size_t Left() const { return FSize - FAt; }

  private:
    const uint8_t* FData;
    std::size_t FSize;
    std::size_t FAt = 0;
};

// Never 0: code 12 gives 3, 200 gives 6, 249 gives 55 and 250 gives 100.
std::size_t patternLength(uint8_t code) {
    if (code < 200) return 1 + code % 5;
    if (code < 250) return 6 + (code - 200);
    static const std::size_t long_[] = {100, 1000, 32767, 32768, 40000, 256};
    return long_[code - 250];
}

// Code 255: every byte value once, in an order drawn from the seed, so that the patterns
// together can use the whole byte range.
std::string everyByteValue(const std::string& seed) {
    std::string out(256, '\0');
    const unsigned start = seed.empty() ? 0 : static_cast<uint8_t>(seed[0]);
    // The step is forced odd, so it shares no factor with 256 and no value repeats: a second seed
    // byte of 4 gives step 5.
    const unsigned step = seed.size() < 2 ? 1 : (static_cast<uint8_t>(seed[1]) | 1u);
    for (unsigned i = 0; i < 256; ++i)
        out[i] = static_cast<char>((start + i * step) & 0xFF);
    return out;
}

// "ab" at length 5 gives "ababa"; an empty seed would leave NUL bytes, so the caller fills it
// first.
std::string cycled(const std::string& seed, std::size_t length) {
    std::string out(length, '\0');
    if (!seed.empty())
        for (std::size_t i = 0; i < length; ++i)
            out[i] = seed[i % seed.size()];
    return out;
}

// A byte that starts no pattern; there is always one, as there are at most six patterns.
char fillerFor(const std::vector<std::string>& patterns) {
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        if (std::none_of(patterns.begin(), patterns.end(),
                         [c](const std::string& p) { return !p.empty() && p[0] == c; }))
            return c;
    }
    return '\0';
}

} // namespace

FuzzCase DecodeFuzzCase(const uint8_t* data, std::size_t size) {
    Reader in(data, size);
    FuzzCase c;
    const uint8_t header = in.Byte();
    const bool oddTrue = header & 2;
    c.trueByte = oddTrue ? 0x80 : 1;
    c.traceByte = (header & 1) ? c.trueByte : 0;
    const bool smallAlphabet = header & 16;
    c.modes = {(header & 32) != 0, (header & 64) != 0};

    const int n = in.Byte() % 7;
    for (int i = 0; i < n; ++i) {
        const uint8_t code = in.Byte();
        const std::size_t length = patternLength(code);
        std::string seed = in.Bytes(std::min<std::size_t>(length, 8));
        if (code == 255) {
            c.patterns.push_back(everyByteValue(seed));
            // Leaves before the alphabet mapping, which would reduce start and step to a few
            // values.
            continue;
        }
        if (seed.empty()) seed.push_back('a'); // not = "a": GCC 12 warns wrongly there (-Wrestrict)
        // The modes' runs meet letters in both cases.
        const char* const letters = c.modes.ignoreCase || c.modes.wholeWords ? "aBc" : "abc";
        if (smallAlphabet)
            for (char& ch : seed)
                ch = letters[static_cast<uint8_t>(ch) % 3];
        c.patterns.push_back(cycled(seed, length));
    }
    int replacements = n;
    // Three patterns get two or four replacements; with none and bit 3 clear, the count stays at
    // 0.
    if (header & 4) replacements += (header & 8) ? 1 : -1;
    for (int i = 0; i < std::max(0, replacements); ++i)
        c.replacements.push_back(in.Bytes(in.Byte() % 9));

    c.abortAt = in.Byte();
    c.traceAt[0] = in.Byte();
    c.traceAt[1] = in.Byte();

    const char filler = fillerFor(c.patterns);
    const int segments = in.Byte() % 4;
    for (int s = 0; s < segments; ++s) {
        const std::size_t fill = static_cast<std::size_t>(in.U16()) * 2;
        const std::size_t raw = static_cast<std::size_t>(in.U16());
        // The content never exceeds contentLimit, so the subtraction cannot wrap. Raw bytes cut
        // off by the limit stay unread and are decoded next.
        c.content.append(std::min(fill, contentLimit - c.content.size()), filler);
        c.content += in.Bytes(std::min(raw, contentLimit - c.content.size()));
    }
    c.content += in.Bytes(std::min(in.Left(), contentLimit - c.content.size()));
    return c;
}
