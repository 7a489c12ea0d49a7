// The escapes box: with it on, both memos' lines take bytereplace-cli's escapes, and a bad
// escape is a box naming the memo, the line and the position, with nothing run; with it off,
// a backslash is a backslash. Each case runs the real window on a small input.
#include "ModalAnswerer.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Keeps every occurrence out of the input's last bytes, which are never replaced.
const QByteArray pad = "........";

} // namespace

// Qt Test calls the _data slot first and then runs the slot of the same name once for each row, so
// the table holds the cases and the body holds the checks they share. Each run of a body opens its
// own window, so a box ticked in one case cannot carry over to the next.
class MemoEscapesTests : public QObject {
    Q_OBJECT

  private slots:
    void memoLinesBecomeTheEnginesBytes_data();
    void memoLinesBecomeTheEnginesBytes();
    void escapesAreOffAtFirst();
    void memoMenuCarriesTheTableAndEscapes();
};

// An empty "expected" stands for "no output file", so this table cannot express a run that
// finishes with an empty output.
void MemoEscapesTests::memoLinesBecomeTheEnginesBytes_data() {
    QTest::addColumn<bool>("escapes");
    QTest::addColumn<QString>("oldPatterns");
    QTest::addColumn<QString>("newPatterns");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("message");     // the one box shown
    QTest::addColumn<QByteArray>("expected"); // the output; empty: no output file
    const QString done = QStringLiteral("Correctly finished");
    using namespace Qt::StringLiterals;
    // clang-format off
    QTest::newRow("line ends") << true << u"\\r\\n\nX"_s << u"\\n\nY"_s
        << QByteArray("a\r\nb\r\nX") + pad << done << QByteArray("a\nb\nY") + pad;
    // In the memo these are the lines \t and \\, the C++ literal doubling each backslash. The tab
    // becomes one backslash and the input's own backslash becomes a slash.
    QTest::newRow("tab and backslash") << true << u"\\t\n\\\\"_s << u"\\\\\n/"_s
        << QByteArray("a\tb\\c") + pad << done << QByteArray("a\\b/c") + pad;
    // The input starts with a zero byte, so its length is given; without it QByteArray would stop
    // there and be empty. The replacement NUL is three plain letters, while \x00 is one zero byte,
    // which makes 5 bytes with the untouched x.
    QTest::newRow("NUL and hex, both cases") << true << u"\\0\n\\xff\\xFE"_s << u"NUL\n\\x00"_s
        << QByteArray("\0x\xff\xfe", 4) + pad << done << QByteArray("NULx\0", 5) + pad;
    // The first pattern is typed as the characters U+00FF and U+00FE, the second as the bytes FF
    // FE. Were typed text turned into Latin-1, both would be the same two bytes.
    QTest::newRow("text without escapes stays the locale's bytes") << true
        << QString::fromUtf8("\xC3\xBF\xC3\xBE\n\\xff\\xfe") << u"1\n2"_s
        << QByteArray("\xC3\xBF\xC3\xBE \xFF\xFE") + pad << done << QByteArray("1 2") + pad;
    // The empty first line of the new memo is a replacement in its own right: a is deleted and b
    // becomes B.
    QTest::newRow("an empty replacement that is not the last") << true << u"a\nb"_s << u"\nB"_s
        << QByteArray("ab") + pad << done << QByteArray("B") + pad;
    // Of the two final line breaks the first ends A and the second ends the empty line, so a and b
    // still have two replacements.
    QTest::newRow("an empty last replacement before a line break") << true << u"a\nb"_s
        << u"A\n\n"_s << QByteArray("ab") + pad << done << QByteArray("A") + pad;
    // The input holds the four characters \r\n and then a real CR LF; just the typed ones become
    // x. The \q that is an error with the box on is ordinary text here.
    QTest::newRow("escapes off: a backslash is a backslash") << false << u"\\r\\n\n\\q"_s
        << u"x\ny"_s << QByteArray("\\r\\n\r\n\\q") + pad << done << QByteArray("x\r\ny") + pad;
    // The first pattern is good and occurs in the input, yet no output may appear: one bad line
    // stops the whole command. Positions count from 1, so the backslash after x is at 2.
    QTest::newRow("unknown escape in Old patters:") << true << u"ok\nx\\q"_s << u"1\n2"_s
        << QByteArray("ok") + pad << u"Old patters: line 2, \"x\\q\": unknown escape \\q at position 2"_s
        << QByteArray();
    QTest::newRow("short hex in New patterns:") << true << u"a\nb"_s << u"1\n\\x4"_s
        << QByteArray("ab") + pad << u"New patterns: line 2, \"\\x4\": \\x needs two hex digits at position 1"_s
        << QByteArray();
    QTest::newRow("nothing after the backslash") << true << u"a\\"_s << u"1"_s
        << QByteArray("a") + pad << u"Old patters: line 1, \"a\\\": nothing after \\ at position 2"_s
        << QByteArray();
    // The backslash is the fourth character but the sixth byte in UTF-8, as each accented letter
    // takes two bytes.
    QTest::newRow("the position counts characters") << true << QString::fromUtf8("\xC3\xA9t\xC3\xA9\\z")
        << u"1"_s << QByteArray("a") + pad
        << QString::fromUtf8("Old patters: line 1, \"\xC3\xA9t\xC3\xA9\\z\": unknown escape \\z at position 4")
        << QByteArray();
    // The old memo is checked first, then the new one, then the patterns themselves.
    QTest::newRow("both memos bad: the old one is named") << true << u"\\q"_s << u"\\w"_s
        << QByteArray("a") + pad << u"Old patters: line 1, \"\\q\": unknown escape \\q at position 1"_s
        << QByteArray();
    QTest::newRow("a final line break adds no pattern") << true << u"a\n"_s
        << u"1"_s << QByteArray("a") + pad << done << QByteArray("1") + pad;
    // clang-format on
}

