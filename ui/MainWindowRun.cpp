/*
 * Keeps the main window on the heap for the length of the message loop, with Form1 pointing to it
 * meanwhile.
 */
#include "MainWindowRun.h"

#include "Unit1.h"
#include "WindowState.h"

#include <QApplication>

#include <memory>

int RunMainWindow(QSettings& settings, const QString& inputFile) {
    auto window = std::make_unique<TForm1>();
    Form1 = window.get();
    RestoreWindowState(*window, settings);
    SaveWindowStateOnTheWay(*window, settings);
    if (!inputFile.isEmpty()) window->OpenInput(inputFile);
    window->show();
    const int exitCode = QApplication::exec();
    SaveWindowState(*window, settings);
    // Cleared before the window is destroyed on return, so Form1 never dangles.
    Form1 = nullptr;
    return exitCode;
}
