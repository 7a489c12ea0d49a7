// The Replace button from click to result box: the checks and their order, the overwrite
// question, runs that finish, fail, are aborted, traced or end in an error.
#include "DispatchScript.h"
#include "ModalAnswerer.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QWindow>

#include <filesystem>

namespace {

// Compared against both the expected box texts and the data rows' message column, so a row whose
// message is this one is also the marker for a run that went through.
const QString correctlyFinished = QStringLiteral("Correctly finished");
const QString errorDuringOperation = QStringLiteral("Error during operation");
// "Bonjour" stands at byte 0 and "chien" at byte 11, so the two patterns the window starts with
// each occur once. One test has a data column named input that hides this constant and has to
// write ::input to reach it.
const char* const input = "Bonjour le chien, oui";

// An input of several engine windows without any pattern.
QByteArray plainInput(int size) {
    // The letter x is in neither "Bonjour" nor "chien", so a finished run must give back exactly
    // these bytes, and an aborted one a shorter row of them.
    return QByteArray(size, 'x');
}

// What the timer in initialTextsRunEndToEnd last saw of the "Please wait ..." window, which is
// gone again before the click returns. It is filled there by a braced list in declaration order,
// so a field that is added or moved here must be added or moved there too.
struct PleaseWaitSighting {
    bool seen = false;
    QSize size; // outer size, with the frame
    QPoint position;
    bool panelCoversClient = false;
    QString text;
    bool bold = false;
    int pointSize = 0;
    bool exposed = false;
    // Starts as the failing value, like the false ones above, so a window that was never seen
    // cannot pass. The timer also sets it when the window merely has a parent widget.
    bool modal = true;
};

} // namespace

// Each test writes files into a temporary folder, fills the window's fields, sets up the answers
// to the coming boxes and clicks Replace, then compares the boxes, files, log and progress bar
// with what is expected. The click returns only when the whole command is over, so answers and
// mid-run actions must be in place before it. Besides the window and the folder, the tests read
// and set AbortFlag and TraceFlag, which live outside the window.
class ReplaceTests : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // the window or the files of the row before.
    void init();
    // Qt Test pairs a function with the one of the same name plus _data, wherever the two are
    // declared, and runs the test once for each row.
    void checksComeInOrderWithTheirMessage_data();
    void checksComeInOrderWithTheirMessage();
    void refusedOverwriteChangesNothing_data();
    void refusedOverwriteChangesNothing();
    void acceptedOverwriteReplacesTheOutput();
    void replacementCountMismatchFailsWithoutOutput_data();
    void replacementCountMismatchFailsWithoutOutput();
    void initialTextsRunEndToEnd();
    void patternsComeFromOldMemo();
    void aLongReplacementThatWrapsIsStillOneLine();
    void abortDuringARunStopsIt_data();
    void abortDuringARunStopsIt();
    void theSameFileUnderAnotherNameIsRefusedBeforeAnyQuestion_data();
    void theSameFileUnderAnotherNameIsRefusedBeforeAnyQuestion();
    void countOnlyLogsAsARunAndWritesNothing_data();
    void countOnlyLogsAsARunAndWritesNothing();
    void matchingModesReachTheRun_data();
    void matchingModesReachTheRun();
    void traceDuringARunLogsTraceLines();
    void traceBeforeReplaceIsSwitchedOff();
    void outputThatCannotBeCreatedShowsTheErrorBox_data();
    void outputThatCannotBeCreatedShowsTheErrorBox();
    // Its test is declared three lines further down; the pairing goes by name, so the distance has
    // no effect.
    void focusComesBackToReplaceAfterTheRun_data();
    void everyBoxIsOwnedByTheWindow_data();
    void everyBoxIsOwnedByTheWindow();
    void focusComesBackToReplaceAfterTheRun();

  private:
    // Only builds the name inside the current test's folder; the file need not exist, which the
    // rows with missing files and folders rely on.
    QString path(const QString& name) const { return dir->filePath(name); }
    // Click Replace and wait for it to return; boxes are answered meanwhile.
    void clickReplace() { QTest::mouseClick(window->Button2, Qt::LeftButton); }

    // Declared before the window, so it is destroyed after it: the folder is removed from the disk
    // only when no window is left that works with its files.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TForm1> window;
};

void ReplaceTests::init() {
    // The old window goes first, for the same reason as in the member order: the next line deletes
    // the folder its fields still name.
    window.reset();
    dir = std::make_unique<QTemporaryDir>();
    // A failed check in init makes Qt Test skip the test function, so no test runs without its
    // folder.
    QVERIFY(dir->isValid());
    window = ShowFreshWindow();
}

