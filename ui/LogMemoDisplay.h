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
    void Update() override { throttle.Request(); }

    // Paint the last state now if a paint is still pending.
    void Flush() { throttle.Flush(); }

  private:
    LogMemo* memo;
    RepaintThrottle throttle;
};
