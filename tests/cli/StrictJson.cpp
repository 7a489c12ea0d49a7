/*
 * Parses one JSON text by recursive descent and, separately, decodes base64. ParseStrictJson puts
 * a Reader over the caller's text and runs Document, which calls Value; Value recurses for the
 * contents of arrays and objects and leaves strings and numbers to String and Number. These
 * methods share one cursor, which only moves forward, and they give up by throwing through Fail.
 * ParseStrictJson catches that and reads the cursor to say where parsing stopped. DecodeBase64
 * uses none of this and reports bad input by an empty optional alone.
 */
#include "StrictJson.h"

#include <cstdint>
#include <stdexcept>

namespace {

// Holds a view, not a copy, so the parsed text must outlive the reader. The cursor is not rewound,
// so one reader serves one parse.
class Reader {
  public:
    explicit Reader(std::string_view text) : text(text) {}

    // Trailing whitespace is skipped before the end check: "1 \n" passes, while "1 2" fails with
    // the cursor on the 2.
    JsonValue Document() {
        JsonValue value = Value(0);
        Space();
        if (at != text.size()) Fail("text after the value");
        return value;
    }

    // Offset of the next unread byte, public so that the error message can use it after a throw.
    // It stays at or below text.size(), which the substr calls and the unsigned text.size() - at
    // subtractions rely on.
    std::size_t at = 0;

  private:
    [[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

    void Space() {
        while (at < text.size() &&
               (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
            ++at;
    }

    char Peek() {
        if (at >= text.size()) Fail("unexpected end");
        return text[at];
    }

    // Near the end substr returns a shorter piece, so a cut word compares unequal instead of being
    // read past the end. The cursor moves only on a match, so an error points at the word's start.
    void Expect(std::string_view word) {
        if (text.substr(at, word.size()) != word) Fail("expected " + std::string(word));
        at += word.size();
    }

    JsonValue Value(int depth) {
        // Bounds the recursion, and with it the stack. Document starts at 0, so 65 nested arrays
        // are accepted and a value inside the innermost is refused.
        if (depth > 64) Fail("too deep");
        Space();
        JsonValue value;
        const char c = Peek();
        if (c == '{') {
            value.type = JsonValue::Type::Object;
            ++at;
            Space();
            // The empty object is settled before the loop, so inside it a '}' after a comma meets
            // the demand for a key and fails.
            if (Peek() == '}') {
                ++at;
                return value;
            }
            for (;;) {
                Space();
                if (Peek() != '"') Fail("expected a key");
                std::string key = String();
                if (value.Find(key)) Fail("repeated key " + key);
                Space();
                Expect(":");
                value.members.emplace_back(std::move(key), Value(depth + 1));
                Space();
                if (Peek() == ',') {
                    ++at;
                    continue;
                }
                Expect("}");
                return value;
            }
        }
        if (c == '[') {
            value.type = JsonValue::Type::Array;
            ++at;
            Space();
            if (Peek() == ']') {
                ++at;
                return value;
            }
            for (;;) {
                // After a trailing comma, as in [1,], Value meets the ']' and falls through to
                // Number, which refuses it.
                value.items.push_back(Value(depth + 1));
                Space();
                if (Peek() == ',') {
                    ++at;
                    continue;
                }
                Expect("]");
                return value;
            }
        }
        if (c == '"') {
            value.type = JsonValue::Type::String;
            value.text = String();
            return value;
        }
        if (c == 't' || c == 'f') {
            value.type = JsonValue::Type::Boolean;
            value.text = c == 't' ? "true" : "false";
            Expect(value.text);
            return value;
        }
        if (c == 'n') {
            // The type is already Null by default.
            Expect("null");
            return value;
        }
        // Every other byte lands here, stray ones included; Number rejects what does not start a
        // number.
        value.type = JsonValue::Type::Number;
        value.text = Number();
        return value;
    }

    bool Digit() { return at < text.size() && text[at] >= '0' && text[at] <= '9'; }

    // Checks the grammar and keeps the spelling without converting, so 1.50e+3 stays as written
    // and no size of number can overflow.
    std::string Number() {
        const std::size_t start = at;
        if (at < text.size() && text[at] == '-') ++at;
        if (!Digit()) Fail("expected a value");
        // A leading zero must be the whole integer part: 0.5 and -0 pass, 01 does not.
        if (text[at] == '0') {
            ++at;
            if (Digit()) Fail("leading zero");
        } else
            while (Digit())
                ++at;
        if (at < text.size() && text[at] == '.') {
            ++at;
            if (!Digit()) Fail("expected a digit after '.'");
            while (Digit())
                ++at;
        }
        if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
            ++at;
            if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
            if (!Digit()) Fail("expected an exponent");
            while (Digit())
                ++at;
        }
        return std::string(text.substr(start, at - start));
    }

    uint32_t Hex4() {
        if (text.size() - at < 4) Fail("short \\u escape");
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text[at++];
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= c - '0';
            else if (c >= 'a' && c <= 'f')
                value |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                value |= c - 'A' + 10;
            else
                Fail("bad \\u escape");
        }
        return value;
    }

    // The caller passes no surrogates and nothing above 0x10ffff. For example 0xe9 takes two
    // bytes: 0xc0 | 3 gives 0xc3, and 0x80 | 0x29 gives 0xa9.
    static void PutUtf8(std::string& out, uint32_t code) {
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xc0 | code >> 6));
            out.push_back(static_cast<char>(0x80 | (code & 63)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xe0 | code >> 12));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 63)));
            out.push_back(static_cast<char>(0x80 | (code & 63)));
        } else {
            out.push_back(static_cast<char>(0xf0 | code >> 18));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 63)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 63)));
            out.push_back(static_cast<char>(0x80 | (code & 63)));
        }
    }

    // One UTF-8 sequence copied as it is; anything else is refused.
    void RawCharacter(std::string& out) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t length = 1;
        // least is the smallest code that needs this length; a lower result is an overlong form,
        // as with c0 80, which decodes to 0.
        uint32_t code = lead, least = 0;
        if (lead >= 0x80) {
            if (lead >= 0xc0 && lead < 0xe0)
                length = 2, code = lead & 0x1f, least = 0x80;
            else if (lead >= 0xe0 && lead < 0xf0)
                length = 3, code = lead & 0x0f, least = 0x800;
            else if (lead >= 0xf0 && lead < 0xf8)
                length = 4, code = lead & 0x07, least = 0x10000;
            else
                Fail("a byte that is not UTF-8");
            if (text.size() - at < length) Fail("cut UTF-8 sequence");
            for (std::size_t k = 1; k < length; ++k) {
                const auto next = static_cast<unsigned char>(text[at + k]);
                if ((next & 0xc0) != 0x80) Fail("bad UTF-8 continuation");
                code = code << 6 | (next & 63);
            }
            // The bytes ed a0 80 decode to 0xd800 and are refused here as a surrogate. The cursor
            // has not moved yet, so the error names the lead byte.
            if (code < least || code > 0x10ffff || (code >= 0xd800 && code < 0xe000))
                Fail("overlong, surrogate or too large UTF-8");
        }
        out.append(text.substr(at, length));
        at += length;
    }

    // Expects the cursor on the opening quote, which callers have checked, and leaves it just past
    // the closing one.
    std::string String() {
        ++at;
        std::string out;
        for (;;) {
            const char c = Peek();
            const auto byte = static_cast<unsigned char>(c);
            if (c == '"') {
                ++at;
                return out;
            }
            // Must come before RawCharacter, which would copy a control byte like any other ASCII.
            if (byte < 0x20) Fail("raw control byte in a string");
            if (c != '\\') {
                RawCharacter(out);
                continue;
            }
            ++at;
            const char escape = Peek();
            ++at;
            switch (escape) {
            case '"':
                out.push_back('"');
                break;
            case '\\':
                out.push_back('\\');
                break;
            case '/':
                out.push_back('/');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                uint32_t code = Hex4();
                if (code >= 0xdc00 && code < 0xe000) Fail("lone low surrogate");
                if (code >= 0xd800 && code < 0xdc00) {
                    Expect("\\u");
                    const uint32_t low = Hex4();
                    if (low < 0xdc00 || low >= 0xe000) Fail("lone high surrogate");
                    // Each half carries ten bits: d83d and de00 give 0x10000 + 0xf400 + 0x200 =
                    // 0x1f600.
                    code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                }
                PutUtf8(out, code);
                break;
            }
            default:
                Fail("unknown escape");
            }
        }
    }

    std::string_view text;
};

} // namespace