// The rows follow the order of the checks: input name, input file, output name, same file,
// patterns, and then the run. Rows with two mistakes at once pin that order, since only the
// earlier one may be reported.
void ReplaceTests::checksComeInOrderWithTheirMessage_data() {
    QTest::addColumn<QString>("input");  // "in": an existing file, "dir": a folder
    QTest::addColumn<QString>("output"); // "in": the same text as the input name
    QTest::addColumn<QString>("oldPatterns");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("written"); // the output after a run
    // The test leaves the replacements alone, so this holds the texts the window starts with:
    // "Bonjour" becomes "Salut les coains" and "chien" becomes "loup".
    const QByteArray replaced = "Salut les coains le loup, oui";
    const QString usual = QStringLiteral("Bonjour\nchien");
    // The two lengths on either side of the limit: 32768 characters are refused, 32767 are
    // accepted.
    const QString tooLong = QString(32768, QLatin1Char('p'));
    const QString longest = QString(32767, QLatin1Char('p'));
    // clang-format off
    QTest::newRow("both empty")     << "" << "" << usual << "Missing input file !" << QByteArray();
    QTest::newRow("only output")    << "" << "out" << usual << "Missing input file !" << QByteArray();
    QTest::newRow("input missing")  << "nothere" << "out" << usual << "Input file not found !" << QByteArray();
    // Two mistakes, one message: the input file is looked for before the output name is even
    // checked for being empty.
    QTest::newRow("input missing before output empty") << "nothere" << "" << usual
                                    << "Input file not found !" << QByteArray();
    QTest::newRow("input a folder") << "dir" << "out" << usual << "Input file not found !" << QByteArray();
    QTest::newRow("output empty")   << "in" << "" << usual << "Missing output file !" << QByteArray();
    QTest::newRow("same names")     << "in" << "in" << usual
                                    << "Unput and output files CANNOT be identical !" << QByteArray();
#ifdef _WIN32
    // Windows' names are one file whatever their letter case and separators.
    QTest::newRow("names differing in case") << "in" << "IN" << usual
                                    << "Unput and output files CANNOT be identical !" << QByteArray();
    // The text differs from the input name but leads to the same file, so comparing the two
    // strings alone would let this one through.
    QTest::newRow("another spelling of the name") << "in" << "./in" << usual
                                    << "Unput and output files CANNOT be identical !" << QByteArray();
#else
    // Names are compared byte for byte: another letter case is another file here.
    QTest::newRow("names differing in case") << "in" << "IN" << usual << correctlyFinished
                                    << QByteArray("Salut les coains le loup, oui");
#endif
    // The first pattern is empty as well, but the names are compared before the patterns are
    // looked at.
    QTest::newRow("same names beat a bad pattern") << "in" << "in" << "\nchien"
                                    << "Unput and output files CANNOT be identical !" << QByteArray();
    QTest::newRow("empty first pattern")  << "in" << "out" << "\nchien"
                                          << "Empty pattern in line 1 !" << QByteArray();
    QTest::newRow("empty second pattern") << "in" << "out" << "Bonjour\n\nchien"
                                          << "Empty pattern in line 2 !" << QByteArray();
    // The message counts lines from 1, and the overlong pattern is the second line.
    QTest::newRow("pattern too long")     << "in" << "out" << "Bonjour\n" + tooLong
                                          << "Pattern in line 2 is too long !" << QByteArray();
    // The text has two lines, "Bonjour" and an empty one; the last break only ends the second. The
    // output file exists, so a question in the list of boxes would show that the patterns were
    // checked too late.
    QTest::newRow("bad pattern before the overwrite question") << "in" << "existing" << "Bonjour\n\n"
                                          << "Empty pattern in line 2 !" << QByteArray();
    // A pattern longer than the input cannot occur, and keeps no other from matching.
    QTest::newRow("longest pattern runs") << "in" << "out" << longest + "\nchien"
                                          << correctlyFinished
                                          << QByteArray("Bonjour le loup, oui");
    // A break at the very end closes the last line and opens no new one, so this is two patterns
    // and not three with an empty last one.
    QTest::newRow("final line break adds no pattern") << "in" << "out" << "Bonjour\nchien\n"
                                          << correctlyFinished << replaced;
    // clang-format on
}

void ReplaceTests::checksComeInOrderWithTheirMessage() {
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, oldPatterns);
    QFETCH(QString, message);
    QFETCH(QByteArray, written);
    // The fetched column hides the constant of the same name; ::input is the file's content, plain
    // input the token from the row.
    WriteFile(path("in"), ::input);
    WriteFile(path("existing"), "keep");
    QVERIFY(QDir(dir->path()).mkdir("dir"));
    // An empty token has to stay an empty field. Passed through path() it would name something,
    // and the checks for missing names would never be reached.
    auto name = [&](const QString& token) { return token.isEmpty() ? QString() : path(token); };
    window->InputFile->setText(name(input));
    window->OutputFile->setText(output == "in" ? name(input) : name(output));
    window->OldMemo->setPlainText(oldPatterns);
    // A mark for telling the two outcomes apart: a run that starts clears the flag, a refused
    // command must leave it set. Both are checked at the end.
    AbortFlag = true;

    // Must exist before the click, because the click does not return until the box it opens has
    // been answered.
    ModalAnswerer boxes;
    clickReplace();

    // Comparing the whole list also proves that no second box came up. Since a failed comparison
    // leaves the function, front() below has an element to return.
    QCOMPARE(boxes.SeenTexts(), QStringList{message});
    const SeenBox& box = boxes.Seen().front();
    // Only the folder case explains itself further; a file that is simply missing gets the same
    // main text with nothing beneath it.
    QCOMPARE(box.informative, input == "dir"
                                  ? QString("\"%1\" is a folder, not a file.").arg(path("dir"))
                                  : QString());
    QCOMPARE(box.title, QGuiApplication::applicationDisplayName());
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(ReadFile(path("existing")), QByteArray("keep"));
    // Holds for refused commands and finished runs alike. In the row with "IN" it also shows that
    // the output went to a separate file.
    QCOMPARE(ReadFile(path("in")), QByteArray(::input));
    if (message == correctlyFinished) {
        QVERIFY(!AbortFlag);
        QCOMPARE(ReadFile(name(output)), written);
    } else {
        QVERIFY2(AbortFlag, "a refused command leaves the run flags alone");
        // These are exactly the entries made above, in the name order QDir sorts by, so an output
        // file created before the refusal would show up here.
        QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{"dir", "existing", "in"}));
        // An empty log reads as one empty line, not as an empty list.
        QCOMPARE(LogLinesOf(*window), QStringList{QString()});
    }
    QVERIFY(window->Button2->isEnabled());
}

