// The log memo beyond what a run writes: what the user types stays and later lines go after
// it, typing goes in at the caret, lines are copied with Ctrl+C up to a size and saved to a
// file beyond it, the view follows its newest line only from the bottom, the line store
// keeps every line intact across its blocks, and a run whose log cannot be kept whole still
// shows its start, the marker and its summary. Once the log no longer keeps every line: the
// rows stay within their limit, the width follows the widest row kept, the marker counts the
// missing lines in plain words and takes no edit, Save and Copy give the rows shown, Clear
// leaves no marker behind, and the model stays sound while lines are dropped between two
// publications. The copy limit holds the copied text, line breaks included, to the byte.
#include "LineStore.h"
#include "LogMemoDisplay.h"
#include "ModalAnswerer.h"
#include "ScratchWithRoom.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <string>
#include <vector>

// Each test opens a fresh window and drives its log memo, either directly with Add and
// ShowNewLines or through a LogMemoDisplay as a run does. The results are read back from the list
// model, the scroll bars, the clipboard or a saved file. Tests about an incomplete log first give
// the line store tiny limits, so that a few hundred short lines overflow it instead of gigabytes.
// Lines are published with ShowNewLines or Flush before rows are checked, because the view is
// brought up to date in steps and not at each added line.
class LogMemoTests : public QObject {
    Q_OBJECT

  private slots:
    void typedTextStaysUntilTheNextRun();
    void copiesTheSelectedLines();
    void followsTheNewestLine();
    void storeKeepsLinesAcrossBlocks();
    void typedKeyGoesInAtTheCaret();
    // Qt Test pairs a slot with its data by name: the function ending in _data fills the table,
    // and the slot without that ending runs once for each row. Rename both together.
    void scrolledBackViewStaysDuringARun_data();
    void scrolledBackViewStaysDuringARun();
    void copyBeyondTheLimitOffersToSave();
    void saveLogWritesEveryLine();
    void runWithAFailingTemporaryFileShowsWhereLinesStopped();
    void incompleteLogStaysWithinTheRowLimit_data();
    void incompleteLogStaysWithinTheRowLimit();
    void markerCountsTheLinesNotKept();
    void horizontalRangeFollowsTheLongestKeptLine_data();
    void horizontalRangeFollowsTheLongestKeptLine();
    void markerRowCannotBeEdited();
    void saveAndCopyOfAnIncompleteLogGiveTheRowsShown();
    void copyLimitCountsTheLineBreaks();
    void clearAfterAnIncompleteRunLeavesNoMarker();
    void modelHoldsWhileLinesAreDroppedBetweenPublications();
    void viewStaysWhileTheUserHoldsIt_data();
    void viewStaysWhileTheUserHoldsIt();
    void returnOnAMiddleLineAddsNoLine();
    void copyWithoutASelectionCopiesTheCurrentRow();
};

namespace {
// Small limits that make the log stop keeping every line after its fourth: blocks of 64
// bytes, a tail budget of 160, and a row limit of 4 plus what the tail can hold.
constexpr int rowLimit = 230;
// The row limit is a sum: 4 rows before the marker, 64 for a block, 160 for the tail and 2 more
// make 230. Changing the block or tail size without the row limit moves the marker away from row
// 4, where several tests expect it.
LineStore::Limits rowLimitedLimits() {
    LineStore::Limits limits;
    limits.blockBytes = 64;
    limits.memoryBytes = std::size_t{1} << 20;
    limits.tailBytes = 160;
    limits.maxRows = rowLimit;
    return limits;
}
// The number is spelled out here because the text is compared with the marker as shown; it must
// change together with rowLimit.
const QString rowLimitReason = QStringLiteral("the log holds at most 230 lines");

// Configuring also leaves the memo without the empty line a fresh window starts with: tests that
// come through here find their first added line at row 0 without calling Clear.
void configure(LogMemo* memo, LineStore::Limits limits) {
    // The store gets a function that opens the temporary file, not an open file. A function of
    // this kind reports failure by filling in the error text and returning null, as the test with
    // the failing file does.
    memo->Lines()->Configure(limits, [](std::string& error) {
        return OpenScratchFile(QDir::tempPath().toStdString(), error);
    });
}

// Reads through the model, so the result has the marker row in its place among the kept lines,
// just as the view shows it.
QStringList rowsOf(const LogMemo* memo) {
    QStringList rows;
    for (int row = 0; row < memo->Lines()->rowCount(); ++row)
        rows.append(memo->Lines()->Text(row));
    return rows;
}

// Gives the marker's row, -1 for none and -2 for more than one, so a check for a positive row or
// for row 4 fails in both bad cases. The marker is known by its opening dashes alone; test lines
// must not start with them.
int markerRowOf(const LogMemo* memo) {
    const QStringList rows = rowsOf(memo);
    int found = -1;
    for (int row = 0; row < rows.size(); ++row)
        if (rows[row].startsWith("--- ")) {
            if (found >= 0) return -2; // two markers
            found = row;
        }
    return found;
}

// Makes the row current, starts editing it and finds the editor among the memo's descendants. The
// result is null when the row refuses an edit, so callers check it before typing.
QLineEdit* openEditor(LogMemo* memo, int row) {
    const QModelIndex index = memo->Lines()->index(row);
    memo->setCurrentIndex(index);
    memo->edit(index);
    return memo->findChild<QLineEdit*>();
}

// A run's replacement lines, fed through its display as the engine feeds them: one update
// each, then a flush. Numbered on from where the last call stopped.
class RunFeed {
  public:
    // Clearing at construction starts the log as a run does and removes the window's opening empty
    // line, so row n holds the replacement numbered n.
    explicit RunFeed(LogMemo* memo) : FDisplay(memo) { FDisplay.Clear(0); }

