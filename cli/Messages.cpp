#include "Messages.h"

#include <cstdio>

std::string EscapeControlBytes(std::string_view text) {
    static const char digits[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        // Unsigned, so that bytes from 0x80 up, negative where char is signed, pass the test below
        // and UTF-8 names stay readable.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            escaped.push_back(c);
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\r') {
            escaped += "\\r";
        } else if (c == '\t') {
            escaped += "\\t";
        } else {
            escaped += "\\x";
            // High half first: byte 0x1b is written as \x1b.
            escaped.push_back(digits[byte >> 4]);
            escaped.push_back(digits[byte & 15]);
        }
    }
    return escaped;
}

namespace {

// The length of the valid UTF-8 sequence at the start of text (1 to 4), or 0 when it starts
// with a byte that begins none: a stray continuation byte, an overlong form, a surrogate, a
// code point past U+10FFFF, a sequence cut short.
std::size_t utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

} // namespace

std::string EscapeForMessage(std::string_view text) {
    static const char digits[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8SequenceLength(text.substr(at));
        if (length > 1) {
            escaped.append(text.substr(at, length));
        } else if (length == 1) {
            escaped += EscapeControlBytes(text.substr(at, 1));
        } else {
            const auto byte = static_cast<unsigned char>(text[at]);
            escaped += "\\x";
            escaped.push_back(digits[byte >> 4]);
            escaped.push_back(digits[byte & 15]);
        }
        at += length > 0 ? length : 1;
    }
    return escaped;
}

std::string Quoted(std::string_view text) {
    // Appended, not "\"" + ...: GCC 12 warns falsely (-Wrestrict) on a literal before a
    // temporary string.
    std::string quoted(1, '"');
    quoted += EscapeForMessage(text);
    quoted += '"';
    return quoted;
}

void PrintMessage(std::string_view message) {
    const std::string line = "bytereplace-cli: " + EscapeForMessage(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void PrintUsageError(std::string_view message) {
    PrintMessage(message);
    std::fputs("Run 'bytereplace-cli --help' for the usage.\n", stderr);
}