void ReplaceTests::refusedOverwriteChangesNothing_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Esc") << true;
}

// Cancel and Esc must have the same effect. Both flags are set beforehand because a run would
// clear them, so finding them still set shows that none began.
void ReplaceTests::refusedOverwriteChangesNothing() {
    QFETCH(bool, escape);
    WriteFile(path("in"), "Bonjour");
    WriteFile(path("out"), "old output");
    window->InputFile->setText(path("in"));
    window->OutputFile->setText(path("out"));
    AbortFlag = true;
    TraceFlag = true;

    ModalAnswerer boxes;
    if (escape)
        boxes.ThenPress(Qt::Key_Escape);
    else
        boxes.ThenClick(QMessageBox::Cancel);
    clickReplace();

    QCOMPARE(boxes.SeenTexts(), QStringList{"Output file already exists ! Replace it ?"});
    const SeenBox& question = boxes.Seen().front();
    QCOMPARE(question.title, QStringLiteral("Error"));
    QCOMPARE(question.icon, QMessageBox::Critical);
    QCOMPARE(question.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    // OK is what Return presses, although the box warns of a loss;
    // acceptedOverwriteReplacesTheOutput depends on it.
    QCOMPARE(question.defaultButton, QMessageBox::Ok);
    QCOMPARE(ReadFile(path("out")), QByteArray("old output"));
    QVERIFY(AbortFlag);
    QVERIFY(TraceFlag);
}

void ReplaceTests::acceptedOverwriteReplacesTheOutput() {
    WriteFile(path("in"), "un chien");
    // At 37 bytes far longer than the 7 bytes of the result, so writing over the old file without
    // cutting it off would leave a tail behind "un loup".
    WriteFile(path("out"), "a much longer old output that must go");
    window->InputFile->setText(path("in"));
    window->OutputFile->setText(path("out"));

    ModalAnswerer boxes;
    boxes.ThenPress(Qt::Key_Return); // the default button, OK
    clickReplace();

    QCOMPARE(boxes.SeenTexts(),
             (QStringList{"Output file already exists ! Replace it ?", correctlyFinished}));
    QCOMPARE(ReadFile(path("out")), QByteArray("un loup")); // ending at the last byte
}

// The reason names both counts, and the word for one replacement is in the singular. The row with
// an existing output expects no question, so the counts are compared before anything is asked.
void ReplaceTests::replacementCountMismatchFailsWithoutOutput_data() {
    QTest::addColumn<QString>("oldPatterns");
    QTest::addColumn<QString>("newPatterns");
    QTest::addColumn<bool>("outputExisted");
    QTest::addColumn<QString>("reason");
    const QString hint = QStringLiteral(
        "each pattern needs one replacement (the last line of a memo ends without a line break).");
    QTest::newRow("three replacements")
        << "Bonjour\nchien"
        << "one\ntwo\nthree" << false << "2 patterns, 3 replacements: " + hint;
    QTest::newRow("one replacement") << "Bonjour\nchien"
                                     << "one" << false << "2 patterns, 1 replacement: " + hint;
    QTest::newRow("before the overwrite question")
        << "a\nb\nc"
        << "one\ntwo" << true << "3 patterns, 2 replacements: " + hint;
    // Two empty memos hold no pattern and no replacement. The counts agree, yet there is nothing
    // to look for, so this case has a reason of its own instead of the hint.
    QTest::newRow("no pattern") << ""
                                << "" << false
                                << "No pattern: \"Old patters:\" takes one pattern a line.";
}

void ReplaceTests::replacementCountMismatchFailsWithoutOutput() {
    QFETCH(QString, oldPatterns);
    QFETCH(QString, newPatterns);
    QFETCH(bool, outputExisted);
    QFETCH(QString, reason);
    WriteFile(path("in"), plainInput(5000));
    if (outputExisted) WriteFile(path("out"), "old output");
    window->InputFile->setText(path("in"));
    window->OutputFile->setText(path("out"));
    window->OldMemo->setPlainText(oldPatterns);
    window->NewMemo->setPlainText(newPatterns);
    // Button4 switches tracing and writes a line holding one blank, so the log goes from its
    // single empty line to two lines.
    QTest::mouseClick(window->Button4, Qt::LeftButton); // a line the run must leave alone
    // Waits until the line is in the log, so the comparison after the click has a known starting
    // point.
    QTRY_COMPARE(LogLinesOf(*window).size(), 2);

    ModalAnswerer boxes;
    clickReplace();

    QCOMPARE(boxes.SeenTexts(), QStringList{errorDuringOperation});
    QCOMPARE(boxes.Seen().front().informative, reason);
    QCOMPARE(ReadFile(path("out")), outputExisted ? QByteArray("old output") : "<missing>");
    // The same two lines as before the click: a command that fails on its counts neither clears
    // the log nor adds to it.
    QCOMPARE(LogLinesOf(*window), (QStringList{"", " "}));
    // With the value of 0 below this shows that the bar was not set up for the input: 5000 bytes
    // would have given it a range in thousands of its own.
    QCOMPARE(window->ProgressBar1->maximum(), 100);
    QCOMPARE(window->ProgressBar1->value(), 0);
}

void ReplaceTests::initialTextsRunEndToEnd() {
    // 100 000 bytes, so the bar has a range; occurrences at both ends, the last one in the
    // bytes after the last pass.
    QByteArray input = "Bonjour, chien! " + QByteArray(100000 - 16 - 13, '.') + "chien Bonjour";
    // Guards the two lengths subtracted above, 16 for the opening text and 13 for the closing one.
    // The positions expected in the log hang on them: 100000 - 13 = 99987 for "chien" and 6 more,
    // 99993, for "Bonjour".
    QCOMPARE(input.size(), 100000);
    WriteFile(path("in"), input);
    window->InputFile->setText(path("in"));
    window->OutputFile->setText(path("out"));

    PleaseWaitSighting pleaseWait;
    QTimer watcher;
    // Runs inside the click, whenever the command lets events through. Each sighting replaces the
    // one before, so the checks below see the window in its last observed state, with its final
    // text and already exposed.
    connect(&watcher, &QTimer::timeout, this, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // The list of top-level widgets includes hidden ones, so a window that exists but is
            // not on the screen has to be passed over.
            if (top->windowTitle() != QStringLiteral("Please wait ...") || !top->isVisible())
                continue;
            auto* panel = top->findChild<QLabel*>();
            // The values stand in the order of the fields of PleaseWaitSighting. Without a label,
            // the fields about the panel get values that fail the checks.
            pleaseWait = {true,
                          top->frameGeometry().size(),
                          top->frameGeometry().topLeft(),
                          panel && panel->geometry() == top->rect(),
                          panel ? panel->text() : QString(),
                          panel && panel->font().bold(),
                          panel ? panel->font().pointSize() : 0,
                          top->windowHandle() && top->windowHandle()->isExposed(),
                          top->isModal() || top->parentWidget() != nullptr};
        }
    });
    // An interval of 0 fires each time the event queue has been worked off, which gives the best
    // chance of catching a window that is open only briefly.
    watcher.start(0);
    ModalAnswerer boxes;
    clickReplace();
    watcher.stop();

    QCOMPARE(boxes.SeenTexts(), QStringList{correctlyFinished});
    QByteArray expected =
        "Salut les coains, loup! " + QByteArray(100000 - 16 - 13, '.') + "loup Salut les coains";
    QCOMPARE(ReadFile(path("out")), expected);
    // Positions count bytes of the input, not of the output: "chien" is logged at 9, though "Salut
    // les coains" before it has pushed "loup" to byte 18 of the result. The summary follows after
    // a line with one blank.
    QCOMPARE(LogLinesOf(*window),
             (QStringList{"at 0: pattern 0 replaced", "at 9: pattern 1 replaced",
                          "at 99987: pattern 1 replaced", "at 99993: pattern 0 replaced", " ",
                          "Found occurences:", "2 pattern 0", "2 pattern 1"}));
    // The last state shown: the range in thousands of bytes, the position of the last pass.
    QCOMPARE(window->ProgressBar1->maximum(), 100);
    QCOMPARE(window->ProgressBar1->value(), 99);

    QVERIFY(pleaseWait.seen);
    QCOMPARE(pleaseWait.size, QSize(400, 120));
    // The rectangle around all screens together, so with several of them the window is centred on
    // the whole desktop and not on the primary screen. On a single screen of 1920 by 1080 at 0,0
    // it belongs at 760,480.
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    QCOMPARE(pleaseWait.position, QPoint(desktop.x() + (desktop.width() - 400) / 2,
                                         desktop.y() + (desktop.height() - 120) / 2));
    QVERIFY(pleaseWait.panelCoversClient);
    QCOMPARE(pleaseWait.text, QStringLiteral("Writing output file..."));
    QVERIFY(pleaseWait.bold);
    QCOMPARE(pleaseWait.pointSize, 16);
    QVERIFY(pleaseWait.exposed);
    QVERIFY(!pleaseWait.modal);
    // Looks at hidden windows too, so hiding the window without deleting it would not be enough.
    for (QWidget* top : QApplication::topLevelWidgets())
        QVERIFY(top->windowTitle() != QStringLiteral("Please wait ..."));
}

