// Merges the repaints of one control to at most one per display frame. Bringing a Qt
// control up to date and painting it costs a fraction of a millisecond, far more than a pass
// of the engine, so doing it once per pass would let painting dominate a run.
//
// Each paint starts a frame-long cool-down; requests that come during it only mark the
// control as stale, and the end of the cool-down paints the stale control (starting the next
// cool-down). A request after a quiet frame paints at once. The screen shows the same states
// at the display's rate, and a request costs a flag test: no clock is read per request, since
// the engine makes one or two requests per pass.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class RepaintThrottle : public QObject {
  public:
    static constexpr int frameMilliseconds = 16;

    // paint brings the control up to date and asks Qt to repaint it, which Qt does at its
    // next event processing, for every control asked in one flush to the screen.
    RepaintThrottle(std::function<void()> paint, QObject* parent = nullptr);
    ~RepaintThrottle() override;

    // The caller wants the screen up to date now: paint at once unless a paint happened
    // within the last frame, in which case the end of that frame paints.
    void Request() {
        if (coolingDown) {
            stale = true;
            return;
        }
        PaintNow();
    }

    // The state changed without a request to show it: paint within a frame, never at once.
    void Schedule() {
        stale = true;
        if (!coolingDown) StartCoolDown();
    }

    // Paint now if the control is stale.
    void Flush();

    // Flush every throttle of the program: the last state of every control gets painted.
    static void FlushAll();

  private:
    void StartCoolDown();
    void CoolDownEnded();
    void PaintNow();

    std::function<void()> paint;
    QTimer timer;
    bool coolingDown = false;
    bool stale = false;
};
