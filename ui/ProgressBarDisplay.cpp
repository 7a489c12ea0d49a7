#include "ProgressBarDisplay.h"

#include <QProgressBar>

#include <algorithm>

ProgressBarDisplay::ProgressBarDisplay(QProgressBar* bar)
    : bar(bar), minimum(bar->minimum()), maximum(bar->maximum()), position(bar->value()),
      throttle([this] { Paint(); }) {}

// As on the bar itself, a minimum above the maximum drags the maximum along and the reverse.
void ProgressBarDisplay::SetMin(int32_t value) {
    minimum = value;
    maximum = std::max(maximum, value);
    throttle.Schedule();
}

void ProgressBarDisplay::SetMax(int32_t value) {
    maximum = value;
    minimum = std::min(minimum, value);
    throttle.Schedule();
}

void ProgressBarDisplay::SetPosition(int32_t value) {
    position = value;
    throttle.Schedule();
}

void ProgressBarDisplay::Paint() {
    // An empty range would turn a QProgressBar into an animated busy indicator; a run over a
    // small input shows an empty bar instead. The bar ignores values outside its range, so
    // the position is clamped as the original control clamps it.
    const int shownMaximum = maximum > minimum ? maximum : minimum + 1;
    // The bar would repaint at once on each change; with updates off it only asks for a
    // paint, which Qt does together with the log's in one flush to the screen.
    bar->setUpdatesEnabled(false);
    bar->setRange(minimum, shownMaximum);
    bar->setValue(std::clamp(position, minimum, maximum));
    bar->setUpdatesEnabled(true);
}