void MemoEscapesTests::memoLinesBecomeTheEnginesBytes() {
    QFETCH(bool, escapes);
    QFETCH(QString, oldPatterns);
    QFETCH(QString, newPatterns);
    QFETCH(QByteArray, input);
    QFETCH(QString, message);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    WriteFile(dir.filePath("in"), input);
    auto window = ShowFreshWindow();
    window->InputFile->setText(dir.filePath("in"));
    window->OutputFile->setText(dir.filePath("out"));
    window->OldMemo->setPlainText(oldPatterns);
    window->NewMemo->setPlainText(newPatterns);
    if (escapes) QTest::mouseClick(window->EscapesBox, Qt::LeftButton);
    // With escapes false nothing was clicked, so this also checks that the box starts unticked.
    QCOMPARE(window->EscapesBox->isChecked(), escapes);

    // It must exist before the click, which does not return until the boxes have been answered.
    ModalAnswerer boxes;
    QTest::mouseClick(window->Button2, Qt::LeftButton);

    QCOMPARE(boxes.SeenTexts(), QStringList{message});
    // Neither an output file nor a log line may be left; an empty log reads as one empty string.
    if (expected.isEmpty()) {
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"in"});
        QCOMPARE(LogLinesOf(*window), QStringList{QString()});
    } else {
        QCOMPARE(ReadFile(dir.filePath("out")), expected);
    }
}

void MemoEscapesTests::escapesAreOffAtFirst() {
    auto window = ShowFreshWindow();
    QVERIFY(!window->EscapesBox->isChecked());
    // Its tooltip tells how to write an empty last replacement.
    QVERIFY(window->EscapesBox->toolTip().contains("empty"));
}

void MemoEscapesTests::memoMenuCarriesTheTableAndEscapes() {
    auto window = ShowFreshWindow();
    QStringList actions;
    // The timer is set before the menu is asked for, because the entries have to be read and the
    // menu closed while it is open. If no menu is up after 50 ms, actions stays empty and the
    // comparison below fails.
    QTimer::singleShot(50, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) actions.append(action->text());
        // The last entry is expected to be &Escapes; triggering it has to tick EscapesBox, which
        // starts unticked.
        menu->actions().constLast()->trigger();
        menu->close();
    });
    emit window->NewMemo->customContextMenuRequested(QPoint(5, 5));
    QCOMPARE(actions.mid(actions.size() - 3),
             (QStringList{"&Load table...", "&Save table...", "&Escapes"}));
    QVERIFY(actions.size() > 3); // the memo's own editing entries come first
    QVERIFY(window->EscapesBox->isChecked());
}

WINDOW_TEST_MAIN(MemoEscapesTests)
#include "memo_escapes_tests.moc"