void ReplaceTests::patternsComeFromOldMemo() {
    WriteFile(path("in"), "un chat, des chats\xE9t\xE9 et un chien");
    window->InputFile->setText(path("in"));
    window->OutputFile->setText(path("out"));
    // In this pattern é is the two bytes C3 A9, while the input has the single byte E9. The first
    // pattern still matches twice, once inside "chats".
    window->OldMemo->setPlainText(QString::fromUtf8("chat\n\xC3\xA9t\xC3\xA9 et"));
    window->NewMemo->setPlainText(QString::fromUtf8("chien\n\xC3\xA0"));

    ModalAnswerer boxes;
    clickReplace();

    QCOMPARE(boxes.SeenTexts(), QStringList{correctlyFinished});
    // Memo texts become bytes in the locale's encoding (UTF-8): the Latin-1 bytes of the
    // input are not "été"; "chien" is no pattern any more.
    QCOMPARE(ReadFile(path("out")), QByteArray("un chien, des chiens\xE9t\xE9 et un chien"));
}

void ReplaceTests::aLongReplacementThatWrapsIsStillOneLine() {
    WriteFile(path("in"), "Bonjour le chien, et encore du texte");
    window->InputFile->setText(path("in"));
    window->OutputFile->setText(path("out"));
    // 40 times "Salut " without the last blank: 239 characters with no line break among them,
    // broken only by the layout on the screen.
    const QString longText = QString("Salut ").repeated(40).trimmed();
    window->NewMemo->setPlainText(longText + "\nloup");
    // Without this the test could pass in a window wide enough to show the text on one line, and
    // would then say nothing about wrapping. Taking lines from the screen would give more than two
    // replacements and end in the count error.
    QVERIFY2(window->NewMemo->document()->firstBlock().layout()->lineCount() > 1,
             "the first replacement must wrap on screen");

    ModalAnswerer boxes;
    clickReplace();

    QCOMPARE(boxes.SeenTexts(), QStringList{correctlyFinished});
    QCOMPARE(ReadFile(path("out")), longText.toUtf8() + " le loup, et encore du texte");
}