    // The counter lives in the object, so a second call goes on with the next position: 3000 lines
    // and then 2000 give positions 0 to 4999. The flush at the end publishes what the updates may
    // still hold back.
    void AddLines(int count) {
        for (int i = 0; i < count; ++i) {
            FDisplay.Add(LogEvent::Replacement(FNext++, 0));
            FDisplay.Update();
        }
        FDisplay.Flush();
    }

  private:
    LogMemoDisplay FDisplay;
    int FNext = 0;
};
} // namespace

// A fresh window's log has one empty line at row 0, which is where the first note is typed. The
// run at the end has to remove the typed lines, while the Trace button has to add after them.
void LogMemoTests::typedTextStaysUntilTheNextRun() {
    auto window = ShowFreshWindow();
    LogMemo* memo = window->Memo1;
    QLineEdit* editor = openEditor(memo, 0);
    QVERIFY(editor);
    QTest::keyClicks(editor, "my note");
    QTest::keyClick(editor, Qt::Key_Return); // ends the line and opens the next one
    QTRY_COMPARE(memo->Lines()->rowCount(), 2);
    // The new line's editor is taken from the keyboard focus and not searched for in the memo: Qt
    // deletes a closed editor later, so a search could still find the first one.
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor && editor->parentWidget() == memo->viewport());
    QTest::keyClicks(editor, "second");
    // No Return follows "second", so the click on the button has to end that edit as well; the
    // typed text must be in the log before the trace line is added.
    QTest::mouseClick(window->Button4, Qt::LeftButton); // Trace: its line goes after them
    QTRY_COMPARE(LogLinesOf(*window), (QStringList{"my note", "second", " "}));

    QTemporaryDir dir;
    // "un " takes bytes 0 to 2, so "chien" starts at 3: one hit for pattern 1 and none for pattern
    // 0, which the summary still lists with a count of 0.
    WriteFile(dir.filePath("in"), "un chien");
    window->InputFile->setText(dir.filePath("in"));
    window->OutputFile->setText(dir.filePath("out"));
    ModalAnswerer boxes;
    QTest::mouseClick(window->Button2, Qt::LeftButton);
    QCOMPARE(boxes.SeenTexts(), QStringList{"Correctly finished"});
    QCOMPARE(LogLinesOf(*window), (QStringList{"at 3: pattern 1 replaced", " ",
                                               "Found occurences:", "0 pattern 0", "1 pattern 1"}));
}

void LogMemoTests::copiesTheSelectedLines() {
    auto window = ShowFreshWindow();
    LogMemo* memo = window->Memo1;
    for (const char* line : {"first", "second", "third", "fourth"})
        memo->Add(line);
    memo->ShowNewLines();
    // Click on the line of "second", shift-click on the line of "fourth", as the user does.
    const QRect second = memo->visualRect(memo->Lines()->index(2));
    // Row 0 is the opening empty line, so the four added lines are rows 1 to 4 and "fourth" is at
    // index 4, not 3.
    const QRect fourth = memo->visualRect(memo->Lines()->index(4));
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, Qt::ShiftModifier, fourth.center());
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("second\nthird\nfourth"));

    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    // The text starts with a line break because the opening empty line is selected too and
    // contributes an empty first line.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("\nfirst\nsecond\nthird\nfourth"));
}

void LogMemoTests::followsTheNewestLine() {
    auto window = ShowFreshWindow();
    LogMemoDisplay display(window->Memo1);
    // Without this the opening empty line would stay at row 0, and the count below would be 5001.
    display.Clear(0);
    for (int i = 0; i < 5000; ++i) {
        display.Add(LogEvent::Replacement(i, 0));
        display.Update();
    }
    display.Flush();
    LogMemo* memo = window->Memo1;
    QCOMPARE(memo->Lines()->rowCount(), 5000);
    const QRect newest = memo->visualRect(memo->Lines()->index(4999));
    QVERIFY(memo->viewport()->rect().contains(newest));
    // Looks the position up in the other direction as well: the point at the middle of the newest
    // line's rectangle has to lead back to that same row.
    QCOMPARE(memo->indexAt(newest.center()).row(), 4999);
    QCOMPARE(memo->verticalScrollBar()->value(), memo->verticalScrollBar()->maximum());
}

