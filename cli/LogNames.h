// How the tsv and json logs write a name (the file that a group of records belongs to), so
// that two names never give the same text and every name reads back to its bytes.
#pragma once

#include <string>
#include <string_view>

// A tsv field: a backslash as \\, tab, line feed and carriage return as \t, \n, \r, other
// control bytes (below 0x20, and 0x7F) as \xHH, every other byte as it is.
std::string TsvField(std::string_view text);

// Whether text is UTF-8 as JSON may carry it: no overlong forms, no surrogates, nothing past
// U+10FFFF.
bool IsUtf8(std::string_view text);

// A JSON value for the name: a string when it is UTF-8 (quotes, backslashes and control
// bytes escaped), otherwise {"bytes":"BASE64"} with its bytes in standard base64, padded.
std::string JsonName(std::string_view text);