void ReplaceTests::abortDuringARunStopsIt_data() {
    QTest::addColumn<bool>("outputExisted");
    QTest::addColumn<bool>("countOnly");
    QTest::newRow("under a free name") << false << false;
    QTest::newRow("over a complete earlier output") << true << false;
    QTest::newRow("counting only") << false << true;
}

// A stop never costs the file that had the output's name; a free name takes the finished
// part. The box says which.
void ReplaceTests::abortDuringARunStopsIt() {
    QFETCH(bool, outputExisted);
    QFETCH(bool, countOnly);
    // Set before the click, like the other fields. This row has no earlier output, so whatever
    // file is found afterwards was made by the run.
    window->CountOnlyBox->setChecked(countOnly);
    // Long enough for several passes, so the first dispatch comes while most of the input is still
    // ahead and there is something left to stop.
    const int size = 200000;
    const QByteArray earlier = "a complete earlier output";
    WriteFile(path("in"), plainInput(size));
    if (outputExisted) WriteFile(path("out"), earlier);
    window->InputFile->setText(path("in"));
    window->OutputFile->setText(path("out"));

    bool replaceEnabledDuringRun = true;
    bool abortEnabledDuringRun = false;
    DispatchScript script;
    // The action runs at the first dispatch, after the first pass. The states of the two buttons
    // are only noted here and checked after the click, when the command has returned.
    script.At(1, [&] {
        replaceEnabledDuringRun = window->Button2->isEnabled();
        abortEnabledDuringRun = window->Button3->isEnabled();
        QTest::mouseClick(window->Button3, Qt::LeftButton);
        // Replace is disabled at this point, and Qt drops clicks on a disabled button. Were it
        // taken, a second run would start inside the first and add boxes to the list below.
        QTest::mouseClick(window->Button2, Qt::LeftButton); // refused while the run goes on
    });
    ModalAnswerer boxes;
    // Scripted only where the question comes; the result box that follows needs no answer of its
    // own.
    if (outputExisted) boxes.ThenClick(QMessageBox::Ok);
    clickReplace();

    const QString question = QStringLiteral("Output file already exists ! Replace it ?");
    QCOMPARE(boxes.SeenTexts(), (outputExisted ? QStringList{question, errorDuringOperation}
                                               : QStringList{errorDuringOperation}));
    // The first pass ends at byte 32761 of 200000, which is 16.4 and shown as 16 %. The ending of
    // the text depends on what became of the output, so it has to agree with the file checks
    // below.
    QCOMPARE(boxes.Seen().back().informative,
             countOnly ? QStringLiteral("Stopped at 16 %; nothing was written.")
             : outputExisted
                 ? QStringLiteral("Stopped at 16 %; \"out\" is left as it was.")
                 : QStringLiteral("Stopped at 16 %; \"out\" holds the result up to the stop."));
    QVERIFY(!replaceEnabledDuringRun);
    QVERIFY(abortEnabledDuringRun);
    QVERIFY(window->Button2->isEnabled());
    const QString aborted = QString("32761  %1  0 aborted").arg(size);
    // The abort line is the only one: a stopped run writes no summary and no blank line before it.
    QCOMPARE(LogLinesOf(*window), QStringList{aborted});
    // Three outcomes for three rows: no file when counting, the untouched earlier file, or exactly
    // the 32761 bytes that were done before the stop.
    QCOMPARE(ReadFile(path("out")), countOnly       ? QByteArray("<missing>")
                                    : outputExisted ? earlier
                                                    : plainInput(32761));
    // Hidden entries are listed as well, so a temporary file left beside the output by the stopped
    // run would be noticed.
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (countOnly ? QStringList{"in"} : QStringList{"in", "out"}));
    // 200000 bytes give a range of 200, and the stop at 32761 leaves the bar at 32, the fraction
    // being dropped.
    QCOMPARE(window->ProgressBar1->maximum(), 200);
    QCOMPARE(window->ProgressBar1->value(), 32);
}

void ReplaceTests::theSameFileUnderAnotherNameIsRefusedBeforeAnyQuestion_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("./ before the name") << "dot";
    QTest::newRow("through ..") << "dotdot";
    QTest::newRow("a symbolic link") << "symlink";
    QTest::newRow("a hard link") << "hardlink";
    QTest::newRow("a relative name") << "relative";
}

