// What a run reports to its log, as events rather than text: a dense input gets a
// replacement per occurrence, and a log that keeps or writes each one as its numbers stays a
// few bytes a line. The line's text is made from the event only where a line is shown,
// copied, saved or written out as text, and always here, by LogText.
#pragma once

#include "DecimalText.h"
#include "DesignedTexts.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct LogEvent {
    enum class Kind : uint8_t {
        Replacement,    // "at OFFSET: pattern PATTERN replaced"
        BeforeRead,     // "POSITION  SIZE  0 before read" (tracing)
        AfterPass,      // "POSITION  SIZE  COMPARISON" (tracing), the comparison of the two
        Aborted,        // "POSITION  SIZE  0 aborted"
        SummaryStart,   // " "
        SummaryHeading, // "Found occurences:"
        SummaryCount,   // "COUNT pattern PATTERN"
        TraceSwitched,  // " ", the line the Trace button adds
    };

    Kind kind = Kind::SummaryStart;
    int32_t pattern = 0;      // Replacement, SummaryCount
    int64_t position = 0;     // Replacement: the occurrence's offset in the input; trace and
                              // aborted lines: the input position
    int64_t inputSize = 0;    // trace and aborted lines
    int64_t count = 0;        // SummaryCount
    int64_t outputOffset = 0; // Replacement: where its replacement starts in the output;
                              // Aborted: the output's length at the stop

    static LogEvent Replacement(int64_t offset, int32_t pattern, int64_t outputOffset = 0) {
        return {Kind::Replacement, pattern, offset, 0, 0, outputOffset};
    }
    static LogEvent BeforeRead(int64_t position, int64_t inputSize) {
        return {Kind::BeforeRead, 0, position, inputSize, 0, 0};
    }
    static LogEvent AfterPass(int64_t position, int64_t inputSize) {
        return {Kind::AfterPass, 0, position, inputSize, 0, 0};
    }
    static LogEvent Aborted(int64_t position, int64_t inputSize, int64_t outputOffset = 0) {
        return {Kind::Aborted, 0, position, inputSize, 0, outputOffset};
    }
    static LogEvent SummaryStart() { return {Kind::SummaryStart, 0, 0, 0, 0, 0}; }
    static LogEvent SummaryHeading() { return {Kind::SummaryHeading, 0, 0, 0, 0, 0}; }
    static LogEvent SummaryCount(int32_t pattern, int64_t count) {
        return {Kind::SummaryCount, pattern, 0, 0, count, 0};
    }
    static LogEvent TraceSwitched() { return {Kind::TraceSwitched, 0, 0, 0, 0, 0}; }

    bool operator==(const LogEvent&) const = default;
};

// The longest line an event gives: a trace line of two 20-character numbers.
constexpr std::size_t maxLogTextLength = 57;

// Writes the event's line at out, without a line break, and returns its end: at most
// maxLogTextLength bytes. The one formatter of every event's text.
char* WriteLogText(const LogEvent& event, char* out);
// Appends the event's line to text, without a line break.
void AppendLogText(const LogEvent& event, std::string& text);
std::string LogText(const LogEvent& event);
// A replacement line's length without its two numbers.
constexpr std::size_t replacementTextLength = DesignedTexts::logAt.size() +
                                              DesignedTexts::logPattern.size() +
                                              DesignedTexts::logReplaced.size();

// The length of LogText(event), without making it. Inline for a replacement: the window's
// store counts it for every line a dense run adds.
std::size_t OtherLogTextLength(const LogEvent& event);
inline std::size_t LogTextLength(const LogEvent& event) {
    if (event.kind == LogEvent::Kind::Replacement) [[likely]]
        return replacementTextLength + DecimalLength(event.position) + DecimalLength(event.pattern);
    return OtherLogTextLength(event);
}
