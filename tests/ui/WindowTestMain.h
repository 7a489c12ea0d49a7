// main() for the window tests: settings kept away from the user's own, the program's own
// application object (so an error that leaves a handler shows the program's error box) and
// message pump, then the test class.
#pragma once

#include "ByteReplaceApplication.h"
#include "QtApplicationHost.h"
#include "RunDisplays.h"

#include <QStandardPaths>
#include <QTest>

#ifdef _WIN32
#include "PrivateRegistry.h"

#include <cstdio>
#include <cstdlib>
#endif

// Qt keeps settings of its own (the file dialog's history and last folder, for one); in test
// mode they go to Qt's test folders, never to the user's, and on Windows, where they go to the
// registry, to a registry of the tests' own. Set before the application object exists.
inline void KeepSettingsFromTheUser() {
    QStandardPaths::setTestModeEnabled(true);
#ifdef _WIN32
    if (!UsePrivateRegistry() && !RunningUnderWine()) {
        std::fputs("The tests cannot keep their settings out of the user's registry.\n", stderr);
        std::exit(2);
    }
#endif
}

#define WINDOW_TEST_MAIN(TestClass)                                                                \
    int main(int argc, char* argv[]) {                                                             \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                        \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        KeepSettingsFromTheUser();                                                                 \
        ByteReplaceApplication application(argc, argv);                                            \
        QtApplicationHost host;                                                                    \
        SetApplication(&host);                                                                     \
        TestClass tests;                                                                           \
        const int failures = QTest::qExec(&tests, argc, argv);                                     \
        SetApplication(nullptr);                                                                   \
        return failures;                                                                           \
    }
