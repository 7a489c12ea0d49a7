// Where a top-level window opens: at its wanted place (the frame's top-left corner) with its
// wanted outer size, frame and title bar included, where that fits the available area of the
// screen it opens on; otherwise moved into that area, and shrunk where it is larger. The
// frame is known only once the window manager has framed the shown window, so the window is
// placed again then, once.
#pragma once

#include <QRect>

class QWidget;

// Called again (a restored place and size), the latest wanted frame holds.
void PlaceOnScreen(QWidget* window, QRect wantedFrame);

// wanted moved into area, and shrunk to it where it is larger.
QRect FitInside(QRect wanted, QRect area);