// The pointer leads into members, so it is good only while this value lives and its members are
// unchanged. Values that are not objects have no members and give null.
const JsonValue* JsonValue::Find(std::string_view key) const {
    for (const auto& [name, value] : members)
        if (name == key) return &value;
    return nullptr;
}

std::optional<JsonValue> ParseStrictJson(std::string_view text, std::string& error) {
    // Declared outside the try so that the handler can still read the cursor. On success error is
    // left untouched.
    Reader reader(text);
    try {
        return reader.Document();
    } catch (const std::runtime_error& failure) {
        error = std::string(failure.what()) + " at byte " + std::to_string(reader.at);
        return std::nullopt;
    }
}

std::optional<std::string> DecodeBase64(std::string_view text) {
    static const std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Empty text passes and decodes to an empty string, which differs from nothing.
    if (text.size() % 4 != 0) return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        uint32_t group = 0;
        int padding = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            std::size_t digit = 0;
            // '=' counts as padding only in the last two places of the last group; elsewhere the
            // alphabet lookup refuses it.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                ++padding;
            } else {
                if (padding > 0) return std::nullopt;
                digit = alphabet.find(c);
                if (digit == std::string_view::npos) return std::nullopt;
            }
            // Padding shifts in zero bits, keeping the bytes aligned: "TWE=" gives 0x4d6100, of
            // which the first two bytes, "Ma", are kept.
            group = group << 6 | static_cast<uint32_t>(digit);
        }
        bytes.push_back(static_cast<char>(group >> 16));
        if (padding < 2) bytes.push_back(static_cast<char>(group >> 8 & 0xff));
        if (padding < 1) bytes.push_back(static_cast<char>(group & 0xff));
    }
    return bytes;
}
