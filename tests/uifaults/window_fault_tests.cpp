// The window when a run goes wrong: outputs that refuse bytes or are the input under another
// name, an input that is a FIFO, an Abort click halfway, a sync that fails while the
// "Please wait ..." window stands. Each must end in the error box or "Error during
// operation", never in "Correctly finished", leave the input as it was (and an output that
// failed, as it was before the run) and the window ready for the next click.
#include "DispatchScript.h"
#include "ModalAnswerer.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include "ArrayObject.h"
#include "Exceptions.h"
#include "RecordingDisplays.h"
#include "RecordingHost.h"
#include "ReferenceModel.h"
#include "ReplaceEngine.h"
#include "SystemIo.h"
#include "WindowTables.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

const QString correctlyFinished = QStringLiteral("Correctly finished");
const QString errorDuringOperation = QStringLiteral("Error during operation");
const QString overwriteQuestion = QStringLiteral("Output file already exists ! Replace it ?");
const QString pleaseWaitTitle = QStringLiteral("Please wait ...");

// Several windows of text with occurrences of both patterns spread through it.
QByteArray inputWithOccurrences() {
    QByteArray bytes;
    for (int i = 0; bytes.size() < 300000; ++i) {
        bytes += QByteArray(1500 + (i * 977) % 4000, 'x');
        bytes += i % 3 ? "le chien " : "Bonjour ";
    }
    return bytes;
}

QWidget* pleaseWaitWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowTitle() == pleaseWaitTitle) return widget;
    return nullptr;
}

bool pleaseWaitShownDuringSync = false;

// Stands in for fsync: notes whether the completion window is up, then reports lost data.
int failingSync(FileHandle) {
    const QWidget* window = pleaseWaitWindow();
    pleaseWaitShownDuringSync = window && window->isVisible();
    errno = EIO;
    return -1;
}

} // namespace

class WindowFaultTests : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void fullDeviceShowsTheErrorBox();
    void outputLinkedToTheInputIsRefused();
    void fifoInputIsRefusedWithoutWaiting();
    void abortKeepsExactlyTheFinishedPasses();
    void theLogInBlocksHoldsEveryLineInOrder_data();
    void theLogInBlocksHoldsEveryLineInOrder();
    void failedSyncShowsTheErrorBoxAndClosesTheCompletionWindow();

  private:
    QString path(const QString& name) const { return dir->filePath(name); }
    void useUsualTables() {
        window->OldMemo->setPlainText(QStringLiteral("Bonjour\nchien"));
        window->NewMemo->setPlainText(QStringLiteral("Salut les coains\nloup"));
    }
    void clickReplace() { QTest::mouseClick(window->Button2, Qt::LeftButton); }
    // The run ended in the error box (after an overwrite question, if there was one), with
    // no result message, and the window takes the next click.
    void expectErrorBoxAbout(const ModalAnswerer& boxes, const QString& name);

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TForm1> window;
};

void WindowFaultTests::init() {
    window.reset();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    window = ShowFreshWindow();
    useUsualTables();
}

void WindowFaultTests::cleanup() {
    ResetSystemIo();
}

void WindowFaultTests::expectErrorBoxAbout(const ModalAnswerer& boxes, const QString& name) {
    QVERIFY(!boxes.Seen().empty());
    QStringList texts = boxes.SeenTexts();
    if (texts.front() == overwriteQuestion) texts.removeFirst();
    QVERIFY2(!texts.contains(correctlyFinished), qPrintable(texts.join(" | ")));
    QVERIFY2(!texts.contains(errorDuringOperation), qPrintable(texts.join(" | ")));
    QCOMPARE(texts.size(), 1);
    const SeenBox& error = boxes.Seen().back();
    QCOMPARE(error.icon, QMessageBox::Critical);
    QVERIFY2(error.text.contains(name), qPrintable(error.text));
    QVERIFY(window->Button2->isEnabled());
    QVERIFY(!pleaseWaitWindow());
}

void WindowFaultTests::fullDeviceShowsTheErrorBox() {
#ifdef _WIN32
    QSKIP("no device refuses bytes as /dev/full does; the failing sync below is a write error");
#endif
    const QByteArray input = inputWithOccurrences();
    WriteFile(path("in"), input);
    window->InputFile->setText(path("in"));
    window->OutputFile->setText(QStringLiteral("/dev/full"));

    ModalAnswerer boxes; // the overwrite question (the device exists) is answered OK
    clickReplace();

    expectErrorBoxAbout(boxes, QStringLiteral("/dev/full"));
    QCOMPARE(boxes.SeenTexts().front(), overwriteQuestion);
    QCOMPARE(ReadFile(path("in")), input);
}