void LogMemoTests::storeKeepsLinesAcrossBlocks() {
    LineStore store;
    std::vector<std::string> expected;
    // Lines that end exactly at, cross and exceed the 1 MiB blocks, empty ones between.
    const std::size_t block = std::size_t{1} << 20;
    for (const std::size_t length :
         {block - 10, std::size_t{10}, std::size_t{0}, std::size_t{7}, block + 5, std::size_t{0},
          std::size_t{30}, block, std::size_t{1}}) {
        expected.push_back(std::string(length, static_cast<char>('a' + expected.size())));
        store.Append(expected.back());
    }
    // Replaces a line of 7 bytes that lies between an empty line and one longer than a block; the
    // comparison that follows shows that the neighbours are untouched.
    store.Replace(3, "edited");
    expected[3] = "edited";
    QCOMPARE(store.Count(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        QVERIFY2(store.Line(i) == expected[i], qPrintable(QString("line %1").arg(i)));
    QCOMPARE(store.LongestLine(), std::size_t{4});
    store.Clear();
    QCOMPARE(store.Count(), std::size_t{0});
    // Asking for a line of an empty store is allowed and gives an empty text.
    QVERIFY(store.Line(0).empty());
}

// The first key is sent to the memo, which has to open the editor and pass the key on. It must
// land after the existing text: had the editor kept the text selected, the "x" would have replaced
// it.
void LogMemoTests::typedKeyGoesInAtTheCaret() {
    auto window = ShowFreshWindow();
    LogMemo* memo = window->Memo1;
    memo->Add("at 12: pattern 0 replaced");
    memo->ShowNewLines();
    memo->setFocus();
    memo->setCurrentIndex(memo->Lines()->index(1));
    QTest::keyClick(memo, Qt::Key_X);
    auto* editor = memo->findChild<QLineEdit*>();
    QVERIFY(editor);
    QTest::keyClicks(editor, "yz");
    QCOMPARE(editor->text(), QStringLiteral("at 12: pattern 0 replacedxyz"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Retried for a while, since the edited text may reach the model only when events have been
    // handled.
    QTRY_COMPARE(memo->Lines()->Text(1), QStringLiteral("at 12: pattern 0 replacedxyz"));
}

// Three ways for a user to leave the bottom. Each reaches the scroll bar by another path, and each
// must stop the view from following.
void LogMemoTests::scrolledBackViewStaysDuringARun_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("wheel") << "wheel";
    QTest::newRow("Home") << "home";
    QTest::newRow("thumb dragged up") << "thumb";
}

void LogMemoTests::scrolledBackViewStaysDuringARun() {
    QFETCH(QString, how);
    auto window = ShowFreshWindow();
    LogMemo* memo = window->Memo1;
    RunFeed feed(memo);
    feed.AddLines(3000);
    QScrollBar* bar = memo->verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());

    if (how == "wheel") {
        const QPointF centre = QRectF(memo->viewport()->rect()).center();
        // Qt counts 120 units for one notch of a usual wheel, so 360 is three notches; a positive
        // value scrolls up, away from the newest line.
        QWheelEvent wheel(centre, memo->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, 360),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(memo->viewport(), &wheel);
    } else if (how == "home") {
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_Home);
    } else {
        // The thumb stays pressed while the next lines come in, as in a real drag; it is released
        // only before the return to the bottom.
        bar->setSliderDown(true);
        bar->setSliderPosition(1000);
    }
    const int scrolledTo = bar->value();
    QVERIFY2(scrolledTo < bar->maximum(), qPrintable(QString::number(scrolledTo)));
    // The top row is remembered along with the bar's value: an unchanged value alone would not
    // show that the same lines are still in view.
    const int topRow = memo->indexAt(QPoint(1, 1)).row();
    feed.AddLines(2000);
    // A scroll to the bottom that was put off to a later frame would go unnoticed without this
    // wait of 32 ms.
    QTest::qWait(2 * 16); // frames go by
    QCOMPARE(bar->value(), scrolledTo);
    QCOMPARE(memo->indexAt(QPoint(1, 1)).row(), topRow);

    // Back at the bottom, the view follows again.
    bar->setSliderDown(false);
    bar->setValue(bar->maximum());
    // Following is not switched off for good by scrolling back: a bar at its maximum when lines
    // arrive is enough to resume it.
    feed.AddLines(500);
    QCOMPARE(bar->value(), bar->maximum());
    const QRect newest = memo->visualRect(memo->Lines()->index(memo->Lines()->rowCount() - 1));
    QVERIFY(memo->viewport()->rect().contains(newest));
}

void LogMemoTests::copyBeyondTheLimitOffersToSave() {
    auto window = ShowFreshWindow();
    LogMemo* memo = window->Memo1;
    // The first entry stands for the opening empty line, which selecting everything includes.
    QStringList expected{""};
    for (int i = 0; i < 200; ++i) {
        expected.append(QString("at %1: pattern 0 replaced").arg(i * 7));
        memo->Add(expected.back().toStdString());
    }
    memo->ShowNewLines();
    // The shortest of the 200 lines, "at 0: pattern 0 replaced", has 24 bytes, so the selection is
    // at least 4800 bytes and well over this limit.
    memo->SetCopyLimit(1000);
    QGuiApplication::clipboard()->setText("before");
    QTemporaryDir dir;
    const QString saved = dir.filePath("log.txt");

    ModalAnswerer boxes;
    // The answers must be queued before the key press: the modal windows open inside it, and the
    // call does not return until they are closed. The message box comes first, then the file
    // dialog.
    boxes.ThenClick(QMessageBox::Save);
    boxes.Then([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        dialog->selectFile(saved);
        // The cast is needed because accept is protected in QFileDialog but public in QDialog; the
        // call is virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);

    QCOMPARE(boxes.Seen().size(), std::size_t{1});
    QVERIFY2(boxes.Seen().front().text.startsWith("The selection is too large to copy"),
             qPrintable(boxes.Seen().front().text));
    // A refused copy leaves the clipboard as it was, also when the user goes on to save.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    // The saved file ends its last line with a line break; the copied text further down does not.
    QCOMPARE(ReadFile(saved), (expected.join('\n') + '\n').toUtf8());

    // Within the limit the same selection is copied.
    memo->SetCopyLimit(LogMemo::defaultCopyLimit);
    // The selection from before is still there, so raising the limit is the one difference between
    // this copy and the refused one.
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), expected.join('\n'));
}

void LogMemoTests::saveLogWritesEveryLine() {
    auto window = ShowFreshWindow();
    LogMemo* memo = window->Memo1;
    // Limits small enough that most lines are in the temporary file when saved.
    LineStore::Limits limits;
    limits.blockBytes = 256;
    limits.memoryBytes = 1024;
    memo->Lines()->Configure(limits, [](std::string& error) {
        return OpenScratchWithRoom(QDir::tempPath().toStdString(), error);
    });
    QByteArray expected;
    for (int i = 0; i < 5000; ++i) {
        const std::string line = i % 100 == 0 ? std::string() : "line " + std::to_string(i);
        memo->Add(line);
        expected += QByteArray::fromStdString(line) + '\n';
    }
    memo->ShowNewLines();
    // Shows that lines really went to the temporary file; otherwise the comparison would test just
    // the lines held in memory.
    QVERIFY(memo->Lines()->Store().ScratchBytes() > 0);
    QTemporaryDir dir;
    QString error;
    QVERIFY2(memo->SaveLogTo(dir.filePath("log.txt"), error), qPrintable(error));
    QCOMPARE(ReadFile(dir.filePath("log.txt")), expected);

    // Saving into a folder that does not exist has to fail with a message and must not create the
    // folder.
    QVERIFY(!memo->SaveLogTo(dir.filePath("missing/log.txt"), error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(dir.filePath("missing")));
}

// The log loses lines here, but the run does not: the output is complete and the usual closing
// message appears. The lost lines show in the marker alone.
void LogMemoTests::runWithAFailingTemporaryFileShowsWhereLinesStopped() {
    auto window = ShowFreshWindow();
    LineStore::Limits limits;
    limits.blockBytes = 512;
    limits.memoryBytes = 4096;
    limits.tailBytes = 2048;
    window->Memo1->Lines()->Configure(limits, [](std::string& error) {
        error = "could not be created in /nowhere (No such file or directory)";
        return nullptr;
    });
    QTemporaryDir dir;
    // Each "un chien " is 9 bytes, so occurrence n is at 9n + 3 and "Bonjour" follows at 45000.
    // The closing words hold no pattern, which keeps the last occurrence away from the end of the
    // input.
    const QByteArray input = QByteArray("un chien ").repeated(5000) + "Bonjour " + "fin du texte";
    WriteFile(dir.filePath("in"), input);
    window->InputFile->setText(dir.filePath("in"));
    window->OutputFile->setText(dir.filePath("out"));

    ModalAnswerer boxes;
    QTest::mouseClick(window->Button2, Qt::LeftButton);

    QCOMPARE(boxes.SeenTexts(), QStringList{"Correctly finished"});
    QCOMPARE(ReadFile(dir.filePath("out")),
             QByteArray("un loup ").repeated(5000) + "Salut les coains " + "fin du texte");
    const QStringList lines = LogLinesOf(*window);
    const LineStore& store = window->Memo1->Lines()->Store();
    QVERIFY(!store.Complete());
    // The store counts the marker as a row of its own, so its count matches the rows shown and not
    // the number of log lines kept.
    QCOMPARE(lines.size(), static_cast<qsizetype>(store.Count()));
    const int marker = static_cast<int>(store.MarkerRow());
    QCOMPARE(lines.first(), QStringLiteral("at 3: pattern 1 replaced"));
    // Nothing is missing before the marker, so a row's number is also its occurrence's number: row
    // 10 would read "at 93".
    QCOMPARE(lines[marker - 1], QString("at %1: pattern 1 replaced").arg((marker - 1) * 9 + 3));
    // The reason is put together from the marker's own words and the text the opening function
    // left in its error argument, which therefore starts with "could not".
    QCOMPARE(lines[marker], QString("--- %1 lines not kept here: the log's temporary file could "
                                    "not be created in /nowhere (No such file or directory) ---")
                                .arg(store.LinesNotKept()));
    QCOMPARE(lines.mid(lines.size() - 5),
             (QStringList{QString("at %1: pattern 0 replaced").arg(5000 * 9), " ",
                          "Found occurences:", "1 pattern 0", "5000 pattern 1"}));
    // The lines kept after the marker are the newest ones, in order.
    for (int row = marker + 1; row < lines.size() - 5; ++row) {
        // Counts back from the five closing rows: the row just before them is occurrence 4999, at
        // 4999 * 9 + 3 = 44994. A gap or a swapped pair among the newest lines breaks the
        // sequence.
        const int occurrence = 5000 - static_cast<int>(lines.size() - 5 - row);
        QCOMPARE(lines[row], QString("at %1: pattern 1 replaced").arg(occurrence * 9 + 3));
    }
}

void LogMemoTests::incompleteLogStaysWithinTheRowLimit_data() {
    QTest::addColumn<int>("length"); // of every line; -1: lengths 0 to 90 in turn
    // Very short lines strain the row limit most: the fewer bytes a line has, the more lines fit
    // into a tail that is measured in bytes.
    QTest::newRow("empty lines") << 0;
    QTest::newRow("one-byte lines") << 1;
    QTest::newRow("lines of mixed lengths") << -1;
}

void LogMemoTests::incompleteLogStaysWithinTheRowLimit() {
    QFETCH(int, length);
    auto window = ShowFreshWindow();
    LogMemo* memo = window->Memo1;
    configure(memo, rowLimitedLimits());
    for (int i = 0; i < 20'000; ++i) {
        // The mixed lengths run from 0 to 90, so some lines are longer than the 64-byte block.
        memo->Add(std::string(length >= 0 ? length : i % 91, 'x'));
        // 97 and 91 have no common factor, so the publications fall on lines of each length in
        // turn and not on the same few. The limit has to hold at each of them, not just at the
        // end.
        if (i % 97 == 0) {
            memo->ShowNewLines();
            QVERIFY2(memo->Lines()->rowCount() <= rowLimit,
                     qPrintable(QString::number(memo->Lines()->rowCount())));
        }
    }
    memo->ShowNewLines();
    QVERIFY(memo->Lines()->rowCount() <= rowLimit);
    QVERIFY(memo->verticalScrollBar()->maximum() < rowLimit);
    const int marker = markerRowOf(memo);
    QCOMPARE(marker, 4);
    QVERIFY2(
        memo->Lines()->Text(marker).endsWith(" lines not kept here: " + rowLimitReason + " ---"),
        qPrintable(memo->Lines()->Text(marker)));
}

void LogMemoTests::markerCountsTheLinesNotKept() {
    auto window = ShowFreshWindow();
    LogMemo* memo = window->Memo1;
    configure(memo, rowLimitedLimits());
    // Four lines fill the part before the marker, so the fifth is the first to land after it.
    for (const char* line : {"one", "two", "three", "four", "five"})
        memo->Add(line);
    memo->ShowNewLines();
    // The marker is there before any line is missing: it never counts nought.
    QCOMPARE(
        rowsOf(memo),
        (QStringList{"one", "two", "three", "four",
                     "--- From here on only the newest lines are kept: " + rowLimitReason + " ---",
                     "five"}));
    // A line longer than a block gets a block of its own, so one line goes when the tail
    // fills: "five" and the long line are in it.
    const std::string longLine(100, 'L');
    memo->Add(longLine);
    QStringList shorter;
    // Seven is just an upper bound: the loop stops at the first publication whose marker counts
    // one missing line. The space after the 1 in the comparison keeps 10 or more from matching.
    for (int i = 0; i < 7; ++i) {
        shorter.append(QString("short %1").arg(i));
        memo->Add(shorter.back().toStdString());
        memo->ShowNewLines();
        if (markerRowOf(memo) >= 0 && memo->Lines()->Text(4).startsWith("--- 1 ")) break;
    }
    QCOMPARE(memo->Lines()->Text(4), "--- 1 line not kept here: " + rowLimitReason + " ---");
    // The long line now directly follows the marker, which shows that the missing line is "five",
    // the oldest in the tail.
    QCOMPARE(rowsOf(memo).mid(5).first(), QString::fromStdString(longLine));
    // Forty more lines push out the long line's block and others, so the count goes past one and
    // the wording has to change to the plural.
    for (int i = 0; i < 40; ++i)
        memo->Add("more");
    memo->ShowNewLines();
    QVERIFY2(memo->Lines()->Text(4).contains(QRegularExpression("^--- [0-9]+ lines not kept")),
             qPrintable(memo->Lines()->Text(4)));
    QVERIFY(!memo->Lines()->Text(4).startsWith("--- 0 "));
}

void LogMemoTests::horizontalRangeFollowsTheLongestKeptLine_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("the longest line dropped, a kept one longer than the marker") << "dropped";
    QTest::newRow("the longest line dropped, the newest line the longest kept") << "newest";
    QTest::newRow("the longest line before the marker") << "head";
    QTest::newRow("short lines, the marker the widest row") << "short";
    QTest::newRow("a line after the marker edited to be the longest") << "edited tail";
    QTest::newRow("a line before the marker edited to be the longest") << "edited head";
    QTest::newRow("a line before the marker edited, then the longest dropped")
        << "edited head, then dropped";
}

// The width has to shrink when the widest line is dropped, yet still cover the widest of the rows
// before the marker, the marker itself, the tail and edited lines. Each data row makes another of
// these the widest at the end.
void LogMemoTests::horizontalRangeFollowsTheLongestKeptLine() {
    QFETCH(QString, what);
    auto window = ShowFreshWindow();
    LogMemo* memo = window->Memo1;
    LineStore::Limits limits = rowLimitedLimits();
    limits.blockBytes = 512;
    limits.tailBytes = 2048;
    // The same sum as in the small limits: 4 + 512 + 2048 + 2 = 2566 rows, which again puts the
    // marker at row 4. The blocks are larger so that a line of 400 bytes fits into one.
    limits.maxRows = 4 + limits.blockBytes + limits.tailBytes + 2;
    configure(memo, limits);
    const std::string head = what == "head" ? std::string(300, 'H') : "head";
    for (int i = 0; i < 4; ++i)
        memo->Add(i == 1 ? head : "head");
    const bool shortLines = what == "short";
    // First line after the marker, so the first to be dropped. With 400 letters it is the widest
    // row until then, except where short lines are wanted and the marker is to be the widest.
    memo->Add(std::string(shortLines ? 20 : 400, 'D')); // goes when the tail fills
    memo->Add(std::string(shortLines ? 20 : 250, 'K'));
    if (what == "edited head, then dropped") {
        // Published first so that row 2 is in the model to be edited. The edited line has 300
        // letters, less than the 400 of the line that is still there and will be dropped later.
        memo->ShowNewLines();
        QVERIFY(memo->Lines()->setData(memo->Lines()->index(2), QString(300, 'E')));
    }
    if (what == "dropped") {
        // A line wider than the marker comes in before the longest line goes, and stays.
        for (int i = 0; i < 30; ++i)
            memo->Add("tail line " + std::to_string(i));
        // So far the tail holds 400 + 250 + 350 + 300 = 1300 bytes of text, under its 2048, so the
        // longest line is still present when this one arrives.
        memo->Add(std::string(300, 'M'));
        memo->ShowNewLines();
        QVERIFY(rowsOf(memo).contains(QString(400, 'D')));
        // Adds and publishes one line at a time to stop right after the longest line goes, while
        // the newer line of 300 is still kept. The bound of 1000 just ends the loop if the line
        // should stay.
        for (int i = 0; i < 1000 && rowsOf(memo).contains(QString(400, 'D')); ++i) {
            memo->Add("more " + std::to_string(i));
            memo->ShowNewLines();
        }
        QVERIFY(rowsOf(memo).contains(QString(300, 'M')));
    } else {
        // These lines come to 7690 bytes, several times the tail's budget, so the lines added
        // before them after the marker are gone afterwards.
        for (int i = 0; i < 600; ++i)
            memo->Add("tail line " + std::to_string(i));
        memo->Add(std::string(shortLines ? 20 : 250, 'K')); // the newest: kept
    }
    memo->ShowNewLines();
    const int marker = markerRowOf(memo);
    QCOMPARE(marker, 4);
    QVERIFY(!rowsOf(memo).contains(QString(shortLines ? 20 : 400, 'D')));
    const int last = memo->Lines()->rowCount() - 1;
    if (what == "edited tail" || what == "edited head") {
        // The edited row is the one before the newest, or row 2 ahead of the marker. At 500
        // letters it is longer than any line added before.
        const QModelIndex index = memo->Lines()->index(what == "edited tail" ? last - 1 : 2);
        QVERIFY(memo->Lines()->setData(index, QString(500, 'E')));
        memo->ShowNewLines();
    }

    const QStringList rows = rowsOf(memo);
    // Measured from the rows in pixels with the memo's own font, independently of the width the
    // memo keeps for itself.
    int widest = 0;
    for (const QString& row : rows)
        widest = std::max(widest, memo->fontMetrics().horizontalAdvance(row));
    const QScrollBar* bar = memo->horizontalScrollBar();
    // The bar's maximum is the largest offset of the left edge; adding the viewport's width gives
    // the rightmost pixel that can be brought into view.
    const int reach = bar->maximum() + memo->viewport()->width();
    // Every kept line can be scrolled to its end, and the range ends soon after the widest.
    QVERIFY2(reach >= widest, qPrintable(QString("%1 < %2").arg(reach).arg(widest)));
    // At a maximum of 0 all rows fit and the reach is simply the viewport's width, which says
    // nothing about the widest row. The upper bound is therefore checked only when there is
    // something to scroll.
    if (bar->maximum() > 0) {
        QVERIFY2(reach <= widest + 4 * memo->fontMetrics().averageCharWidth(),
                 qPrintable(QString("%1 > %2").arg(reach).arg(widest)));
    }
}

void LogMemoTests::markerRowCannotBeEdited() {
    auto window = ShowFreshWindow();
    LogMemo* memo = window->Memo1;
    configure(memo, rowLimitedLimits());
    for (int i = 0; i < 1000; ++i)
        memo->Add("line " + std::to_string(i));
    memo->ShowNewLines();
    const int marker = markerRowOf(memo);
    // Strictly positive also excludes the results for no marker and for two.
    QVERIFY(marker > 0);
    const QString text = memo->Lines()->Text(marker);
    const QModelIndex index = memo->Lines()->index(marker);
    memo->setFocus();
    memo->setCurrentIndex(index);
    QTest::keyClick(memo, Qt::Key_X);
    QVERIFY(!memo->findChild<QLineEdit*>());
    QTest::mouseDClick(memo->viewport(), Qt::LeftButton, {}, memo->visualRect(index).center());
    QVERIFY(!memo->findChild<QLineEdit*>());
    // Goes past the view straight to the model, which has to refuse the change by itself and not
    // rely on the editor staying closed.
    QVERIFY(!memo->Lines()->setData(index, "changed"));
    QCOMPARE(memo->Lines()->Text(marker), text);
    // The line before it still takes an edit.
    memo->setCurrentIndex(memo->Lines()->index(marker - 1));
    // Shows that the refusal belongs to the marker's row and that the key does open an editor
    // elsewhere, so the missing editor above is no accident of focus.
    QTest::keyClick(memo, Qt::Key_X);
    QVERIFY(memo->findChild<QLineEdit*>());
}

void LogMemoTests::saveAndCopyOfAnIncompleteLogGiveTheRowsShown() {
    auto window = ShowFreshWindow();
    LogMemo* memo = window->Memo1;
    configure(memo, rowLimitedLimits());
    // Every tenth line is empty, so a save or copy that skipped empty rows would give a different
    // text.
    for (int i = 0; i < 3000; ++i)
        memo->Add(i % 10 == 0 ? std::string() : "line " + std::to_string(i));
    memo->Add("the last line");
    memo->ShowNewLines();
    const QStringList rows = rowsOf(memo);
    QCOMPARE(markerRowOf(memo), 4);
    QCOMPARE(rows.last(), QStringLiteral("the last line"));

    QTemporaryDir dir;
    QString error;
    QVERIFY2(memo->SaveLogTo(dir.filePath("log.txt"), error), qPrintable(error));
    // The marker is written like any other row, so the saved text itself tells the reader where
    // lines are missing.
    QCOMPARE(ReadFile(dir.filePath("log.txt")), (rows.join('\n') + '\n').toUtf8());

    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), rows.join('\n'));
    // A selection from the marker to the end.
    memo->selectionModel()->select(
        QItemSelection(memo->Lines()->index(4), memo->Lines()->index(rows.size() - 1)),
        QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    // The selection begins on the marker itself: its text is copied too, though it is no line of
    // the run.
    QCOMPARE(QGuiApplication::clipboard()->text(), rows.mid(4).join('\n'));
}

