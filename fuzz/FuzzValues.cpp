// Fuzz target of the value decoders (escapes and hexadecimal) against a literal reading of
// their rules in ByteValues.h: the same bytes, or a refusal, for every text, and a position
// inside the text; and every byte string through EncodeEscapes and back unchanged.
#include "ByteValues.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void mismatch(const char* what, std::string_view text) {
    std::fprintf(stderr, "MISMATCH: %s, text of %zu bytes\n", what, text.size());
    std::abort();
}

std::optional<int> hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

// \\ \n \r \t \0 and \xHH (exactly two hex digits); every other byte stands for itself.
std::optional<std::string> modelEscapes(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        if (i + 1 == text.size()) return std::nullopt;
        const char e = text[++i];
        if (e == 'x') {
            if (i + 2 >= text.size()) return std::nullopt;
            const auto high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
            if (!high || !low) return std::nullopt;
            bytes += static_cast<char>(*high * 16 + *low);
            i += 2;
        } else if (e == '\\' || e == 'n' || e == 'r' || e == 't' || e == '0') {
            bytes += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e == '0' ? '\0' : '\\';
        } else {
            return std::nullopt;
        }
    }
    return bytes;
}

// Two hex digits a byte, either case; spaces and colons between bytes, never inside one.
std::optional<std::string> modelHex(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ' || text[i] == ':') continue;
        if (i + 1 == text.size()) return std::nullopt;
        const auto high = hexValue(text[i]), low = hexValue(text[i + 1]);
        if (!high || !low) return std::nullopt;
        bytes += static_cast<char>(*high * 16 + *low);
        ++i;
    }
    return bytes;
}

template <class Decode>
void compare(const char* name, Decode decode, const std::optional<std::string>& model,
             std::string_view text) {
    try {
        const std::string bytes = decode(text);
        if (!model) mismatch(name, text);
        if (bytes != *model) mismatch(name, text);
    } catch (const BadValue& bad) {
        if (model) mismatch(name, text);
        if (bad.Position() > text.size()) mismatch("a refusal's position past the text", text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto escapes = modelEscapes(text);
    const auto hex = modelHex(text);
    compare("DecodeEscapes", DecodeEscapes, escapes, text);
    compare("DecodeHex", DecodeHex, hex, text);
    compare(
        "DecodeValue without --hex", [](std::string_view t) { return DecodeValue(t, false); },
        escapes, text);
    compare(
        "DecodeValue with --hex", [](std::string_view t) { return DecodeValue(t, true); }, hex,
        text);
    const std::string encoded = EncodeEscapes(text);
    for (const char c : encoded)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            mismatch("EncodeEscapes left a control byte", text);
    if (DecodeEscapes(encoded) != text) mismatch("EncodeEscapes, then DecodeEscapes", text);
    return 0;
}