void WindowFaultTests::outputLinkedToTheInputIsRefused() {
    const QByteArray input = inputWithOccurrences();
    WriteFile(path("in"), input);
#ifdef _WIN32
    // Symbolic links need a privilege there (and QFile::link makes a shortcut): a hard link.
    std::error_code error;
    std::filesystem::create_hard_link(path("in").toStdWString(), path("link").toStdWString(),
                                      error);
    QVERIFY2(!error, error.message().c_str());
#else
    QVERIFY(QFile::link(path("in"), path("link")));
#endif
    window->InputFile->setText(path("in"));
    window->OutputFile->setText(path("link"));

    ModalAnswerer boxes;
    clickReplace();

    // The window knows the link for the input before it asks or opens anything.
    QCOMPARE(boxes.SeenTexts(), QStringList{"Unput and output files CANNOT be identical !"});
    QCOMPARE(ReadFile(path("in")), input);
#ifdef _WIN32
    QCOMPARE(ReadFile(path("link")), input);
#else
    QVERIFY(QFileInfo(path("link")).isSymLink());
#endif
}

void WindowFaultTests::fifoInputIsRefusedWithoutWaiting() {
#ifdef _WIN32
    QSKIP("no FIFOs in a Windows file system");
#else
    // Nobody ever writes to it: opening it for reading the usual way would wait forever.
    QCOMPARE(::mkfifo(path("fifo").toLocal8Bit().constData(), 0600), 0);
    window->InputFile->setText(path("fifo"));
    window->OutputFile->setText(path("out"));

    ModalAnswerer boxes;
    clickReplace();

    expectErrorBoxAbout(boxes, path("fifo"));
    QVERIFY2(!QFile::exists(path("out")), "an output was created for an input that never opened");
#endif
}

void WindowFaultTests::abortKeepsExactlyTheFinishedPasses() {
    const QByteArray input = inputWithOccurrences();
    WriteFile(path("in"), input);
    window->InputFile->setText(path("in"));
    window->OutputFile->setText(path("out"));

    // Abort some passes into the run; the aborted line says where it stopped.
    DispatchScript script;
    script.At(5, [&] { QTest::mouseClick(window->Button3, Qt::LeftButton); });
    ModalAnswerer boxes;
    clickReplace();

    QCOMPARE(boxes.SeenTexts(), QStringList{errorDuringOperation});
    QVERIFY(window->Button2->isEnabled());
    const QStringList lines = LogLinesOf(*window);
    QVERIFY(!lines.isEmpty() && lines.back().endsWith(QStringLiteral(" aborted")));
    QCOMPARE(ReadFile(path("in")), input);

    // The literal model, aborted at the dispatch after which the window's run stopped, must
    // give the same log and exactly the same output bytes.
    const std::string inputBytes = input.toStdString();
    for (int abortAt = 1; abortAt < 1000; ++abortAt) {
        TByteArray patterns;
        TStringArray replacements;
        FillWindowTables(patterns, replacements);
        bool abortFlag = false, traceFlag = false;
        RecordingHost host;
        host.OnDispatch(abortAt, [&] { abortFlag = true; });
        RecordingLog log;
        ReferenceOutput output;
        const bool result =
            ReferenceReplacePatterns(nullptr, inputBytes, output, patterns, replacements, &log,
                                     &abortFlag, &traceFlag, &host);
        QVERIFY2(!result, "the model ran to its end before reaching the window's abort line");
        if (QString::fromStdString(log.Lines().back()) != lines.back()) continue;
        QStringList modelLines;
        for (const std::string& line : log.Lines())
            modelLines.append(QString::fromStdString(line));
        QCOMPARE(lines, modelLines);
        QVERIFY2(abortAt > 1, "the run was aborted before any pass finished");
        QVERIFY2(ReadFile(path("out")) == QByteArray::fromStdString(output.bytes),
                 "the output is not the result of the finished passes");
        return;
    }
    QFAIL(qPrintable("no model run ends with " + lines.back()));
}

