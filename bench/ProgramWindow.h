// The program's window as the benchmark drivers run it: the program's own message pump as the
// application, the window shown and exposed; all of it undone when the object goes.
#pragma once

#include "QtApplicationHost.h"
#include "RunDisplays.h"
#include "Unit1.h"

#include <QTest>

#include <cstdio>
#include <memory>

struct ProgramWindow {
    ProgramWindow() {
        SetApplication(&host);
        window = std::make_unique<TForm1>();
        Form1 = window.get();
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            std::fprintf(stderr, "window not exposed\n");
    }
    ~ProgramWindow() {
        window.reset();
        Form1 = nullptr;
        SetApplication(nullptr);
    }
    ProgramWindow(const ProgramWindow&) = delete;
    ProgramWindow& operator=(const ProgramWindow&) = delete;

    QtApplicationHost host;
    std::unique_ptr<TForm1> window;
};
