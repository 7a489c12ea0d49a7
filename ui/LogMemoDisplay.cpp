#include "LogMemoDisplay.h"

#include "LogLines.h"
#include "LogMemo.h"

LogMemoDisplay::LogMemoDisplay(LogMemo* memo)
    : memo(memo), throttle([memo] { memo->ShowNewLines(); }) {}

void LogMemoDisplay::Clear(int64_t inputSize) {
    memo->Clear();
    memo->Lines()->ExpectInput(inputSize);
    throttle.Schedule();
}

void LogMemoDisplay::Add(const LogEvent& event) {
    // Straight to the store: a dense run adds a line per occurrence.
    memo->Lines()->Append(event);
    // Lines added without a repaint request (trace lines, the Trace button's own) still
    // reach the screen, at the next frame.
    throttle.Schedule();
}

void LogMemoDisplay::AddReplacements(const LogReplacement* replacements, std::size_t count) {
    memo->Lines()->AppendReplacements(replacements, count);
    throttle.Schedule();
}
