// window-replace: one run in the program's real window, from the click on Replace to the
// result box, for the window benchmark.
//
//   window-replace [--copy-log] INPUT OUTPUT
//   window-replace --external-clicks GEOMETRY [INPUT OUTPUT]
//
// Shows the window with its initial patterns (Qt's offscreen platform unless QT_QPA_PLATFORM
// says otherwise), types the two names, clicks Replace and answers the result box as soon as
// it shows. Prints one line:
//   <seconds from the click to the box> <peak resident KiB> <peak KiB before the click>
//   <log lines> <log store bytes in memory> <log bytes in its temporary file> <the box's text>
// --copy-log then selects the whole log and copies it with Ctrl+C, and prints a second line:
//   copy <seconds> <peak resident growth KiB during the copy> <bytes put on the clipboard>
//
// --external-clicks leaves the clicks to someone else (xdotool under a real X server): once
// the window is shown with the names typed (none when INPUT and OUTPUT are left out), it
// writes "<x> <y>" lines to GEOMETRY, the centres of Replace and of Abort on the screen, and
// waits. When the first message box shows, it prints
//   box <CLOCK_REALTIME nanoseconds when it showed> <the box's text>
// answers it and quits once the click's handler has returned.
//
// Exit status 0 when the box says the run finished correctly, 1 otherwise (0 as well with
// --external-clicks whenever a box showed).
#include "ByteReplaceApplication.h"
#include "LogLines.h"
#include "LogMemo.h"
#include "PeakMemory.h"
#include "ProgramWindow.h"
#include "RunDisplays.h"
#include "Signals.h"
#include "Unit1.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

namespace {

using SteadyTime = std::chrono::steady_clock;

// The kernel's high-water mark of resident memory, which can be reset (unlike ru_maxrss).
long statusKib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0) return std::stol(line.substr(length + 1));
    return -1;
}

void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

int64_t realtimeNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Catches the first message box of the run the moment it is shown (an application-wide
// filter sees every widget's Show) and answers it from the box's own event loop.
class ResultBoxWatcher : public QObject {
  public:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(object); box && !seen) {
                shownAt = SteadyTime::now();
                shownAtRealtime = realtimeNanoseconds();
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
    int64_t shownAtRealtime = 0;
    QString text;
};

int usage() {
    std::fprintf(stderr, "usage: window-replace [--copy-log] INPUT OUTPUT\n"
                         "       window-replace --external-clicks GEOMETRY [INPUT OUTPUT]\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    IgnoreFileSizeLimitSignal();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ByteReplaceApplication application(argc, argv);
    bool copyLog = false;
    const char* geometry = nullptr;
    if (argc >= 2 && std::strcmp(argv[1], "--copy-log") == 0) {
        copyLog = true;
        ++argv;
        --argc;
    } else if (argc >= 3 && std::strcmp(argv[1], "--external-clicks") == 0) {
        geometry = argv[2];
        argv += 2;
        argc -= 2;
    }
    if (argc != 3 && !(geometry != nullptr && argc == 1)) return usage();
    if (argc == 3 && QFile::exists(QFile::decodeName(argv[2]))) {
        std::fprintf(stderr, "window-replace: %s exists; the run would ask to overwrite it\n",
                     argv[2]);
        return 2;
    }
    ProgramWindow program;
    TForm1* const window = program.window.get();
    if (argc == 3) {
        window->InputFile->setText(QFile::decodeName(argv[1]));
        window->OutputFile->setText(QFile::decodeName(argv[2]));
    }

    ResultBoxWatcher watcher;
    application.installEventFilter(&watcher);
    if (geometry != nullptr) {
        // Quit once the click that showed the box has come back to the loop.
        QObject::connect(
            window->Button2, &QPushButton::clicked, &application,
            [&] { QTimer::singleShot(0, &application, &QCoreApplication::quit); },
            Qt::QueuedConnection);
        std::FILE* out = std::fopen(geometry, "w");
        if (out == nullptr) return usage();
        for (QPushButton* button : {window->Button2, window->Button3}) {
            const QPoint centre = button->mapToGlobal(button->rect().center());
            std::fprintf(out, "%d %d\n", centre.x(), centre.y());
        }
        std::fclose(out);
        application.exec();
        if (!watcher.seen) return 1;
        std::printf("box %lld %s\n", static_cast<long long>(watcher.shownAtRealtime),
                    watcher.text.toLocal8Bit().constData());
        return 0;
    }

    const long before = peakKib();
    const SteadyTime::time_point clicked = SteadyTime::now();
    QTest::mouseClick(window->Button2, Qt::LeftButton); // returns once the box is answered
    application.removeEventFilter(&watcher);
    if (!watcher.seen) {
        std::fprintf(stderr, "window-replace: no result box\n");
        return 1;
    }

    const double seconds = std::chrono::duration<double>(watcher.shownAt - clicked).count();
    LogMemo* memo = window->Memo1;
    const LogLines* lines = memo->Lines();
    std::printf("%.6f %ld %ld %d %zu %llu %s\n", seconds, peakKib(), before, lines->rowCount(),
                lines->MemoryUsed(), static_cast<unsigned long long>(lines->Store().ScratchBytes()),
                watcher.text.toLocal8Bit().constData());
    if (copyLog) {
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
        resetPeak();
        const long resident = statusKib("VmRSS:");
        const SteadyTime::time_point start = SteadyTime::now();
        QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
        const double copySeconds = std::chrono::duration<double>(SteadyTime::now() - start).count();
        const long growth = statusKib("VmHWM:") - resident;
        const qsizetype copied =
            QGuiApplication::clipboard()->mimeData()->data("text/plain").size();
        std::printf("copy %.6f %ld %lld\n", copySeconds, growth, static_cast<long long>(copied));
    }
    std::fflush(stdout);
    return watcher.text == QStringLiteral("Correctly finished") ? 0 : 1;
}
