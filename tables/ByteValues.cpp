/*
 * Translates between raw bytes and their typed form, either backslash escapes or hexadecimal.
 * Decoding is strict: the first fault raises BadValue and no partial result gets out.
 * EncodeEscapes is the inverse of DecodeEscapes, so an escape added to one needs its counterpart
 * in the other.
 */
#include "ByteValues.h"

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string DecodeEscapes(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes.push_back(text[i]);
            continue;
        }
        // Faults are reported at the backslash, not at the character after it: in ab\q the
        // position is 3.
        const std::size_t start = i;
        if (++i == text.size()) throw BadValue("nothing after \\", start + 1);
        switch (text[i]) {
        case '\\':
            bytes.push_back('\\');
            break;
        case 'n':
            bytes.push_back('\n');
            break;
        case 'r':
            bytes.push_back('\r');
            break;
        case 't':
            bytes.push_back('\t');
            break;
        // Just this one digit is taken, with no octal reading: \012 gives a zero byte followed by
        // the characters 1 and 2.
        case '0':
            bytes.push_back('\0');
            break;
        case 'x': {
            // Each digit's index is tested before it is read, so a value ending in \x or \x4
            // raises the error below. For \x4E the byte is 4 * 16 + 14 = 78.
            const int high = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
            if (high < 0 || low < 0) throw BadValue("\\x needs two hex digits", start + 1);
            bytes.push_back(static_cast<char>(high * 16 + low));
            // Moves to the second digit; the loop's own step then passes it.
            i += 2;
            break;
        }
        default:
            throw BadValue("unknown escape \\" + std::string(1, text[i]), start + 1);
        }
    }
    return bytes;
}

static bool hexSeparator(char c) {
    return c == ' ' || c == ':';
}

std::string DecodeHex(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() / 2);
    std::size_t digits = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (hexSeparator(text[i])) {
            ++i;
            continue;
        }
        const int high = hexDigit(text[i]);
        if (high < 0) throw BadValue("not a hex digit", i + 1);
        // A lone last digit leaves the count odd: "47 4" ends with 3 digits and is refused after
        // the loop, with position 0.
        if (i + 1 == text.size()) {
            ++digits;
            break;
        }
        const int low = hexDigit(text[i + 1]);
        // In "4 7" the fault is the separator, reported at position 2.
        if (low < 0)
            throw BadValue(
                hexSeparator(text[i + 1]) ? "a separator inside a byte" : "not a hex digit", i + 2);
        bytes.push_back(static_cast<char>(high * 16 + low));
        digits += 2;
        i += 2;
    }
    if (digits % 2 != 0)
        throw BadValue("an odd number of hex digits (" + std::to_string(digits) + ")", 0);
    return bytes;
}

std::string DecodeValue(std::string_view text, bool hex) {
    return hex ? DecodeHex(text) : DecodeEscapes(text);
}

std::string EncodeEscapes(std::string_view bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test for
        // control bytes below, so UTF-8 text would come out as escapes.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\':
            text += "\\\\";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\t':
            text += "\\t";
            break;
        case '\0':
            text += "\\0";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                text += "\\x";
                text += digits[byte >> 4];
                text += digits[byte & 15];
            } else {
                text += c;
            }
        }
    }
    return text;
}
