// main() for the window tests: the program's own application object (so an error that
// leaves a handler shows the program's error box) and message pump, then the test class.
#pragma once

#include "ByteReplaceApplication.h"
#include "QtApplicationHost.h"
#include "RunDisplays.h"

#include <QTest>

#define WINDOW_TEST_MAIN(TestClass)                                                                \
    int main(int argc, char* argv[]) {                                                             \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                        \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        ByteReplaceApplication application(argc, argv);                                            \
        QtApplicationHost host;                                                                    \
        SetApplication(&host);                                                                     \
        TestClass tests;                                                                           \
        const int failures = QTest::qExec(&tests, argc, argv);                                     \
        SetApplication(nullptr);                                                                   \
        return failures;                                                                           \
    }
