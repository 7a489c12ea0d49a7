// What the replacement engine sees of the world while it runs: a progress display, a log
// display and the application (its message pump and the completion window, which a
// RunControl names). The window
// provides Qt implementations; tests and the command-line driver provide their own or none.
// Every method runs on the caller's one thread, inside the engine call.
#pragma once

#include "LogEvent.h"

#include <cstdint>
#include <memory>
#include <string>

class ProgressDisplay {
  public:
    virtual ~ProgressDisplay() = default;
    virtual void SetMin(int32_t value) = 0;
    virtual void SetMax(int32_t value) = 0;
    virtual void SetPosition(int32_t value) = 0;
    // Bring the screen up to date with the state set so far.
    virtual void Update() = 0;
};

// The log is told what happens, as events (LogEvent.h); a display makes their texts only if
// and when it needs them.
class LogDisplay {
  public:
    virtual ~LogDisplay() = default;
    // A run on an input of inputSize bytes starts: empty the log.
    virtual void Clear(int64_t inputSize) = 0;
    // Append the event's line.
    virtual void Add(const LogEvent& event) = 0;
    // The input's size, told before the summary of a run that went to its end: for a stream,
    // or a file read past the size it reported, the bytes read (known only then).
    virtual void InputMeasured(int64_t) {}
    // The output's length, told with InputMeasured.
    virtual void OutputMeasured(int64_t) {}
    // A stream pauses (nothing more to read yet): the lines added so far may go out now.
    virtual void InputPaused() {}
    // Bring the screen up to date with the lines added so far.
    virtual void Update() = 0;
};

// The "Please wait ..." window shown while the output is flushed; destroying it closes it.
class CompletionWindow {
  public:
    virtual ~CompletionWindow() = default;
};

class ApplicationHost {
  public:
    virtual ~ApplicationHost() = default;
    // Dispatch every pending message, running click handlers nested in the caller.
    virtual void ProcessMessages() = 0;
    // Create and show the completion window (not modal); painting waits for ProcessMessages.
    virtual std::unique_ptr<CompletionWindow> ShowCompletionWindow() = 0;
};

// The window program's application object, or null (no dispatch, no window). The engine reads
// it only in ReplacePatterns and ReplacePatternsInPlace, the flag-steered calls; a
// RunControl (ReplaceEngine.h) names its application itself.
ApplicationHost* Application();
void SetApplication(ApplicationHost* application);
