/*
 * Makes text printable on one line and writes the program's messages to standard error.
 * PrintUsageError goes through PrintMessage, which like Quoted relies on EscapeControlBytes.
 */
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

std::string Quoted(std::string_view text) {
    // Appended, not "\"" + ...: GCC 12 warns falsely (-Wrestrict) on a literal before a
    // temporary string.
    std::string quoted(1, '"');
    quoted += EscapeControlBytes(text);
    quoted += '"';
    return quoted;
}

void PrintMessage(std::string_view message) {
    // Names that went through Quoted are not changed again, since their escapes hold only
    // printable characters.
    const std::string line = "bytereplace-cli: " + EscapeControlBytes(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void PrintUsageError(std::string_view message) {
    PrintMessage(message);
    std::fputs("Run 'bytereplace-cli --help' for the usage.\n", stderr);
}
