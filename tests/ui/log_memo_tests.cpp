// The log memo beyond what a run writes: what the user types stays and later lines go after
// it, lines are copied with Ctrl+C, the view follows its newest line, and the line store
// keeps every line intact across its blocks.
#include "LineStore.h"
#include "LogMemoDisplay.h"
#include "ModalAnswerer.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include <string>
#include <vector>

class LogMemoTests : public QObject {
    Q_OBJECT

  private slots:
    void typedTextStaysUntilTheNextRun();
    void copiesTheSelectedLines();
    void followsTheNewestLine();
    void storeKeepsLinesAcrossBlocks();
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
    QCOMPARE(LogLinesOf(*window),
             (QStringList{" ", "Found occurences:", "0 pattern 0", "0 pattern 1"}));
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
    display.Clear();
    for (int i = 0; i < 5000; ++i) {
        display.Add("line " + std::to_string(i));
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

WINDOW_TEST_MAIN(LogMemoTests)
#include "log_memo_tests.moc"