// The input under any other name is the input: the identity box, no overwrite question, and
// nothing runs.
void ReplaceTests::theSameFileUnderAnotherNameIsRefusedBeforeAnyQuestion() {
    QFETCH(QString, kind);
    const QByteArray content = "Bonjour le chien";
    // Has to exist for the row that goes through "..": some systems follow a path folder by folder
    // and would not find "sub/../in" without it.
    QVERIFY(QDir(dir->path()).mkdir("sub"));
    WriteFile(path("in"), content);
    QStringList entries{"in", "sub"};
    QString output;
    const QString previousFolder = QDir::currentPath();
    // The current folder belongs to the whole process. The guard puts it back even when a failed
    // check or a skip leaves the function early, so later tests do not start in a folder that has
    // been removed.
    const auto restoreFolder = qScopeGuard([&] { QDir::setCurrent(previousFolder); });
    if (kind == "dot") {
        output = dir->path() + "/./in";
    } else if (kind == "dotdot") {
        output = path("sub/../in");
    } else if (kind == "symlink") {
#ifdef Q_OS_WIN
        QSKIP("symbolic links need a privilege on Windows");
#endif
        QVERIFY(QFile::link(path("in"), path("link")));
        output = path("link");
        entries = QStringList{"in", "link", "sub"};
    } else if (kind == "hardlink") {
        std::error_code error;
        // With an error_code the call reports failure instead of throwing, and the next line turns
        // that into a test failure with its reason.
        std::filesystem::create_hard_link(path("in").toStdString(), path("hard").toStdString(),
                                          error);
        QVERIFY2(!error, error.message().c_str());
        output = path("hard");
        entries = QStringList{"hard", "in", "sub"};
    } else {
        // Makes the bare name "in" lead to the input, though the input field holds the full path.
        QVERIFY(QDir::setCurrent(dir->path()));
        output = "in";
    }
    window->InputFile->setText(path("in"));
    window->OutputFile->setText(output);
    QTest::mouseClick(window->Button4, Qt::LeftButton); // a log line that nothing may clear
    QTRY_COMPARE(LogLinesOf(*window).size(), 2);

    ModalAnswerer boxes;
    clickReplace();

    // The output name does lead to an existing file, so a question would be the natural next step;
    // the single box shows that the identity check comes before it.
    QCOMPARE(boxes.SeenTexts(), QStringList{"Unput and output files CANNOT be identical !"});
    QCOMPARE(ReadFile(path("in")), content);
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             entries);
    QCOMPARE(LogLinesOf(*window), (QStringList{"", " "}));
    QCOMPARE(window->ProgressBar1->maximum(), 100);
}

void ReplaceTests::countOnlyLogsAsARunAndWritesNothing_data() {
    QTest::addColumn<bool>("outputExisted");
    QTest::newRow("under a free name") << false;
    QTest::newRow("an existing output: no question") << true;
}

// The same run as Replace, log and summary included, with no output written and nothing
// asked; the checks stay.
void ReplaceTests::countOnlyLogsAsARunAndWritesNothing() {
    QFETCH(bool, outputExisted);
    // The first text is 16 bytes long, so after the 100000 dots and one blank the last "chien" is
    // at byte 100017.
    const QByteArray content = "Bonjour, chien! " + QByteArray(100000, '.') + " chien.";
    WriteFile(path("in"), content);
    if (outputExisted) WriteFile(path("out"), "old output");
    window->InputFile->setText(path("in"));
    window->OutputFile->setText(path("out"));
    window->CountOnlyBox->setChecked(true);
    {
        // Kept in a block of its own so that this answerer is gone before the next one is made for
        // the second run.
        ModalAnswerer boxes;
        clickReplace();
        QCOMPARE(boxes.SeenTexts(), QStringList{correctlyFinished});
    }
    const QStringList counted = LogLinesOf(*window);
    QCOMPARE(counted, (QStringList{"at 0: pattern 0 replaced", "at 9: pattern 1 replaced",
                                   "at 100017: pattern 1 replaced", " ",
                                   "Found occurences:", "1 pattern 0", "2 pattern 1"}));
    // The log says "replaced" all the same when only counting; the files show that nothing was
    // written.
    QCOMPARE(ReadFile(path("out")), outputExisted ? QByteArray("old output") : "<missing>");
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (outputExisted ? QStringList{"in", "out"} : QStringList{"in"}));

    // A real run logs the same.
    window->CountOnlyBox->setChecked(false);
    {
        ModalAnswerer boxes;
        // Now the question does come, since this run would write over the file. That puts a box
        // before the result, which is why only the last text is compared.
        if (outputExisted) boxes.ThenClick(QMessageBox::Ok);
        clickReplace();
        QCOMPARE(boxes.SeenTexts().back(), correctlyFinished);
    }
    // Equal to the full earlier log, so the second run must also have cleared the lines of the
    // first rather than added to them.
    QCOMPARE(LogLinesOf(*window), counted);

    // The checks are those of a run.
    window->CountOnlyBox->setChecked(true);
    window->OutputFile->setText(path("in"));
    ModalAnswerer boxes;
    clickReplace();
    QCOMPARE(boxes.SeenTexts(), QStringList{"Unput and output files CANNOT be identical !"});
}

// The words of the input start at bytes 0, 4, 10, 14, 18 and 24. Ignoring case adds "Cat" at 0 and
// "CAT" at 24; whole words drop "cats" at 4 and "catma" at 18. Each row lists what is left after
// its own boxes.
void ReplaceTests::matchingModesReachTheRun_data() {
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<bool>("wholeWords");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("exact") << false << false << QByteArray("Cat dogs, the dog dogma CAT")
                           << QStringList{"at 4: pattern 0 replaced", "at 14: pattern 0 replaced",
                                          "at 18: pattern 0 replaced"};
    QTest::newRow("ignore case") << true << false << QByteArray("dog dogs, the dog dogma dog")
                                 << QStringList{
                                        "at 0: pattern 0 replaced", "at 4: pattern 0 replaced",
                                        "at 14: pattern 0 replaced", "at 18: pattern 0 replaced",
                                        "at 24: pattern 0 replaced"};
    QTest::newRow("whole words") << false << true << QByteArray("Cat cats, the dog catma CAT")
                                 << QStringList{"at 14: pattern 0 replaced"};
    QTest::newRow("both") << true << true << QByteArray("dog cats, the dog catma dog")
                          << QStringList{"at 0: pattern 0 replaced", "at 14: pattern 0 replaced",
                                         "at 24: pattern 0 replaced"};
}

