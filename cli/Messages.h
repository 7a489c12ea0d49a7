// What bytereplace-cli writes on standard error: one line a message, each starting with the
// program's name. File names and values come from the user and may hold line breaks or
// control bytes; shown raw they could forge a line or move the cursor, so every control byte
// is written as an escape (\n, \r, \t, \xHH), and so is every byte that is not part of valid
// UTF-8 (a terminal would show it as garbage, or take it for the start of a sequence).
#pragma once

#include <string>
#include <string_view>

// The text with every control byte (below 0x20, and 0x7F) written as an escape.
std::string EscapeControlBytes(std::string_view text);

// The text with control bytes escaped, and each byte that is not part of a valid UTF-8
// sequence written as \xHH.
std::string EscapeForMessage(std::string_view text);

// A name or a value as messages show it: between double quotes, escaped for a message.
std::string Quoted(std::string_view text);

// "bytereplace-cli: MESSAGE" and a line end, escaped for a message.
void PrintMessage(std::string_view message);

// The message, then the pointer to --help.
void PrintUsageError(std::string_view message);
