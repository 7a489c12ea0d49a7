/*
 * Turns a log event into its line of text, and works out that line's length without making it. The
 * formatter writes into a caller's buffer, each piece starting at the end pointer the previous one
 * returned; the string forms run it on a stack buffer and append the result. The length function
 * repeats the same case split with sizes in place of bytes, so a change to a line's layout has to
 * be made in both.
 */
#include "LogEvent.h"

#include "DecimalText.h"
#include "DesignedTexts.h"

#include <cstring>
#include <string_view>

namespace {

// Adds no terminating zero and does not check for room: the caller's buffer must hold the whole
// line.
char* put(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

int64_t compareValue(int64_t a, int64_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

using namespace DesignedTexts;

// Pass-start lines are written when the window count is back to 0.
constexpr std::string_view passCount = "  0";

} // namespace

char* WriteLogText(const LogEvent& event, char* out) {
    switch (event.kind) {
    case LogEvent::Kind::Replacement:
        out = put(out, logAt);
        out = PutDecimal(out, event.position);
        out = put(out, logPattern);
        out = PutDecimal(out, event.pattern);
        return put(out, logReplaced);
    case LogEvent::Kind::BeforeRead:
    case LogEvent::Kind::Aborted:
    case LogEvent::Kind::AfterPass:
        out = PutDecimal(out, event.position);
        out = put(out, "  ");
        out = PutDecimal(out, event.inputSize);
        if (event.kind == LogEvent::Kind::AfterPass) {
            out = put(out, "  ");
            return PutDecimal(out, compareValue(event.position, event.inputSize));
        }
        out = put(out, passCount);
        return put(out, event.kind == LogEvent::Kind::Aborted ? logAborted : logBeforeRead);
    case LogEvent::Kind::SummaryStart:
    case LogEvent::Kind::TraceSwitched:
        return put(out, logBlank);
    case LogEvent::Kind::SummaryHeading:
        return put(out, logHeading);
    case LogEvent::Kind::SummaryCount:
        out = PutDecimal(out, event.count);
        out = put(out, logCountPattern);
        return PutDecimal(out, event.pattern);
    }
    return out;
}

void AppendLogText(const LogEvent& event, std::string& text) {
    // The longest line just fits: 20 + 2 + 20 for the numbers and their gap, 3 for passCount, 12
    // for logBeforeRead, 57 in all.
    char line[maxLogTextLength];
    text.append(line, WriteLogText(event, line));
}

std::string LogText(const LogEvent& event) {
    std::string text;
    AppendLogText(event, text);
    return text;
}

std::size_t OtherLogTextLength(const LogEvent& event) {
    switch (event.kind) {
    case LogEvent::Kind::Replacement:
        return replacementTextLength + DecimalLength(event.position) + DecimalLength(event.pattern);
    case LogEvent::Kind::BeforeRead:
        // The 2 is the gap between the numbers; passCount brings its own leading spaces.
        return passCount.size() + logBeforeRead.size() + 2 + DecimalLength(event.position) +
               DecimalLength(event.inputSize);
    case LogEvent::Kind::Aborted:
        return passCount.size() + logAborted.size() + 2 + DecimalLength(event.position) +
               DecimalLength(event.inputSize);
    case LogEvent::Kind::AfterPass:
        // The 4 is two gaps of two spaces. Position 5 of size 10 gives "5  10  -1": 4 + 1 + 2 + 2
        // = 9, the minus sign counted.
        return 4 + DecimalLength(event.position) + DecimalLength(event.inputSize) +
               DecimalLength(compareValue(event.position, event.inputSize));
    case LogEvent::Kind::SummaryStart:
    case LogEvent::Kind::TraceSwitched:
        return logBlank.size();
    case LogEvent::Kind::SummaryHeading:
        return logHeading.size();
    case LogEvent::Kind::SummaryCount:
        return logCountPattern.size() + DecimalLength(event.count) + DecimalLength(event.pattern);
    }
    return 0;
}