// The two boxes choose how the patterns match; the replacement goes in as written.
void ReplaceTests::matchingModesReachTheRun() {
    QFETCH(bool, ignoreCase);
    QFETCH(bool, wholeWords);
    QFETCH(QByteArray, output);
    QFETCH(QStringList, log);
    WriteFile(path("in"), "Cat cats, the cat catma CAT");
    window->InputFile->setText(path("in"));
    window->OutputFile->setText(path("out"));
    window->OldMemo->setPlainText("cat");
    window->NewMemo->setPlainText("dog");
    window->IgnoreCaseBox->setChecked(ignoreCase);
    window->WholeWordsBox->setChecked(wholeWords);
    {
        ModalAnswerer boxes;
        clickReplace();
        QCOMPARE(boxes.SeenTexts(), QStringList{correctlyFinished});
    }
    QCOMPARE(ReadFile(path("out")), output);
    // Only the lines of the replacements are compared, as the summary after them is checked
    // elsewhere. A replacement too many would already have changed the output above.
    QCOMPARE(LogLinesOf(*window).mid(0, log.size()), log);
}

void ReplaceTests::traceDuringARunLogsTraceLines() {
    // 98383 bytes: three full steps of 32761 and a rest, so the run is certain to get as far as
    // the third dispatch.
    const int size = 3 * 32761 + 100;
    WriteFile(path("in"), plainInput(size));
    window->InputFile->setText(path("in"));
    window->OutputFile->setText(path("out"));

    // Tracing on at the dispatch of pass 0, off again at the one of pass 2.
    DispatchScript script;
    script.At(1, [&] { QTest::mouseClick(window->Button4, Qt::LeftButton); });
    script.At(3, [&] { QTest::mouseClick(window->Button4, Qt::LeftButton); });
    ModalAnswerer boxes;
    clickReplace();

    QCOMPARE(boxes.SeenTexts(), QStringList{correctlyFinished});
    const QString s = QString::number(size);
    // The first blank line comes from switching tracing on, and two traced lines follow for each
    // of the positions 32761 and 65522. Of the two blank lines after them one comes from switching
    // it off, the other opens the summary. Position 98283 has no lines because tracing is off by
    // then.
    QCOMPARE(LogLinesOf(*window),
             (QStringList{" ", "32761  " + s + "  -1", "32761  " + s + "  0 before read",
                          "65522  " + s + "  -1", "65522  " + s + "  0 before read", " ", " ",
                          "Found occurences:", "0 pattern 0", "0 pattern 1"}));
    QCOMPARE(ReadFile(path("out")), plainInput(size));
}

void ReplaceTests::traceBeforeReplaceIsSwitchedOff() {
    WriteFile(path("in"), plainInput(100000));
    window->InputFile->setText(path("in"));
    window->OutputFile->setText(path("out"));
    QTest::mouseClick(window->Button4, Qt::LeftButton);
    // Makes sure the click took effect; otherwise the check after the run would hold even if the
    // run never touched the flag.
    QVERIFY(TraceFlag);

    ModalAnswerer boxes;
    clickReplace();

    QCOMPARE(boxes.SeenTexts(), QStringList{correctlyFinished});
    QVERIFY(!TraceFlag);
    // One blank line only, that of the summary. The one written by the click on Button4 is gone,
    // so the run clears the log as well as the flag.
    QCOMPARE(LogLinesOf(*window),
             (QStringList{" ", "Found occurences:", "0 pattern 0", "0 pattern 1"}));
}

void ReplaceTests::outputThatCannotBeCreatedShowsTheErrorBox_data() {
    QTest::addColumn<QString>("output");
    QTest::newRow("in a missing folder") << "missing/out";
    // A folder is no existing output file: no overwrite question comes first.
    QTest::newRow("a folder") << "folder";
}

void ReplaceTests::outputThatCannotBeCreatedShowsTheErrorBox() {
    QFETCH(QString, output);
    WriteFile(path("in"), "Bonjour");
    QVERIFY(QDir(dir->path()).mkdir("folder"));
    window->InputFile->setText(path("in"));
    output = path(output);
    window->OutputFile->setText(output);

    {
        // Ends before the second answerer is created, so each of the two clicks has its own list
        // of boxes.
        ModalAnswerer boxes;
        clickReplace();

        QCOMPARE(boxes.Seen().size(), std::size_t{1});
        const SeenBox& error = boxes.Seen().front();
        QCOMPARE(error.icon, QMessageBox::Critical);
        QCOMPARE(error.title, QGuiApplication::applicationDisplayName());
        QCOMPARE(error.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // Only the file name is looked for in the text, as the remaining words may differ from one
        // system to another.
        QVERIFY2(error.text.contains(output), qPrintable(error.text));
        QVERIFY(window->Button2->isEnabled());
    }

    // The window goes on: the next click runs normally.
    window->OutputFile->setText(path("out"));
    ModalAnswerer next;
    clickReplace();
    // "out" does not exist yet, so a single box is expected. It shows that the failed command left
    // nothing behind that blocks the next one.
    QCOMPARE(next.SeenTexts(), QStringList{correctlyFinished});
}

void ReplaceTests::focusComesBackToReplaceAfterTheRun_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("message");    // the first box's text, or "" for the error box
    QTest::addColumn<QString>("focusAfter"); // the control with the window's focus at the end
    QTest::newRow("finished") << "finished" << correctlyFinished << "Button2";
    QTest::newRow("at once: replacement count") << "count" << errorDuringOperation << "Button2";
    QTest::newRow("aborted") << "aborted" << errorDuringOperation << "Button2";
    QTest::newRow("error box") << "error" << QString() << "Button2";
    // The user's own choice of focus during the run stays.
    QTest::newRow("Abort clicked") << "Abort clicked" << errorDuringOperation << "Button3";
}

