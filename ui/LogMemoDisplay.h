// The engine's log display on the log memo: lines are stored at once and shown at most once
// per display frame.
#pragma once

#include "RepaintThrottle.h"
#include "RunDisplays.h"

class LogMemo;

class LogMemoDisplay : public LogDisplay {
  public:
    explicit LogMemoDisplay(LogMemo* memo);

    void Clear(int64_t inputSize) override;
    void Add(const LogEvent& event) override;
    // The engine's replacements in blocks: a call and a repaint request for many lines. The
    // host hands a held block over before each dispatch (QtApplicationHost), so a click, a
    // paint or a copy finds every line as if each had come on its own.
    std::size_t ReplacementBlock() const override { return replacementBlock; }
    void AddReplacements(const LogReplacement* replacements, std::size_t count) override;
    void Update() override { throttle.Request(); }

    // Paint the last state now if a paint is still pending.
    void Flush() { throttle.Flush(); }

  private:
    static constexpr std::size_t replacementBlock = 256;

    LogMemo* memo;
    RepaintThrottle throttle;
};
