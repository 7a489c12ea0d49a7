// A second program for the window state tests: a window of its own that saves its state to
// FILE COUNT times, its memo and input name both TAG, as another bytereplace would; or, with
// "run INPUT" in place of COUNT, that starts a replacement of INPUT and is killed while it
// runs, as a session that ends without a close kills it.
#include "ByteReplaceApplication.h"
#include "QtApplicationHost.h"
#include "RunDisplays.h"
#include "Unit1.h"
#include "WindowState.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

int runAndDie(TForm1& window, QSettings& settings, const QString& input) {
    QtApplicationHost host;
    SetApplication(&host);
    SaveWindowStateOnTheWay(window, settings);
    window.OldMemo->appendPlainText(QStringLiteral("chien")); // as many patterns as replacements
    window.InputFile->setText(input);
    window.OutputFile->setText(input + QStringLiteral(".out"));
    window.show();
    // At the run's first dispatch of messages.
    window.RunStarting = [previous = window.RunStarting] {
        previous();
        QTimer::singleShot(0, [] {
#ifdef SIGKILL
            std::raise(SIGKILL);
#endif
            std::_Exit(137); // where there is no SIGKILL: no destructor, no save at close
        });
    };
    window.Button2->click();
    return 1; // not reached
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ByteReplaceApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4 && !(arguments.size() == 5 && arguments[3] == "run")) {
        std::fputs("usage: state_writer FILE TAG COUNT|run INPUT\n", stderr);
        return 3;
    }
    const QString tag = arguments[2];
    TForm1 window;
    window.OldMemo->setPlainText(tag);
    window.InputFile->setText(tag);
    QSettings settings(arguments[1], QSettings::IniFormat);
    if (arguments[3] == "run") return runAndDie(window, settings, arguments[4]);
    for (int i = arguments[3].toInt(); i > 0; --i)
        SaveWindowState(window, settings);
    return settings.status() == QSettings::NoError ? 0 : 1;
}
