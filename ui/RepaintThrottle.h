// Merges the repaints of one control to at most one per display frame. A synchronous
// repaint of a Qt control costs a fraction of a millisecond, far more than a pass of the
// engine, so asking for one per pass would let painting dominate a run. Requests that come
// within a frame of the last paint are merged into one paint scheduled for the frame's end;
// the screen shows the same states at the display's rate.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class RepaintThrottle : public QObject {
  public:
    static constexpr int frameMilliseconds = 16;

    // paint brings the control up to date and repaints it synchronously.
    RepaintThrottle(std::function<void()> paint, QObject* parent = nullptr);
    ~RepaintThrottle() override;

    // The caller wants the screen up to date now: paint at once when the last paint is a
    // frame old, otherwise make sure a paint is scheduled for the end of that frame.
    void Request() {
        if (sinceLastPaint.isValid() && sinceLastPaint.elapsed() < frameMilliseconds) {
            if (!timer.isActive()) ScheduleAfterLastPaint();
            return;
        }
        PaintNow();
    }

    // The state changed without a request to show it: paint at the next frame boundary,
    // never at once.
    void Schedule() {
        if (!timer.isActive()) ScheduleAfterLastPaint();
    }

    // Paint now if a paint is still scheduled.
    void Flush();

    // Flush every throttle of the program: the last state of every control gets painted.
    static void FlushAll();

  private:
    void ScheduleAfterLastPaint();
    void PaintNow();

    std::function<void()> paint;
    QTimer timer;
    QElapsedTimer sinceLastPaint;
};
