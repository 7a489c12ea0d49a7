// The log memo beyond what a run writes: what the user types stays and later lines go after
// it, typing goes in at the caret, lines are copied with Ctrl+C up to a size and saved to a
// file beyond it, the view follows its newest line only from the bottom, the line store
// keeps every line intact across its blocks, and a run whose log cannot be kept whole still
// shows its start, the marker and its summary.
#include "LineStore.h"
#include "LogMemoDisplay.h"
#include "ModalAnswerer.h"
#include "ScratchWithRoom.h"
#include "ScratchWithRoom.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <string>
#include <vector>

class LogMemoTests : public QObject {
    Q_OBJECT

  private slots:
    void typedTextStaysUntilTheNextRun();
    void copiesTheSelectedLines();
    void followsTheNewestLine();
    void storeKeepsLinesAcrossBlocks();
    void typedKeyGoesInAtTheCaret();
    void scrolledBackViewStaysDuringARun_data();
    void scrolledBackViewStaysDuringARun();
    void copyBeyondTheLimitOffersToSave();
    void saveLogWritesEveryLine();
    void runWithAFailingTemporaryFileShowsWhereLinesStopped();
};

namespace {
QLineEdit* openEditor(LogMemo* memo, int row) {
    const QModelIndex index = memo->Lines()->index(row);
    memo->setCurrentIndex(index);
    memo->edit(index);
    return memo->findChild<QLineEdit*>();
}
} // namespace

void LogMemoTests::typedTextStaysUntilTheNextRun() {
    auto window = ShowFreshWindow();
    LogMemo* memo = window->Memo1;
    QLineEdit* editor = openEditor(memo, 0);
    QVERIFY(editor);
    QTest::keyClicks(editor, "my note");
    QTest::keyClick(editor, Qt::Key_Return); // ends the line and opens the next one
    QTRY_COMPARE(memo->Lines()->rowCount(), 2);
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor && editor->parentWidget() == memo->viewport());
    QTest::keyClicks(editor, "second");
    QTest::mouseClick(window->Button4, Qt::LeftButton); // Trace: its line goes after them
    QTRY_COMPARE(LogLinesOf(*window), (QStringList{"my note", "second", " "}));

    QTemporaryDir dir;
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
    const QRect fourth = memo->visualRect(memo->Lines()->index(4));
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, Qt::ShiftModifier, fourth.center());
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("second\nthird\nfourth"));

    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("\nfirst\nsecond\nthird\nfourth"));
}

void LogMemoTests::followsTheNewestLine() {
    auto window = ShowFreshWindow();
    LogMemoDisplay display(window->Memo1);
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
    store.Replace(3, "edited");
    expected[3] = "edited";
    QCOMPARE(store.Count(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        QVERIFY2(store.Line(i) == expected[i], qPrintable(QString("line %1").arg(i)));
    QCOMPARE(store.LongestLine(), std::size_t{4});
    store.Clear();
    QCOMPARE(store.Count(), std::size_t{0});
    QVERIFY(store.Line(0).empty());
}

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
    QTRY_COMPARE(memo->Lines()->Text(1), QStringLiteral("at 12: pattern 0 replacedxyz"));
}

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
    LogMemoDisplay display(memo);
    display.Clear(0);
    int next = 0;
    const auto addLines = [&](int count) {
        for (int i = 0; i < count; ++i) {
            display.Add(LogEvent::Replacement(next++, 0));
            display.Update();
        }
        display.Flush();
    };
    addLines(3000);
    QScrollBar* bar = memo->verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());

    if (how == "wheel") {
        const QPointF centre = QRectF(memo->viewport()->rect()).center();
        QWheelEvent wheel(centre, memo->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, 360),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(memo->viewport(), &wheel);
    } else if (how == "home") {
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_Home);
    } else {
        bar->setSliderDown(true);
        bar->setSliderPosition(1000);
    }
    const int scrolledTo = bar->value();
    QVERIFY2(scrolledTo < bar->maximum(), qPrintable(QString::number(scrolledTo)));
    const int topRow = memo->indexAt(QPoint(1, 1)).row();
    addLines(2000);
    QTest::qWait(2 * 16); // frames go by
    QCOMPARE(bar->value(), scrolledTo);
    QCOMPARE(memo->indexAt(QPoint(1, 1)).row(), topRow);

    // Back at the bottom, the view follows again.
    bar->setSliderDown(false);
    bar->setValue(bar->maximum());
    addLines(500);
    QCOMPARE(bar->value(), bar->maximum());
    const QRect newest = memo->visualRect(memo->Lines()->index(memo->Lines()->rowCount() - 1));
    QVERIFY(memo->viewport()->rect().contains(newest));
}

void LogMemoTests::copyBeyondTheLimitOffersToSave() {
    auto window = ShowFreshWindow();
    LogMemo* memo = window->Memo1;
    QStringList expected{""};
    for (int i = 0; i < 200; ++i) {
        expected.append(QString("at %1: pattern 0 replaced").arg(i * 7));
        memo->Add(expected.back().toStdString());
    }
    memo->ShowNewLines();
    memo->SetCopyLimit(1000);
    QGuiApplication::clipboard()->setText("before");
    QTemporaryDir dir;
    const QString saved = dir.filePath("log.txt");

    ModalAnswerer boxes;
    boxes.ThenClick(QMessageBox::Save);
    boxes.Then([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        dialog->selectFile(saved);
        static_cast<QDialog*>(dialog)->accept();
    });
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);

    QCOMPARE(boxes.Seen().size(), std::size_t{1});
    QVERIFY2(boxes.Seen().front().text.startsWith("The selection is too large to copy"),
             qPrintable(boxes.Seen().front().text));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    QCOMPARE(ReadFile(saved), (expected.join('\n') + '\n').toUtf8());

    // Within the limit the same selection is copied.
    memo->SetCopyLimit(LogMemo::defaultCopyLimit);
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
    QVERIFY(memo->Lines()->Store().ScratchBytes() > 0);
    QTemporaryDir dir;
    QString error;
    QVERIFY2(memo->SaveLogTo(dir.filePath("log.txt"), error), qPrintable(error));
    QCOMPARE(ReadFile(dir.filePath("log.txt")), expected);

    QVERIFY(!memo->SaveLogTo(dir.filePath("missing/log.txt"), error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(dir.filePath("missing")));
}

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
    QCOMPARE(lines.size(), static_cast<qsizetype>(store.Count()));
    const int marker = static_cast<int>(store.MarkerRow());
    QCOMPARE(lines.first(), QStringLiteral("at 3: pattern 1 replaced"));
    QCOMPARE(lines[marker - 1], QString("at %1: pattern 1 replaced").arg((marker - 1) * 9 + 3));
    QCOMPARE(lines[marker], QString("--- %1 lines not kept here: the log's temporary file could "
                                    "not be created in /nowhere (No such file or directory) ---")
                                .arg(store.LinesNotKept()));
    QCOMPARE(lines.mid(lines.size() - 5),
             (QStringList{QString("at %1: pattern 0 replaced").arg(5000 * 9), " ",
                          "Found occurences:", "1 pattern 0", "5000 pattern 1"}));
    // The lines kept after the marker are the newest ones, in order.
    for (int row = marker + 1; row < lines.size() - 5; ++row) {
        const int occurrence = 5000 - static_cast<int>(lines.size() - 5 - row);
        QCOMPARE(lines[row], QString("at %1: pattern 1 replaced").arg(occurrence * 9 + 3));
    }
}

WINDOW_TEST_MAIN(LogMemoTests)
#include "log_memo_tests.moc"
