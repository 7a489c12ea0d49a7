// window-replace: one run in the program's real window, from the click on Replace to the
// result box, for the window benchmark.
//
//   window-replace INPUT OUTPUT
//
// Shows the window with its initial patterns (Qt's offscreen platform unless QT_QPA_PLATFORM
// says otherwise), types the two names, clicks Replace and answers the result box as soon as
// it shows. Prints one line:
//   <seconds from the click to the box> <peak resident KiB> <peak KiB before the click>
//   <log lines> <log store bytes> <the box's text>
// Exit status 0 when the box says the run finished correctly, 1 otherwise.
#include "ByteReplaceApplication.h"
#include "LogLines.h"
#include "LogMemo.h"
#include "QtApplicationHost.h"
#include "RunDisplays.h"
#include "Signals.h"
#include "Unit1.h"

#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace {

using SteadyTime = std::chrono::steady_clock;

long peakKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Catches the first message box of the run the moment it is shown (an application-wide
// filter sees every widget's Show) and answers it from the box's own event loop.
class ResultBoxWatcher : public QObject {
  public:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(object); box && !seen) {
                shownAt = SteadyTime::now();
                text = box->text();
                seen = true;
                QTimer::singleShot(0, box, [box] {
                    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
                });
            }
        }
        return QObject::eventFilter(object, event);
    }

    bool seen = false;
    SteadyTime::time_point shownAt;
    QString text;
};

} // namespace

int main(int argc, char* argv[]) {
    IgnoreFileSizeLimitSignal();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ByteReplaceApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: window-replace INPUT OUTPUT\n");
        return 2;
    }
    if (QFile::exists(QFile::decodeName(argv[2]))) {
        std::fprintf(stderr, "window-replace: %s exists; the run would ask to overwrite it\n",
                     argv[2]);
        return 2;
    }
    QtApplicationHost host;
    SetApplication(&host);
    auto window = std::make_unique<TForm1>();
    Form1 = window.get();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) std::fprintf(stderr, "window not exposed\n");
    window->InputFile->setText(QFile::decodeName(argv[1]));
    window->OutputFile->setText(QFile::decodeName(argv[2]));

    ResultBoxWatcher watcher;
    application.installEventFilter(&watcher);
    const long before = peakKib();
    const SteadyTime::time_point clicked = SteadyTime::now();
    QTest::mouseClick(window->Button2, Qt::LeftButton); // returns once the box is answered
    application.removeEventFilter(&watcher);
    if (!watcher.seen) {
        std::fprintf(stderr, "window-replace: no result box\n");
        return 1;
    }

    const double seconds = std::chrono::duration<double>(watcher.shownAt - clicked).count();
    const LogLines* lines = window->Memo1->Lines();
    std::printf("%.6f %ld %ld %d %zu %s\n", seconds, peakKib(), before, lines->rowCount(),
                lines->MemoryUsed(), watcher.text.toLocal8Bit().constData());
    window.reset();
    Form1 = nullptr;
    SetApplication(nullptr);
    return watcher.text == QStringLiteral("Correctly finished") ? 0 : 1;
}
