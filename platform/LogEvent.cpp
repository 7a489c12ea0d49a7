/*
 * Turns log events into their lines of text and works out the length of such a line without
 * building it. LogText runs AppendLogText on an empty string, while LogTextLength adds the digits
 * of the numbers to a fixed count for the words around them. The two switches mirror each other
 * case by case, so a change to a line's wording must also change its constant in LogTextLength.
 */
#include "LogEvent.h"

#include <charconv>
#include <string_view>

namespace {

// Decimal, no grouping or padding, a leading '-' when negative.
void appendNumber(std::string& text, int64_t value) {
    // The longest value, INT64_MIN, takes 20 characters, so to_chars cannot run out of room and
    // its error code is not checked.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end);
}

std::size_t numberLength(int64_t value) {
    // The magnitude as unsigned: -INT64_MIN does not fit the signed type.
    uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // One digit, plus one character for the minus sign: -120 starts at 2 and two divisions make it
    // 4.
    std::size_t length = value < 0 ? 2 : 1;
    while (magnitude >= 10) {
        magnitude /= 10;
        ++length;
    }
    return length;
}

int64_t compareValue(int64_t a, int64_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

constexpr std::string_view heading = "Found occurences:";
// Pass-start lines are written when the window count is back to 0.
constexpr std::string_view passCount = "  0";

} // namespace

void AppendLogText(const LogEvent& event, std::string& text) {
    switch (event.kind) {
    case LogEvent::Kind::Replacement:
        text += "at ";
        appendNumber(text, event.position);
        text += ": pattern ";
        appendNumber(text, event.pattern);
        text += " replaced";
        return;
    case LogEvent::Kind::BeforeRead:
    case LogEvent::Kind::Aborted:
    case LogEvent::Kind::AfterPass:
        appendNumber(text, event.position);
        text += "  ";
        appendNumber(text, event.inputSize);
        if (event.kind == LogEvent::Kind::AfterPass) {
            text += "  ";
            // Gives -1 while the position is short of the size, 0 when they are equal and 1 beyond
            // it.
            appendNumber(text, compareValue(event.position, event.inputSize));
        } else {
            text += passCount;
            text += event.kind == LogEvent::Kind::Aborted ? " aborted" : " before read";
        }
        return;
    case LogEvent::Kind::SummaryStart:
    case LogEvent::Kind::TraceSwitched:
        text += ' ';
        return;
    case LogEvent::Kind::SummaryHeading:
        text += heading;
        return;
    case LogEvent::Kind::SummaryCount:
        appendNumber(text, event.count);
        text += " pattern ";
        appendNumber(text, event.pattern);
        return;
    }
}

std::string LogText(const LogEvent& event) {
    std::string text;
    AppendLogText(event, text);
    return text;
}

std::size_t LogTextLength(const LogEvent& event) {
    switch (event.kind) {
    case LogEvent::Kind::Replacement:
        // 3 characters in "at ", 10 in ": pattern " and 9 in " replaced".
        return 22 + numberLength(event.position) + numberLength(event.pattern);
    case LogEvent::Kind::BeforeRead:
        // Two spaces, the three characters of passCount and 12 in " before read".
        return 17 + numberLength(event.position) + numberLength(event.inputSize);
    case LogEvent::Kind::Aborted:
        return 13 + numberLength(event.position) + numberLength(event.inputSize);
    case LogEvent::Kind::AfterPass:
        return 4 + numberLength(event.position) + numberLength(event.inputSize) +
               numberLength(compareValue(event.position, event.inputSize));
    case LogEvent::Kind::SummaryStart:
    case LogEvent::Kind::TraceSwitched:
        return 1;
    case LogEvent::Kind::SummaryHeading:
        return heading.size();
    case LogEvent::Kind::SummaryCount:
        return 9 + numberLength(event.count) + numberLength(event.pattern);
    }
    // Reached only by a value outside the enumeration, for which AppendLogText adds nothing
    // either.
    return 0;
}
