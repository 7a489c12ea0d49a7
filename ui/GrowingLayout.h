// A window whose controls stand at fixed, designed places and that may be enlarged: at the
// designed outer size (frame included) or below it every control keeps its designed
// geometry; what the window gains beyond it is handed to the controls that grow.
#pragma once

#include <QSize>

#include <vector>

class QWidget;

struct GrowingControl {
    QWidget* control;
    // Shares of the extra width the control moves right by and grows by, whether it takes
    // the extra height, and whether it moves down by it.
    double moveRight = 0;
    double growRight = 0;
    bool growDown = false;
    bool moveDown = false;
};

void GrowWithWindow(QWidget* window, QSize designedOuter, std::vector<GrowingControl> controls);
