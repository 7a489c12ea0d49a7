#include "LogMemoDisplay.h"

#include "LogLines.h"
#include "LogMemo.h"

LogMemoDisplay::LogMemoDisplay(LogMemo* memo)
    : memo(memo), throttle([memo] { memo->ShowNewLines(); }) {}

void LogMemoDisplay::Clear() {
    memo->Clear();
    throttle.Schedule();
}

void LogMemoDisplay::Add(const std::string& line) {
    // Straight to the store: a dense run adds a line per occurrence.
    memo->Lines()->Append(line);
    // Lines added without a repaint request (trace lines, the Trace button's own) still
    // reach the screen, at the next frame.
    throttle.Schedule();
}