void LogMemoTests::copyLimitCountsTheLineBreaks() {
    auto window = ShowFreshWindow();
    LogMemo* memo = window->Memo1;
    // Removes the opening empty line, which would otherwise add a line break to the counted text.
    memo->Clear();
    const QStringList lines{"first", "", "third line", "fourth"};
    for (const QString& line : lines)
        memo->Add(line.toStdString());
    memo->ShowNewLines();
    // The lines have 5, 0, 10 and 6 bytes, 21 in all, and three breaks make 24. A limit of 24
    // passes and 23 does not; a count without the breaks would let 23 pass.
    const QString copied = lines.join('\n');
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);

    // Exactly the limit: copied.
    memo->SetCopyLimit(static_cast<uint64_t>(copied.size()));
    QGuiApplication::clipboard()->setText("before");
    {
        ModalAnswerer boxes;
        QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(boxes.Seen().size(), std::size_t{0});
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    }
    // One byte over: refused, and Cancel opens no dialog.
    memo->SetCopyLimit(static_cast<uint64_t>(copied.size() - 1));
    QGuiApplication::clipboard()->setText("before");
    ModalAnswerer boxes;
    boxes.ThenClick(QMessageBox::Cancel);
    // A trap: nothing should open after Cancel. If a window does, it is closed first so that the
    // test cannot hang in it, and then the test fails.
    boxes.Then([](QWidget* modal) {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        QFAIL(qPrintable(QString("a second modal window: ") + modal->metaObject()->className()));
    });
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(boxes.Seen().size(), std::size_t{1});
    QVERIFY(boxes.Seen().front().text.startsWith("The selection is too large to copy"));
    // The trap is still waiting, which proves that no second window came.
    QCOMPARE(boxes.Unanswered(), 1);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

