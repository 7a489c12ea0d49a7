// What the window keeps and takes: its state across a restart, tables in patterns files, a
// file given at start-up, and a layout that grows with the window.
#include "MainWindowRun.h"
#include "ModalAnswerer.h"
#include "WindowFixture.h"
#include "WindowState.h"
#include "WindowTestMain.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include "OpenDialog.h"

class WindowStateTests : public QObject {
    Q_OBJECT

  private slots:
    void firstStartShowsTheDesign();
    void programKeepsItsStateAndTakesAFile();
    void stateSurvivesARestart();
    void savedTableLoadsBackTheSame();
    void tableThatNeedsEscapesSwitchesThemOn();
    void badTableFileLeavesTheMemos_data();
    void badTableFileLeavesTheMemos();
    void mismatchedMemosAreNotSaved();
    void fileArgumentIsTheInput();
    void enlargedWindowGrowsTheLogBarAndNames();
};

namespace {

QStringList memos(const TForm1& window) {
    return {window.OldMemo->toPlainText(), window.NewMemo->toPlainText(),
            window.EscapesBox->isChecked() ? "escapes" : "plain"};
}

} // namespace

void WindowStateTests::firstStartShowsTheDesign() {
    QTemporaryDir dir;
    QSettings settings(dir.filePath("state.conf"), QSettings::IniFormat);
    auto window = ShowFreshWindow();
    RestoreWindowState(*window, settings);
    QCOMPARE(memos(*window), (QStringList{"Bonjour\nchien", "Salut les coains\nloup", "plain"}));
    QCOMPARE(window->InputFile->text(), QString());
    QCOMPARE(window->OutputFile->text(), QString());
}

// The program's own sequence, twice, as two starts of the program: the first with a file
// given, the second without.
void WindowStateTests::programKeepsItsStateAndTakesAFile() {
    QTemporaryDir dir;
    QSettings settings(dir.filePath("state.conf"), QSettings::IniFormat);
    const QString input = dir.filePath("photo.jpeg");
    QStringList shownFirst;
    QTimer::singleShot(0, [&] {
        shownFirst = memos(*Form1) << Form1->InputFile->text() << Form1->OutputFile->text();
        Form1->OldMemo->setPlainText("\\xFF");
        Form1->EscapesBox->setChecked(true);
        Form1->close();
    });
    QCOMPARE(RunMainWindow(settings, input), 0);
    const QString shownInput = QDir::toNativeSeparators(input);
    QCOMPARE(shownFirst,
             (QStringList{"Bonjour\nchien", "Salut les coains\nloup", "plain", shownInput,
                          QDir::toNativeSeparators(dir.filePath("photo_converted.jpeg"))}));

    QStringList shownNext;
    QTimer::singleShot(0, [&] {
        shownNext = memos(*Form1) << Form1->InputFile->text() << Form1->OutputFile->text()
                                  << Form1->OpenDialog1->Folder();
        Form1->close();
    });
    QCOMPARE(RunMainWindow(settings, QString()), 0);
    QCOMPARE(shownNext, (QStringList{"\\xFF", "Salut les coains\nloup", "escapes", shownInput,
                                     QDir::toNativeSeparators(dir.filePath("photo_converted.jpeg")),
                                     dir.path()}));
}

void WindowStateTests::stateSurvivesARestart() {
    QTemporaryDir dir;
    const QString stateFile = dir.filePath("state.conf");
    {
        QSettings settings(stateFile, QSettings::IniFormat);
        auto window = ShowFreshWindow();
        RestoreWindowState(*window, settings);
        window->OldMemo->setPlainText(QString::fromUtf8("caf\xC3\xA9\n\\r\\n\n"));
        window->NewMemo->setPlainText("tea\n\\n\n\n");
        window->EscapesBox->setChecked(true);
        window->InputFile->setText("/data/in put.bin");
        window->OutputFile->setText("/data/in put_converted.bin");
        window->OpenDialog1->SetFolder(dir.path());
        window->close();
        SaveWindowState(*window, settings);
    }
    QSettings settings(stateFile, QSettings::IniFormat);
    auto window = ShowFreshWindow();
    RestoreWindowState(*window, settings);
    QCOMPARE(memos(*window),
             (QStringList{QString::fromUtf8("caf\xC3\xA9\n\\r\\n\n"), "tea\n\\n\n\n", "escapes"}));
    QCOMPARE(window->InputFile->text(), QStringLiteral("/data/in put.bin"));
    QCOMPARE(window->OutputFile->text(), QStringLiteral("/data/in put_converted.bin"));
    QCOMPARE(window->OpenDialog1->Folder(), dir.path());
}

void WindowStateTests::savedTableLoadsBackTheSame() {
    QTemporaryDir dir;
    const QString table = dir.filePath("table.tsv");
    auto window = ShowFreshWindow();
    const QStringList written{
        QString::fromUtf8("\\r\\n\n#tag\n\\t\n\\\\\n\xC3\xA9t\xC3\xA9\n\\xFF"),
        "\\n\n#\n  \n/\nsummer\n\n", "escapes"};
    window->OldMemo->setPlainText(written[0]);
    window->NewMemo->setPlainText(written[1]);
    window->EscapesBox->setChecked(true);
    ModalAnswerer boxes;
    QVERIFY(window->SaveTable(table));
    // The file is the one bytereplace-cli -f reads, a '#' at a line's start escaped.
    QCOMPARE(ReadFile(table), QByteArray("\\r\\n\t\\n\n\\x23tag\t#\n\\t\t  \n\\\\\t/\n"
                                         "\xC3\xA9t\xC3\xA9\tsummer\n\xFF\t\n"));

    window->OldMemo->setPlainText("other");
    window->NewMemo->clear();
    QVERIFY(window->LoadTable(table));
    QCOMPARE(memos(*window), written);
    QVERIFY(boxes.Seen().empty());
}