// Replace has the focus from the click but is disabled during the run, and Qt moves the focus away
// from a control that is disabled. Without a step that gives it back, it would end up on some
// other control.
void ReplaceTests::focusComesBackToReplaceAfterTheRun() {
    QFETCH(QString, ending);
    QFETCH(QString, message);
    QFETCH(QString, focusAfter);
    WriteFile(path("in"), plainInput(200000));
    window->InputFile->setText(path("in"));
    window->OutputFile->setText(ending == "error" ? path("missing/out") : path("out"));
    // One replacement for the two patterns the window starts with, so the command ends before its
    // first pass.
    if (ending == "count") window->NewMemo->setPlainText("one");
    DispatchScript script;
    script.At(1, [&] {
        // Setting the flag stops the run without touching the focus; the click in the next line
        // stops it too but takes the focus to Button3. The two rows differ only in this.
        if (ending == "aborted") AbortFlag = true;
        if (ending == "Abort clicked") QTest::mouseClick(window->Button3, Qt::LeftButton);
    });

    ModalAnswerer boxes;
    clickReplace(); // a click on a button gives it the focus

    QCOMPARE(boxes.Seen().size(), std::size_t{1});
    if (!message.isEmpty()) QCOMPARE(boxes.SeenTexts().front(), message);
    QCOMPARE(boxes.Seen().front().icon,
             message.isEmpty() ? QMessageBox::Critical : QMessageBox::NoIcon);
    // The window's own focus widget, which is kept even while another window is the active one, so
    // the test does not depend on the desktop handing activation back.
    QVERIFY(window->focusWidget());
    QCOMPARE(window->focusWidget()->objectName(), focusAfter);
}

void ReplaceTests::everyBoxIsOwnedByTheWindow_data() {
    QTest::addColumn<QString>("output");  // "": none, "existing": a file, "missing/out": no folder
    QTest::addColumn<QString>("caption"); // the application title for the test, "" to keep it
    QTest::addColumn<QStringList>("boxes"); // texts, "" for the error box
    const QString question = QStringLiteral("Output file already exists ! Replace it ?");
    QTest::newRow("a plain box") << ""
                                 << "" << QStringList{"Missing output file !"};
    // The result box comes right after the question and the "Please wait ..." window.
    QTest::newRow("the result after the question")
        << "existing"
        << "" << QStringList{question, correctlyFinished};
    QTest::newRow("the error box") << "missing/out"
                                   << "" << QStringList{""};
    QTest::newRow("a long caption") << ""
                                    << "bytereplace, a caption that is far longer than the message"
                                    << QStringList{"Missing output file !"};
}

void ReplaceTests::everyBoxIsOwnedByTheWindow() {
    QFETCH(QString, output);
    QFETCH(QString, caption);
    QFETCH(QStringList, boxes);
    const QString title = QGuiApplication::applicationDisplayName();
    // The name is shared by the whole process, so the guard below restores it on every way out,
    // including a failed check.
    if (!caption.isEmpty()) QGuiApplication::setApplicationDisplayName(caption);
    const auto restoreTitle =
        qScopeGuard([&] { QGuiApplication::setApplicationDisplayName(title); });
    WriteFile(path("in"), "Bonjour");
    WriteFile(path("existing"), "old");
    window->InputFile->setText(path("in"));
    window->OutputFile->setText(output.isEmpty() ? QString() : path(output));

    // No answer is scripted. That the result box is expected after the question shows that a box
    // is accepted unless told otherwise.
    ModalAnswerer answerer;
    clickReplace();

    QCOMPARE(answerer.Seen().size(), std::size_t(boxes.size()));
    for (std::size_t i = 0; i < answerer.Seen().size(); ++i) {
        const SeenBox& box = answerer.Seen()[i];
        // An empty text stands for the error box, whose words are not fixed here; its owner and
        // width are still checked.
        if (!boxes[int(i)].isEmpty()) QCOMPARE(box.text, boxes[int(i)]);
        QCOMPARE(box.owner.data(), window.get());
        // The owner is the link between the widgets, this the one between the native windows,
        // which is what the window system uses to keep a box above its window.
        QCOMPARE(box.transientParent.data(), window->windowHandle());
        // The caption, in a bold title font, beside the window icon and three title buttons.
        QFont titleFont = QApplication::font();
        titleFont.setBold(true);
        // Measured for each box from its own title, so the long caption raises the demand while
        // the question, titled "Error", needs little. The message in that row is short, so the
        // width cannot come from the text alone.
        const int captionRoom = QFontMetrics(titleFont).horizontalAdvance(box.title) + 4 * 20;
        QVERIFY2(box.width >= captionRoom, qPrintable(QString("%1 px for \"%2\", %3 needed")
                                                          .arg(box.width)
                                                          .arg(box.title)
                                                          .arg(captionRoom)));
    }
}

// Expands to the program's entry point for this class. The include after it brings in the code
// Qt's moc generates, needed because a class with Q_OBJECT is defined in a source file and not in
// a header.
WINDOW_TEST_MAIN(ReplaceTests)
#include "replace_tests.moc"
