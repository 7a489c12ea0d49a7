/*
 * Turns the bytes of a name into text for two log formats. The tsv form escapes byte by byte. The
 * JSON form first tests the whole name for UTF-8 and then takes one of two shapes, a quoted string
 * or an object around base64, so bytes that a JSON string cannot carry still survive.
 */
#include "LogNames.h"

#include <cstdint>

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

std::string jsonString(std::string_view text) {
    std::string quoted(1, '"');
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted.push_back('\\');
            quoted.push_back(c);
        } else if (byte < 0x20) {
            quoted += "\\u00";
            quoted.push_back(hexDigits[byte >> 4]);
            quoted.push_back(hexDigits[byte & 15]);
        } else {
            quoted.push_back(c);
        }
    }
    quoted.push_back('"');
    return quoted;
}

std::string base64(std::string_view bytes) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Each started group of three bytes gives four characters: 4 bytes reserve (4 + 2) / 3 * 4 =
    // 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The casts keep bytes from 0x80 up from being sign-extended over the rest of the group.
        // "Man" is 0x4d616e, cut into 19, 22, 5 and 46: "TWFu".
        const uint32_t group = static_cast<unsigned char>(bytes[i]) << 16 |
                               static_cast<unsigned char>(bytes[i + 1]) << 8 |
                               static_cast<unsigned char>(bytes[i + 2]);
        for (const int shift : {18, 12, 6, 0})
            text.push_back(alphabet[(group >> shift) & 63]);
    }
    // One or two bytes are left; the bits they lack are zero and '=' fills the four characters.
    // "M" alone gives 0x4d0000, so 19 and 16: "TQ==".
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const uint32_t group = static_cast<unsigned char>(bytes[i]) << 16 |
                               (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0);
        text.push_back(alphabet[group >> 18]);
        text.push_back(alphabet[(group >> 12) & 63]);
        text.push_back(two ? alphabet[(group >> 6) & 63] : '=');
        text.push_back('=');
    }
    return text;
}

} // namespace

std::string TsvField(std::string_view text) {
    std::string field;
    field.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Doubling the backslash keeps a name that holds a backslash and a 't' apart from one that
        // holds a tab.
        if (c == '\\')
            field += "\\\\";
        else if (c == '\t')
            field += "\\t";
        else if (c == '\n')
            field += "\\n";
        else if (c == '\r')
            field += "\\r";
        else if (byte < 0x20 || byte == 0x7f) {
            field += "\\x";
            field.push_back(hexDigits[byte >> 4]);
            field.push_back(hexDigits[byte & 15]);
        } else
            field.push_back(c);
    }
    return field;
}

bool IsUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        // The allowed range of the second byte narrows for E0 (no overlong), ED (no
        // surrogate), F0 (no overlong) and F4 (nothing past U+10FFFF).
        unsigned char low = 0x80, high = 0xbf;
        // Leads 0xc0 and 0xc1 could only begin overlong forms, so they are refused like a stray
        // continuation byte.
        if (lead >= 0xc2 && lead <= 0xdf)
            length = 2;
        else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            if (lead == 0xe0) low = 0xa0;
            if (lead == 0xed) high = 0x9f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            if (lead == 0xf0) low = 0x90;
            if (lead == 0xf4) high = 0x8f;
        } else
            return false;
        // The length is tested first, so a sequence cut short by the end of the text is refused
        // before its second byte is read.
        if (size - i < length || bytes[i + 1] < low || bytes[i + 1] > high) return false;
        for (std::size_t k = 2; k < length; ++k)
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xbf) return false;
        i += length;
    }
    return true;
}

std::string JsonName(std::string_view text) {
    if (IsUtf8(text)) return jsonString(text);
    // The base64 alphabet holds no quote, backslash or control byte, so the text needs no escaping
    // here.
    return R"({"bytes":")" + base64(text) + "\"}";
}
