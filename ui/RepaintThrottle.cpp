/*
 * Keeps each control's repaints at least one timer period apart, with two flags and a single-shot
 * timer. Constructor and destructor keep a static list of live throttles, which lets FlushAll
 * reach them all.
 */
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
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &RepaintThrottle::CoolDownEnded);
    liveThrottles().push_back(this);
}

RepaintThrottle::~RepaintThrottle() {
    auto& throttles = liveThrottles();
    throttles.erase(std::remove(throttles.begin(), throttles.end(), this), throttles.end());
}

void RepaintThrottle::Flush() {
    if (stale) PaintNow();
}

void RepaintThrottle::FlushAll() {
    for (RepaintThrottle* throttle : liveThrottles())
        throttle->Flush();
}

void RepaintThrottle::StartCoolDown() {
    coolingDown = true;
    timer.start(frameMilliseconds);
}

void RepaintThrottle::CoolDownEnded() {
    coolingDown = false;
    if (stale) PaintNow();
}

void RepaintThrottle::PaintNow() {
    // Both flags change before paint runs, so a request made from inside paint finds the cool-down
    // on and only marks the control stale. Clearing stale after paint would lose that request.
    stale = false;
    StartCoolDown();
    paint();
}
