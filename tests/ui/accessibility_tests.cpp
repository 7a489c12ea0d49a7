// What a screen reader finds on the window: a name and a plain-text description on every
// control, and the log's lines, each readable as an item of the log's list, after a run and
// after the next run has replaced them.
#include "ModalAnswerer.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Reads the log through its accessibility interface alone, one string per child. A child that is
// missing, names another parent or is found under another index leaves a marker in its string, so
// a plain comparison with the expected lines also checks these links in both directions. Without
// an interface the list comes back empty.
QStringList readLog(QWidget* log) {
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(log);
    QStringList lines;
    if (!list) return lines;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* line = list->child(i);
        lines.append(line ? line->text(QAccessible::Name) : QStringLiteral("<no line>"));
        if (line && line->parent() != list) lines.last() += QStringLiteral(" <other parent>");
        if (line && list->indexOfChild(line) != i) lines.last() += QStringLiteral(" <other index>");
    }
    return lines;
}

} // namespace

class AccessibilityTests : public QObject {
    Q_OBJECT

  private slots:
    void everyControlHasANameAndADescription();
    void theLogReadsItsLines();
};

void AccessibilityTests::everyControlHasANameAndADescription() {
    auto window = ShowFreshWindow();
    const QList<QWidget*> controls{
        window->Button1,     window->InputFile,       window->OutputFile,
        window->Button2,     window->ProgressBar1,    window->Memo1,
        window->Button3,     window->Button4,         window->OldMemo,
        window->NewMemo,     window->LoadTableButton, window->SaveTableButton,
        window->EscapesBox,  window->IgnoreCaseBox,   window->WholeWordsBox,
        window->CountOnlyBox};
    QStringList names;
    for (QWidget* control : controls) {
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(control);
        // Stops here with the control's object name, since the texts below are read through this
        // pointer.
        QVERIFY2(shown, qPrintable(control->objectName()));
        const QString name = shown->text(QAccessible::Name);
        const QString description = shown->text(QAccessible::Description);
        QVERIFY2(!name.isEmpty(), qPrintable(control->objectName()));
        QVERIFY2(!description.isEmpty(), qPrintable(control->objectName()));
        // Read aloud as it stands: no markup.
        QVERIFY2(!description.contains('<'), qPrintable(control->objectName()));
        // Names must also differ from one another: two controls read aloud alike could not be told
        // apart.
        QVERIFY2(!names.contains(name), qPrintable(name));
        names.append(name);
    }
    QAccessibleInterface* log = QAccessible::queryAccessibleInterface(window->Memo1);
    QCOMPARE(log->role(), QAccessible::List);
    QCOMPARE(log->text(QAccessible::Name), QStringLiteral("Log"));
}

void AccessibilityTests::theLogReadsItsLines() {
    QTemporaryDir dir;
    WriteFile(dir.filePath("in"), "un chien, Bonjour le chien, fin");
    auto window = ShowFreshWindow();
    // Before a run the log holds one empty line, not zero lines.
    QCOMPARE(readLog(window->Memo1), QStringList{QString()});
    window->InputFile->setText(dir.filePath("in"));
    window->OutputFile->setText(dir.filePath("out"));
    {
        // Nothing is queued, so the closing box is answered with OK. The block ends the answerer,
        // and with it its timer, before the log is read.
        ModalAnswerer boxes;
        QTest::mouseClick(window->Button2, Qt::LeftButton);
        QCOMPARE(boxes.SeenTexts(), QStringList{"Correctly finished"});
    }
    // Positions count from 0 in the input: "un " puts the first "chien" at 3, "Bonjour" starts at
    // 10 and the second "chien" at 21. So pattern 0 is found once and pattern 1 twice.
    const QStringList afterFirst{"at 3: pattern 1 replaced",
                                 "at 10: pattern 0 replaced",
                                 "at 21: pattern 1 replaced",
                                 " ",
                                 "Found occurences:",
                                 "1 pattern 0",
                                 "2 pattern 1"};
    // The log's own lines are compared first, so a failure in the next check points to the
    // accessibility side.
    QCOMPARE(LogLinesOf(*window), afterFirst);
    QCOMPARE(readLog(window->Memo1), afterFirst);

    // The next run clears the log: its items are the new lines, none left of the old ones.
    WriteFile(dir.filePath("in"), "rien");
    {
        ModalAnswerer boxes;
        boxes.ThenClick(QMessageBox::Ok); // the output exists now
        QTest::mouseClick(window->Button2, Qt::LeftButton);
    }
    // "rien" contains neither pattern, so there are no "at" lines and both counts are 0.
    const QStringList afterNext{" ", "Found occurences:", "0 pattern 0", "0 pattern 1"};
    QCOMPARE(readLog(window->Memo1), afterNext);
    QAccessibleInterface* log = QAccessible::queryAccessibleInterface(window->Memo1);
    // Four lines are left, at 0 to 3, so index 4 must give null; after the first run, with seven
    // lines, it was a valid item.
    QCOMPARE(log->child(afterNext.size()), nullptr);
    QCOMPARE(log->child(0)->role(), QAccessible::ListItem);
    // The item's rectangle has to overlap the list's, so a line is reported where the log is
    // shown.
    QVERIFY(log->child(0)->rect().intersects(log->rect()));
}

// The moc include has to follow the class, because a Q_OBJECT class defined in a .cpp file gets
// its meta-object code from there.
WINDOW_TEST_MAIN(AccessibilityTests)
#include "accessibility_tests.moc"