void WindowFaultTests::theLogInBlocksHoldsEveryLineInOrder_data() {
    QTest::addColumn<QList<int>>("traceClicks");
    QTest::addColumn<int>("abortClick");
    QTest::addColumn<bool>("outputRefused");
    QTest::newRow("Trace on and off mid-run") << QList<int>{2000, 6000} << 0 << false;
    QTest::newRow("Trace on, then Abort") << QList<int>{2000} << 6000 << false;
    QTest::newRow("Abort mid-run") << QList<int>{} << 3000 << false;
#ifndef _WIN32
    QTest::newRow("an output that refuses its bytes") << QList<int>{} << 0 << true;
#endif
}

// The window's log takes the replacements in blocks. Clicks that come as a person's do, through
// the event queue at whichever dispatch the host lets Qt run, must find every replacement
// before them in the log; an abort or a failure must leave none held back. The log must be
// the one the engine gives a display that takes each line at once, on the same run with the
// same clicks at the same passes.
void WindowFaultTests::theLogInBlocksHoldsEveryLineInOrder() {
    QFETCH(QList<int>, traceClicks);
    QFETCH(int, abortClick);
    QFETCH(bool, outputRefused);
    QByteArray input;
    for (int i = 0; i < 300000; ++i)
        input += "Bonjour chien ";
    WriteFile(path("in"), input);
    const QString output = outputRefused ? QStringLiteral("/dev/full") : path("out");
    window->InputFile->setText(path("in"));
    window->OutputFile->setText(output);

    // The clicks are posted at these dispatches and handled at a later one; the passes they
    // are handled at are noted.
    DispatchScript script;
    const auto post = [&](QPushButton* button) {
        QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
    };
    for (int at : traceClicks)
        script.At(at, [&] { post(window->Button4); });
    if (abortClick > 0) script.At(abortClick, [&] { post(window->Button3); });
    std::vector<std::pair<int, bool>> handled; // dispatch, whether Trace
    connect(window->Button4, &QPushButton::clicked, this,
            [&] { handled.emplace_back(script.Dispatches(), true); });
    connect(window->Button3, &QPushButton::clicked, this,
            [&] { handled.emplace_back(script.Dispatches(), false); });
    ModalAnswerer boxes; // the overwrite question for the device is answered OK
    clickReplace();
    const QStringList lines = LogLinesOf(*window);
    QCOMPARE(handled.size(), static_cast<std::size_t>(traceClicks.size() + (abortClick > 0)));
    QVERIFY(window->Button2->isEnabled());
    TraceFlag = false;

    TByteArray patterns;
    TStringArray replacements;
    FillWindowTables(patterns, replacements);
    bool abortFlag = false, traceFlag = false;
    RecordingHost host;
    RecordingLog log;
    for (const auto& [at, trace] : handled)
        host.OnDispatch(at, [&, trace = trace] {
            if (!trace) {
                abortFlag = true;
                return;
            }
            traceFlag = !traceFlag;
            log.Add(LogEvent::TraceSwitched());
        });
    const RunControl control{&abortFlag, &traceFlag, &host};
    try {
        RunReplacement(control, nullptr, path("in").toStdString(),
                       outputRefused ? output.toStdString() : path("reference").toStdString(),
                       patterns, replacements, &log);
    } catch (const Exception&) {
        QVERIFY(outputRefused);
    }
    QStringList expected;
    for (const std::string& line : log.Lines())
        expected.append(QString::fromStdString(line));
    QVERIFY2(expected.size() > 2000, "the run ended before the clicks");
    QCOMPARE(lines.size(), expected.size());
    QCOMPARE(lines, expected);
}

void WindowFaultTests::failedSyncShowsTheErrorBoxAndClosesTheCompletionWindow() {
    const QByteArray input = inputWithOccurrences();
    const QByteArray oldOutput("the output of an earlier run, kept whole");
    WriteFile(path("in"), input);
    WriteFile(path("out"), oldOutput);
    window->InputFile->setText(path("in"));
    window->OutputFile->setText(path("out"));
    pleaseWaitShownDuringSync = false;
    CurrentSystemIo().fsync = failingSync;

    ModalAnswerer boxes; // the overwrite question is answered OK
    clickReplace();

    QVERIFY2(pleaseWaitShownDuringSync, "the sync ran without the completion window on screen");
    expectErrorBoxAbout(boxes, path("out"));
    QCOMPARE(boxes.SeenTexts().front(), overwriteQuestion);
    QCOMPARE(ReadFile(path("in")), input);
    // The run failed: the old output keeps its bytes and nothing else is left beside it.
    QCOMPARE(ReadFile(path("out")), oldOutput);
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"in", "out"}));
}

WINDOW_TEST_MAIN(WindowFaultTests)
#include "window_fault_tests.moc"
