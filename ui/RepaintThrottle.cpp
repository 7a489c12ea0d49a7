#include "RepaintThrottle.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {
// Every live throttle; one thread, a handful of entries.
std::vector<RepaintThrottle*>& liveThrottles() {
    static std::vector<RepaintThrottle*> throttles;
    return throttles;
}
} // namespace

RepaintThrottle::RepaintThrottle(std::function<void()> paint, QObject* parent)
    : QObject(parent), paint(std::move(paint)) {
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &RepaintThrottle::PaintNow);
    liveThrottles().push_back(this);
}

RepaintThrottle::~RepaintThrottle() {
    auto& throttles = liveThrottles();
    throttles.erase(std::remove(throttles.begin(), throttles.end(), this), throttles.end());
}

void RepaintThrottle::Flush() {
    if (timer.isActive()) PaintNow();
}

void RepaintThrottle::FlushAll() {
    for (RepaintThrottle* throttle : liveThrottles())
        throttle->Flush();
}

void RepaintThrottle::ScheduleAfterLastPaint() {
    const qint64 elapsed = sinceLastPaint.isValid() ? sinceLastPaint.elapsed() : frameMilliseconds;
    timer.start(static_cast<int>(std::max<qint64>(0, frameMilliseconds - elapsed)));
}

void RepaintThrottle::PaintNow() {
    timer.stop();
    sinceLastPaint.start();
    paint();
}
