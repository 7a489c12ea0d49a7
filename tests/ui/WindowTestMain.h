// main() for the window tests: settings kept away from the user's own, the program's own
// application object (so an error that leaves a handler shows the program's error box) and
// message pump, then the test class.
#pragma once

#include "ByteReplaceApplication.h"
#include "QtApplicationHost.h"
#include "RunDisplays.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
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

// Qt's offscreen screen is 800 x 600 unless told otherwise, smaller than the window, which
// would then be moved and shrunk into it. The tests get a screen of desktop size, or the
// size BYTEREPLACE_TEST_SCREEN gives ("1600x1000"). Set before the application object exists.
inline void UseADesktopSizedOffscreenScreen() {
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen") return;
    const QByteArray size = qEnvironmentVariableIsEmpty("BYTEREPLACE_TEST_SCREEN")
                                ? QByteArray("1920x1200")
                                : qgetenv("BYTEREPLACE_TEST_SCREEN");
    const QList<QByteArray> sides = size.split('x');
    if (sides.size() != 2) qFatal("BYTEREPLACE_TEST_SCREEN: WIDTHxHEIGHT");
    const QByteArray text =
        "{\"screens\": [{\"name\": \"test\", \"x\": 0, \"y\": 0, \"width\": " + sides[0] +
        ", \"height\": " + sides[1] + ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}";
    // The platform reads it when the application object is made; it goes when the test ends.
    // Qt parts the platform's arguments at every ':', so on Windows the file is named relative
    // to the current folder, without its drive.
#ifdef _WIN32
    static QTemporaryFile config(QStringLiteral("bytereplace-screen-XXXXXX.json"));
    if (!config.open() || config.write(text) != text.size() || !config.flush())
        qFatal("cannot write %s", qPrintable(config.fileName()));
    const QString name = QFileInfo(config.fileName()).fileName();
#else
    static QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("screen.json"));
    QFile config(name);
    if (!config.open(QIODevice::WriteOnly) || config.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(name));
    config.close();
#endif
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(name));
}

#define WINDOW_TEST_MAIN(TestClass)                                                                \
    int main(int argc, char* argv[]) {                                                             \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                        \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        UseADesktopSizedOffscreenScreen();                                                         \
        KeepSettingsFromTheUser();                                                                 \
        ByteReplaceApplication application(argc, argv);                                            \
        QtApplicationHost host;                                                                    \
        SetApplication(&host);                                                                     \
        TestClass tests;                                                                           \
        const int failures = QTest::qExec(&tests, argc, argv);                                     \
        SetApplication(nullptr);                                                                   \
        return failures;                                                                           \
    }