// The second run is tiny, so rows, a marker or a scroll range left over from the first one would
// stand out.
void LogMemoTests::clearAfterAnIncompleteRunLeavesNoMarker() {
    auto window = ShowFreshWindow();
    LogMemo* memo = window->Memo1;
    configure(memo, rowLimitedLimits());
    LogMemoDisplay display(memo);
    display.Clear(0);
    for (int i = 0; i < 3000; ++i) {
        display.Add(LogEvent::Replacement(i, 0));
        display.Update();
    }
    display.Flush();
    QVERIFY(markerRowOf(memo) > 0);

    display.Clear(0);
    for (const LogEvent& event : {LogEvent::Replacement(5, 1), LogEvent::SummaryHeading()}) {
        display.Add(event);
        display.Update();
    }
    display.Flush();
    QCOMPARE(rowsOf(memo), (QStringList{"at 5: pattern 1 replaced", "Found occurences:"}));
    // Two rows fit into the view, so a maximum above 0 would be left from the 3000 lines before.
    QCOMPARE(memo->verticalScrollBar()->maximum(), 0);
}

void LogMemoTests::modelHoldsWhileLinesAreDroppedBetweenPublications() {
    auto window = ShowFreshWindow();
    LogMemo* memo = window->Memo1;
    configure(memo, rowLimitedLimits());
    // Qt's tester listens to the model's signals and checks that row counts and announced
    // insertions and removals agree. In this mode it reports a mismatch as a failure of the
    // running test.
    QAbstractItemModelTester tester(memo->Lines(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    int next = 0;
    // Gaps of a few lines, then of far more than the tail holds, then a few again.
    for (const int gap : {1, 3, 2, 500, 7, 1000, 1, 0, 2000, 5}) {
        for (int i = 0; i < gap; ++i)
            memo->Add("line " + std::to_string(next++));
        // The third publication follows the sixth line, so the marker row comes in between two
        // small steps. The gap of 0 publishes with nothing new, and the last row must stay as it
        // was.
        memo->ShowNewLines();
        // The tester records a failure but cannot leave this function, so the loop asks for it and
        // stops at the first bad step.
        if (QTest::currentTestFailed()) return;
        QCOMPARE(memo->Lines()->Text(memo->Lines()->rowCount() - 1),
                 QString("line %1").arg(next - 1));
    }
    memo->Clear();
    memo->Add("after");
    memo->ShowNewLines();
    QCOMPARE(rowsOf(memo), QStringList{"after"});
}

void LogMemoTests::viewStaysWhileTheUserHoldsIt_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("thumb held at the bottom") << "thumb";
    QTest::newRow("a line being edited") << "edit";
}

// In both cases the view is at the bottom, where it would normally follow; the pressed thumb or
// the open editor alone has to hold it still.
void LogMemoTests::viewStaysWhileTheUserHoldsIt() {
    QFETCH(QString, how);
    auto window = ShowFreshWindow();
    LogMemo* memo = window->Memo1;
    RunFeed feed(memo);
    feed.AddLines(300);
    QScrollBar* bar = memo->verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());
    QString typed;
    if (how == "thumb") {
        bar->setSliderDown(true);
    } else {
        typed = memo->Lines()->Text(memo->Lines()->rowCount() - 3) + " typed";
        // The third row from the end is already in view, so opening the editor there does not
        // carry the view away from the bottom.
        QLineEdit* editor = openEditor(memo, memo->Lines()->rowCount() - 3);
        QVERIFY(editor);
        // Moves the caret to the end and drops the selection; text typed over a selection would
        // replace the line.
        editor->end(false);
        QTest::keyClicks(editor, " typed");
    }
    const int held = bar->value();
    const int topRow = memo->indexAt(QPoint(1, 1)).row();
    feed.AddLines(200);
    QTest::qWait(2 * 16);
    QCOMPARE(bar->value(), held);
    QCOMPARE(memo->indexAt(QPoint(1, 1)).row(), topRow);
    if (how == "edit") {
        // The editor is looked up again after 200 new rows: it has to be still open, with the
        // typed text that has not yet been committed.
        auto* editor = memo->findChild<QLineEdit*>();
        QVERIFY(editor);
        QCOMPARE(editor->text(), typed);
    }
    bar->setSliderDown(false);
}

