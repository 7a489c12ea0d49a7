// A second program for the window state tests: a window of its own that saves its state to
// FILE COUNT times, its memo and input name both TAG, as another bytereplace would.
#include "ByteReplaceApplication.h"
#include "Unit1.h"
#include "WindowState.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ByteReplaceApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4) {
        std::fputs("usage: state_writer FILE TAG COUNT\n", stderr);
        return 3;
    }
    const QString tag = arguments[2];
    TForm1 window;
    window.OldMemo->setPlainText(tag);
    window.InputFile->setText(tag);
    QSettings settings(arguments[1], QSettings::IniFormat);
    for (int i = arguments[3].toInt(); i > 0; --i)
        SaveWindowState(window, settings);
    return settings.status() == QSettings::NoError ? 0 : 1;
}
