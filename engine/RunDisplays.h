// What the replacement engine sees of the world while it runs: a progress display, a log
// display and the application (its message pump and the completion window, which a
// RunControl names). The window
// provides Qt implementations; tests and the command-line driver provide their own or none.
// Every method runs on the caller's one thread, inside the engine call.
#pragma once

#include "LogEvent.h"

#include <cstddef>
#include <cstdint>
#include <functional>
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

// A replacement as a block hands it over: LogEvent::Replacement's three values.
struct LogReplacement {
    int64_t position;     // the occurrence's offset in the input
    int64_t outputOffset; // where its replacement starts in the output
    int32_t pattern;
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
    // How many replacements the engine may hold before it hands them over in one
    // AddReplacements. 1, the default: each as it occurs, followed by Update, so that a
    // dispatch (whose handlers may show the log or add lines to it) finds every line before
    // it. Above 1, for a display whose Update needs no line by itself: a block goes over when
    // it is full and before any other line, a pause of the input, the input's measure or the
    // end of the run, each block followed by one Update; and before each dispatch of a host
    // that hands over what a run holds before its handlers run (ApplicationHost), so that
    // there too every line is in the log first. The dispatches of other hosts do not wait for
    // it. Asked once, after Clear.
    virtual std::size_t ReplacementBlock() const { return 1; }
    // Append the replacements' lines, in order: Add of each, unless the display has a
    // faster way.
    virtual void AddReplacements(const LogReplacement* replacements, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            Add(LogEvent::Replacement(replacements[i].position, replacements[i].pattern,
                                      replacements[i].outputOffset));
    }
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

    // What a run holds back from its displays (the replacements of the log's next block)
    // goes to them through handOver, which the run sets for its length; returns the one set
    // before, which the run puts back. A host whose handlers may look at the displays or add
    // lines to them calls HandOverHeld before it runs them.
    std::function<void()> SetHandOver(std::function<void()> handOver);

  protected:
    void HandOverHeld() {
        if (handOver) handOver();
    }

  private:
    std::function<void()> handOver;
};

// The window program's application object, or null (no dispatch, no window). The engine reads
// it only in ReplacePatterns and ReplacePatternsInPlace, the flag-steered calls; a
// RunControl (ReplaceEngine.h) names its application itself.
ApplicationHost* Application();
void SetApplication(ApplicationHost* application);