// On the last line Return also opens a new one, as the first test shows; on a line with others
// after it, Return just ends the edit.
void LogMemoTests::returnOnAMiddleLineAddsNoLine() {
    auto window = ShowFreshWindow();
    LogMemo* memo = window->Memo1;
    memo->Clear();
    for (const char* line : {"first", "middle", "last"})
        memo->Add(line);
    memo->ShowNewLines();
    QLineEdit* editor = openEditor(memo, 1);
    QVERIFY(editor);
    editor->end(false);
    QTest::keyClicks(editor, "!");
    QTest::keyClick(editor, Qt::Key_Return);
    // Waits until the editor is really gone, since Qt deletes it after the key press has returned;
    // by then an extra row would be there to see.
    QTRY_VERIFY(!memo->findChild<QLineEdit*>());
    QCOMPARE(rowsOf(memo), (QStringList{"first", "middle!", "last"}));
}

void LogMemoTests::copyWithoutASelectionCopiesTheCurrentRow() {
    auto window = ShowFreshWindow();
    LogMemo* memo = window->Memo1;
    memo->Clear();
    for (const char* line : {"first", "second", "third"})
        memo->Add(line);
    memo->ShowNewLines();
    memo->setFocus();
    // NoUpdate moves the current row without selecting it. Clearing the selection afterwards
    // leaves the current row in place, which gives the state this test needs.
    memo->selectionModel()->setCurrentIndex(memo->Lines()->index(1), QItemSelectionModel::NoUpdate);
    memo->clearSelection();
    QVERIFY(memo->selectionModel()->selectedIndexes().isEmpty());
    QGuiApplication::clipboard()->setText("before");
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("second"));
}

WINDOW_TEST_MAIN(LogMemoTests)
#include "log_memo_tests.moc"
