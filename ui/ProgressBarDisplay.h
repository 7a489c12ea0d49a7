// The engine's progress display on a QProgressBar. The range and position are kept here and
// handed to the bar only when it is painted, since the bar repaints itself on every visible
// change of its value.
#pragma once

#include "RepaintThrottle.h"
#include "RunDisplays.h"

#include <cstdint>

class QProgressBar;

class ProgressBarDisplay : public ProgressDisplay {
  public:
    explicit ProgressBarDisplay(QProgressBar* bar);

    void SetMin(int32_t value) override;
    void SetMax(int32_t value) override;
    void SetPosition(int32_t value) override;
    void Update() override { throttle.Request(); }

    // Paint the last state now if a paint is still pending.
    void Flush() { throttle.Flush(); }

  private:
    void Paint();

    QProgressBar* bar;
    int32_t minimum;
    int32_t maximum;
    int32_t position;
    RepaintThrottle throttle;
};
