// A strict reader of one JSON text, for the tests of the json log: anything a lenient reader
// would let through (a raw control byte or a byte that is not UTF-8 in a string, an unknown
// escape, a lone surrogate, a leading zero, a trailing comma, a repeated key, anything after
// the value) is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct JsonValue {
    enum class Type { Null, Boolean, Number, String, Array, Object };
    Type type = Type::Null;
    // A string's bytes in UTF-8 with its escapes decoded; a number's text; "true" or "false".
    std::string text;
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;

    // The member of an object named key, or null.
    const JsonValue* Find(std::string_view key) const;
};

// The value of text, or nothing with the reason (and where) in error.
std::optional<JsonValue> ParseStrictJson(std::string_view text, std::string& error);

// Standard base64, padded; nothing when text is not.
std::optional<std::string> DecodeBase64(std::string_view text);
