// The window program's life after its arguments are read: the one window, restored from what
// it kept last, opened with the file given at start-up if any, shown, the
// message loop, and what to keep saved on the way and once the loop has ended.
#pragma once

#include <QString>

class QSettings;

// Needs the application object and the application host set; returns the loop's exit code.
int RunMainWindow(QSettings& settings, const QString& inputFile);