void WindowStateTests::tableThatNeedsEscapesSwitchesThemOn() {
    QTemporaryDir dir;
    const QString table = dir.filePath("table.tsv");
    auto window = ShowFreshWindow();
    // Plain text keeps the box as it was.
    WriteFile(table, "# plain words\ncolour\tcolor\nback\\\\slash\tx\n");
    QVERIFY(window->LoadTable(table));
    QCOMPARE(memos(*window), (QStringList{"colour\nback\\slash", "color\nx", "plain"}));
    // A line end in a value can only be shown escaped.
    WriteFile(table, "\\r\\n\t\\n\nback\\\\slash\t\n");
    QVERIFY(window->LoadTable(table));
    QCOMPARE(memos(*window), (QStringList{"\\r\\n\nback\\\\slash", "\\n\n\n", "escapes"}));
}

void WindowStateTests::badTableFileLeavesTheMemos_data() {
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("message");    // after the file's name
    QTest::newRow("no tab") << QByteArray("a\tb\n# note\nab\n")
                            << ":3: no tab between the pattern and the replacement";
    QTest::newRow("two tabs") << QByteArray("a\tb\tc\n")
                              << ":1: more than one tab (write a tab in a value as \\t)";
    QTest::newRow("bad escape") << QByteArray("a\tb\\q\n") << ":1: unknown escape \\q at column 4";
    QTest::newRow("missing file") << QByteArray() << "\". No such file or directory";
}

void WindowStateTests::badTableFileLeavesTheMemos() {
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString table = dir.filePath("table.tsv");
    if (!content.isEmpty()) WriteFile(table, content);
    auto window = ShowFreshWindow();
    const QStringList before = memos(*window);
    ModalAnswerer boxes;
    QVERIFY(!window->LoadTable(table));
    QCOMPARE(boxes.Seen().size(), std::size_t(1));
    const QString text = boxes.Seen().front().text;
    QVERIFY2(text.contains(table + message), qPrintable(text));
    QCOMPARE(memos(*window), before);
}

void WindowStateTests::mismatchedMemosAreNotSaved() {
    QTemporaryDir dir;
    const QString table = dir.filePath("table.tsv");
    auto window = ShowFreshWindow();
    window->NewMemo->setPlainText("one\ntwo\nthree");
    ModalAnswerer boxes;
    QVERIFY(!window->SaveTable(table));
    QCOMPARE(boxes.SeenTexts(),
             QStringList{"patterns: 2, replacements: 3; each pattern needs one replacement"});
    QVERIFY(!QFile::exists(table));
}

void WindowStateTests::fileArgumentIsTheInput() {
    QTemporaryDir dir;
    WriteFile(dir.filePath("report.txt"), "Bonjour");
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    auto window = ShowFreshWindow();
    window->OpenInput("report.txt"); // as typed after the program's name
    QDir::setCurrent(before);
    const QString full = QDir(dir.path()).absoluteFilePath("report.txt");
    QCOMPARE(window->InputFile->text(), QDir::toNativeSeparators(full));
    QCOMPARE(window->OutputFile->text(),
             QDir::toNativeSeparators(QDir(dir.path()).absoluteFilePath("report_converted.txt")));
    QCOMPARE(window->OpenDialog1->FileName(), full);
    QCOMPARE(window->OpenDialog1->Folder(), QDir(dir.path()).absolutePath());
}

void WindowStateTests::enlargedWindowGrowsTheLogBarAndNames() {
    auto window = ShowFreshWindow();
    const QRect oldMemo = window->OldMemo->geometry();
    const QRect newMemo = window->NewMemo->geometry();
    const QRect replace = window->Button2->geometry();
    // 672 wider and 520 higher than designed: half the width to the names and the bar, half
    // and all the height to the log.
    window->resize(window->size() + QSize(672, 520));
    QTRY_COMPARE(window->frameGeometry().size(), QSize(1600, 1000));
    QTRY_COMPARE(window->Memo1->geometry(), QRect(672 + 336, 72, 233 + 336, 305 + 520));
    QCOMPARE(window->InputFile->geometry(), QRect(112, 64, 497 + 336, 21));
    QCOMPARE(window->OutputFile->geometry(), QRect(112, 104, 497 + 336, 21));
    QCOMPARE(window->ProgressBar1->geometry(), QRect(112, 344, 497 + 336, 41));
    QCOMPARE(window->Button1->geometry(), QRect(608 + 336, 64, 33, 25));
    QCOMPARE(window->OldMemo->geometry(), oldMemo);
    QCOMPARE(window->NewMemo->geometry(), newMemo);
    QCOMPARE(window->Button2->geometry(), replace);
    // Back at the designed size, and smaller: every control where it was designed.
    const QSize frame = window->frameGeometry().size() - window->size();
    for (const QSize outer : {QSize(928, 480), QSize(700, 300)}) {
        window->resize(outer - frame);
        QTRY_COMPARE(window->Memo1->geometry(), QRect(672, 72, 233, 305));
        QCOMPARE(window->InputFile->geometry(), QRect(112, 64, 497, 21));
        QCOMPARE(window->Button1->geometry(), QRect(608, 64, 33, 25));
        QCOMPARE(window->ProgressBar1->geometry(), QRect(112, 344, 497, 41));
    }
}

WINDOW_TEST_MAIN(WindowStateTests)
#include "window_state_tests.moc"
