// Gives a top-level window an outer size, frame and title bar included. Qt sizes the client
// area, and the frame is known only once the window manager has framed the shown window, so
// the client area is corrected then, once.
#pragma once

#include <QSize>

class QWidget;

void KeepOuterSize(QWidget* window, QSize outer);
