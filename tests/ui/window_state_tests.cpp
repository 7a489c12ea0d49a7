// What the window keeps and takes: its state across a restart, tables in patterns files, a
// file given at start-up, and a layout that grows with the window.
#include "DispatchScript.h"
#include "MainWindowRun.h"
#include "ModalAnswerer.h"
#include "WindowFixture.h"
#include "WindowState.h"
#include "WindowTestMain.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <vector>

#include "OpenDialog.h"

// Drives real windows through saving, restoring, loading and running, then compares what a second
// window, a second settings reader or another process finds with what was put in. Qt Test calls
// the private slots as tests, and a slot whose name ends in _data first fills the rows that its
// namesake fetches. The tests share no members: those that need files work in a temporary
// directory of their own, where the state is an INI file with its keys under "window". What they
// do share is the process, so the global Form1 and the current directory have to be handled with
// care. Slots that click, show or resize depend on events being delivered, which is why many
// comparisons wait or poll.
class WindowStateTests : public QObject {
    Q_OBJECT

  private slots:
    void firstStartShowsTheDesign();
    void programKeepsItsStateAndTakesAFile();
    void stateSurvivesARestart();
    void stateIsSavedWhenARunStarts();
    void stateSavedAtARunsStartSurvivesAKill();
    void stateIsSavedWhenTheWindowLosesTheFocus();
    void twoWindowsTheLastSaveWins();
    void twoProgramsSavingAtOnceLeaveAWholeState();
    void placeAndSizeComeBackInsideTheScreen_data();
    void placeAndSizeComeBackInsideTheScreen();
    void savedTableLoadsBackTheSame();
    void tableThatNeedsEscapesSwitchesThemOn();
    void badTableFileLeavesTheMemos_data();
    void badTableFileLeavesTheMemos();
    void refusedTablesAreNotSaved_data();
    void refusedTablesAreNotSaved();
    void fileArgumentIsTheInput();
    void enlargedWindowGrowsTheLogBarAndNames();
};

namespace {

// The three strings go into one list so that a single comparison covers both memos and the box.
// The text is taken whole, so a line end missing at the end of a memo counts as a difference.
QStringList memos(const TForm1& window) {
    return {window.OldMemo->toPlainText(), window.NewMemo->toPlainText(),
            window.EscapesBox->isChecked() ? "escapes" : "plain"};
}

} // namespace

void WindowStateTests::firstStartShowsTheDesign() {
    QTemporaryDir dir;
    QSettings settings(dir.filePath("state.conf"), QSettings::IniFormat);
    auto window = ShowFreshWindow();
    // The state file does not exist yet, so each key is missing and the restore has to leave the
    // designed values alone.
    RestoreWindowState(*window, settings);
    QCOMPARE(memos(*window), (QStringList{"Bonjour\nchien", "Salut les coains\nloup", "plain"}));
    QCOMPARE(window->InputFile->text(), QString());
    QCOMPARE(window->OutputFile->text(), QString());
    // Polled, because the window system may settle the frame some time after the show.
    QTRY_COMPARE(window->frameGeometry(), QRect(198, 117, 928, 480));
}

// The program's own sequence, twice, as two starts of the program: the first with a file
// given, the second without.
void WindowStateTests::programKeepsItsStateAndTakesAFile() {
    QTemporaryDir dir;
    QSettings settings(dir.filePath("state.conf"), QSettings::IniFormat);
    const QString input = dir.filePath("photo.jpeg");
    QStringList shownFirst;
    // RunMainWindow returns only once its window is closed, so the work is queued beforehand and
    // runs when the event loop starts. The close at its end is what lets the test go on.
    QTimer::singleShot(0, [&] {
        // The values are only copied out here and compared after the run. A failing QCOMPARE
        // inside the lambda would return from the lambda alone and skip the close.
        shownFirst = memos(*Form1) << Form1->InputFile->text() << Form1->OutputFile->text();
        // Four characters, a backslash and xFF, not one byte. The new patterns are left untouched,
        // so the next start has to bring back a changed memo and an unchanged one together.
        Form1->OldMemo->setPlainText("\\xFF");
        Form1->EscapesBox->setChecked(true);
        Form1->close();
    });
    QCOMPARE(RunMainWindow(settings, input), 0);
    const QString shownInput = QDir::toNativeSeparators(input);
    // The output name is made from the input's by putting _converted before the extension. The
    // test creates no photo.jpeg, so the names are taken without the file being there.
    QCOMPARE(shownFirst,
             (QStringList{"Bonjour\nchien", "Salut les coains\nloup", "plain", shownInput,
                          QDir::toNativeSeparators(dir.filePath("photo_converted.jpeg"))}));

    QStringList shownNext;
    // This time no file is given, so both names can only come from the state of the first start.
    // The dialog's folder is expected to be the one that holds the input.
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
        // The inner block stands for the first start: at its end the window and its settings are
        // destroyed, and QSettings writes whatever is still pending. The second half then begins
        // with new objects on the same file.
        QSettings settings(stateFile, QSettings::IniFormat);
        auto window = ShowFreshWindow();
        RestoreWindowState(*window, settings);
        // Chosen to be hard to store: a letter outside ASCII, backslashes that must stay as typed,
        // and a line end at the very end, which has to come back as an empty last line.
        window->OldMemo->setPlainText(QString::fromUtf8("caf\xC3\xA9\n\\r\\n\n"));
        window->NewMemo->setPlainText("tea\n\\n\n\n");
        window->EscapesBox->setChecked(true);
        window->CountOnlyBox->setChecked(true);
        window->IgnoreCaseBox->setChecked(true);
        window->InputFile->setText("/data/in put.bin");
        window->OutputFile->setText("/data/in put_converted.bin");
        window->OpenDialog1->SetFolder(dir.path());
        window->close();
        // The window was not set up to save by itself, so the save is called here. It comes after
        // the close, which leaves the object and its fields in place until the block ends.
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
    QVERIFY(window->CountOnlyBox->isChecked());
    QVERIFY(window->IgnoreCaseBox->isChecked());
    // One box was left unchecked, so a restore that ticked every box would fail here.
    QVERIFY(!window->WholeWordsBox->isChecked());
}

// What another process reads from the file while the run goes on: the state as the run
// started, though the window never closes (a session that ends with a kill).
void WindowStateTests::stateIsSavedWhenARunStarts() {
    QTemporaryDir dir;
    const QString stateFile = dir.filePath("state.conf");
    WriteFile(dir.filePath("in"), QByteArray(200000, 'x'));
    QSettings settings(stateFile, QSettings::IniFormat);
    auto window = ShowFreshWindow();
    // This test makes no direct call to SaveWindowState, so whatever the readers find was saved
    // through this setup.
    SaveWindowStateOnTheWay(*window, settings);
    // Two lines, to match the two replacements of the design; with unequal counts the run would be
    // refused before it began.
    window->OldMemo->setPlainText("typed\nchien");
    window->EscapesBox->setChecked(true);
    window->InputFile->setText(dir.filePath("in"));
    window->OutputFile->setText(dir.filePath("out"));

    QStringList readDuringRun;
    DispatchScript script;
    // The script's first step reads the file while the click on Button2 is still at work, before
    // the run has ended.
    script.At(1, [&] {
        QSettings reader(stateFile, QSettings::IniFormat);
        // Within the group, "oldPatterns" means the key "window/oldPatterns".
        reader.beginGroup("window");
        readDuringRun << reader.value("oldPatterns").toString()
                      << reader.value("escapes").toString() << reader.value("inputFile").toString();
    });
    // Must exist before the clicks: a modal box with nobody to answer it would hold the test up.
    ModalAnswerer boxes;
    // The run takes place inside the click, so the list is already filled when the next line
    // compares it.
    QTest::mouseClick(window->Button2, Qt::LeftButton);

    QCOMPARE(readDuringRun, (QStringList{"typed\nchien", "true", dir.filePath("in")}));
    // A run refused by its checks saves nothing.
    window->OldMemo->setPlainText("refused");
    // Without an input the run cannot start. The memo now says "refused", so a save made by
    // mistake would show up in the stored patterns.
    window->InputFile->clear();
    QTest::mouseClick(window->Button2, Qt::LeftButton);
    QSettings reader(stateFile, QSettings::IniFormat);
    QCOMPARE(reader.value("window/oldPatterns").toString(), QStringLiteral("typed\nchien"));
}

void WindowStateTests::stateSavedAtARunsStartSurvivesAKill() {
    QTemporaryDir dir;
    const QString stateFile = dir.filePath("state.conf");
    WriteFile(dir.filePath("in"), QByteArray(2'000'000, 'x'));
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    // STATE_WRITER is the path of the helper program, set by the build. The helper puts the tag
    // "typed" in the old patterns and appends "chien", which gives the two lines expected further
    // down.
    program.start(QStringLiteral(STATE_WRITER), {stateFile, "typed", "run", dir.filePath("in")});
    // Also false if the program could not be started, so a missing helper fails here and not in
    // the comparisons below.
    QVERIFY(program.waitForFinished(60000));
    // A process ended by SIGKILL is reported as a crash. Where that signal does not exist the
    // helper leaves with code 137, which counts as a normal exit, so either answer is accepted.
    QVERIFY(program.exitStatus() == QProcess::CrashExit || program.exitCode() == 137);

    QSettings settings(stateFile, QSettings::IniFormat);
    auto window = ShowFreshWindow();
    RestoreWindowState(*window, settings);
    QCOMPARE(window->OldMemo->toPlainText(), QStringLiteral("typed\nchien"));
    QCOMPARE(window->InputFile->text(), dir.filePath("in"));
    // The killed run published nothing.
    QStringList entries =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
#ifdef _WIN32
    // A new output there has a hidden name until it takes its own, and a killed process
    // leaves it behind.
    entries.removeIf([](const QString& entry) {
        return entry.startsWith('.') && entry.contains(QStringLiteral(".bytereplace-"));
    });
#endif
    // Hidden entries are listed too, so a temporary or lock file left beside the state would be
    // noticed. The helper's output would have been "in.out", and it must not be there.
    QCOMPARE(entries, (QStringList{"in", "state.conf"}));
}

void WindowStateTests::stateIsSavedWhenTheWindowLosesTheFocus() {
    QTemporaryDir dir;
    const QString stateFile = dir.filePath("state.conf");
    QSettings settings(stateFile, QSettings::IniFormat);
    auto window = ShowFreshWindow();
    SaveWindowStateOnTheWay(*window, settings);
    window->activateWindow();
    // The window has to be active first, or it would have no focus to lose.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // Typed after the activation, so no save made earlier can account for finding this text in the
    // file.
    window->NewMemo->setPlainText("typed\nloup");

    QWidget other;
    other.show();
    other.activateWindow();
    // The wait also delivers the events that tell the first window it is no longer active; read
    // before that, the file could still lack the text.
    QVERIFY(QTest::qWaitForWindowActive(&other));

    QSettings reader(stateFile, QSettings::IniFormat);
    QCOMPARE(reader.value("window/newPatterns").toString(), QStringLiteral("typed\nloup"));
}

// Two windows of two programs on one file, saving in turn: the file holds the whole state of
// the last one to save and reads back cleanly, nothing left beside it.
void WindowStateTests::twoWindowsTheLastSaveWins() {
    QTemporaryDir dir;
    const QString stateFile = dir.filePath("state.conf");
    QSettings firstSettings(stateFile, QSettings::IniFormat);
    QSettings secondSettings(stateFile, QSettings::IniFormat);
    auto first = ShowFreshWindow();
    auto second = std::make_unique<TForm1>();
    second->show();
    first->OldMemo->setPlainText("first");
    // Only the first window gets an input name. The second's stays empty, so its save has to
    // overwrite this name, and a key left over from the first would show.
    first->InputFile->setText("first.bin");
    second->OldMemo->setPlainText("second");
    second->EscapesBox->setChecked(true);
    // The second window saves last in each round, so its state is the one expected after the loop.
    for (int round = 0; round < 3; ++round) {
        SaveWindowState(*first, firstSettings);
        SaveWindowState(*second, secondSettings);
    }
    QSettings reader(stateFile, QSettings::IniFormat);
    QCOMPARE(reader.status(), QSettings::NoError);
    // Saving must also leave the window itself as it was.
    QCOMPARE(memos(*second), (QStringList{"second", "Salut les coains\nloup", "escapes"}));
    reader.beginGroup("window");
    QCOMPARE(reader.value("oldPatterns").toString(), QStringLiteral("second"));
    QCOMPARE(reader.value("escapes").toBool(), true);
    QCOMPARE(reader.value("inputFile").toString(), QString());
    reader.endGroup();
    // Then the first saves once more, and wins.
    SaveWindowState(*first, firstSettings);
    // The reader was opened before this last save; sync makes it take in what has changed since.
    reader.sync();
    QCOMPARE(reader.value("window/oldPatterns").toString(), QStringLiteral("first"));
    QCOMPARE(reader.value("window/escapes").toBool(), false);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"state.conf"});
}

// Two programs saving at the same moments, many times over: the file always reads as the
// whole state of one of them, never a mixture or a half-written file.
void WindowStateTests::twoProgramsSavingAtOnceLeaveAWholeState() {
    QTemporaryDir dir;
    const QString stateFile = dir.filePath("state.conf");
    std::vector<std::unique_ptr<QProcess>> writers;
    // Both programs are started before either is waited for, so that their hundred saves each can
    // overlap.
    for (const char* tag : {"first", "second"}) {
        auto writer = std::make_unique<QProcess>();
        writer->setProcessChannelMode(QProcess::ForwardedChannels);
        writer->start(QStringLiteral(STATE_WRITER), {stateFile, tag, "100"});
        // A QProcess can be neither copied nor moved, so the vector holds pointers to them.
        writers.push_back(std::move(writer));
    }
    for (const auto& writer : writers) {
        QVERIFY(writer->waitForFinished(60000));
        QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
#ifndef _WIN32
        // On Windows a file's rename meets the other program's open handle now and then and
        // that save is refused (the program itself keeps its state in the registry there): the
        // file must still be whole.
        QCOMPARE(writer->exitCode(), 0);
#endif
    }
    QSettings reader(stateFile, QSettings::IniFormat);
    QCOMPARE(reader.status(), QSettings::NoError);
    // Each writer uses its tag for the old patterns and for the input name. With either tag
    // accepted here, a file mixed from two saves betrays itself when the input name differs.
    const QString tag = reader.value("window/oldPatterns").toString();
    QVERIFY2(tag == "first" || tag == "second", qPrintable(tag));
    QCOMPARE(reader.value("window/inputFile").toString(), tag);
    // Both writers leave this memo as designed, so the text is the same whichever saved last.
    QCOMPARE(reader.value("window/newPatterns").toString(),
             QStringLiteral("Salut les coains\nloup"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"state.conf"});
}

// The 1000 by 600 rows need a screen large enough to hold them; the first one reaches to 1040
// across and 630 down.
void WindowStateTests::placeAndSizeComeBackInsideTheScreen_data() {
    QTest::addColumn<QRect>("saved"); // the frame's place and the outer size
    QTest::addColumn<QRect>("expected");
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::newRow("inside the screen") << QRect(40, 30, 1000, 600) << QRect(40, 30, 1000, 600);
    // QRect::right() is the last column inside, hence the + 1. On an area that starts at 0 and is
    // 1920 wide, right() is 1919: the saved left edge is 1819, and the expected one is 1920 - 1000
    // = 920, with the size kept.
    QTest::newRow("beyond its right and bottom edges")
        << QRect(area.right() - 100, area.bottom() - 50, 1000, 600)
        << QRect(area.right() + 1 - 1000, area.bottom() + 1 - 600, 1000, 600);
    QTest::newRow("above and left of it")
        << QRect(-5000, -300, 1000, 600) << QRect(area.left(), area.top(), 1000, 600);
    // Here the size gives way as well: the window is cut to the available area and fills it
    // exactly.
    QTest::newRow("larger than the screen")
        << QRect(100, 100, area.width() + 400, area.height() + 300) << area;
}

void WindowStateTests::placeAndSizeComeBackInsideTheScreen() {
    QFETCH(QRect, saved);
    QFETCH(QRect, expected);
    QTemporaryDir dir;
    QSettings settings(dir.filePath("state.conf"), QSettings::IniFormat);
    // The two keys are written by hand, so the restore meets places that a window on this screen
    // might not have saved itself.
    settings.setValue("window/place", saved.topLeft());
    settings.setValue("window/size", saved.size());
    // Made without ShowFreshWindow, because the state has to be restored before the window is
    // first shown.
    auto window = std::make_unique<TForm1>();
    Form1 = window.get();
    RestoreWindowState(*window, settings);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_COMPARE(window->frameGeometry(), expected);

    // Saved again as it stands, it comes back the same.
    SaveWindowState(*window, settings);
    // A second round trip catches drift. If the save took the inner place and the restore applied
    // it to the frame, the window would creep by the width of its borders at each restart.
    auto next = std::make_unique<TForm1>();
    Form1 = next.get();
    RestoreWindowState(*next, settings);
    next->show();
    QVERIFY(QTest::qWaitForWindowExposed(next.get()));
    QTRY_COMPARE(next->frameGeometry(), expected);
}

void WindowStateTests::savedTableLoadsBackTheSame() {
    QTemporaryDir dir;
    const QString table = dir.filePath("table.tsv");
    auto window = ShowFreshWindow();
    // Six patterns and six replacements. The last replacement is empty, and it still needs its own
    // line end: "summer", then an empty line closed by the final one. The byte FF is no valid
    // UTF-8, so it is written raw to the file and must return as \xFF.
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

    // Both memos are changed first, so the comparison passes only if the load really fills them.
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
    // Control bytes in the replacements only: each can only be shown escaped, and each
    // replacement stays one line.
    WriteFile(table, "tab\t\\t\nfeed\t\\n\nreturn\t\\r\nnul\t\\0\n");
    QVERIFY(window->LoadTable(table));
    // Each control byte comes back as its two-character escape, and the box is switched on so that
    // the memo's text means the same bytes as the file.
    QCOMPARE(memos(*window),
             (QStringList{"tab\nfeed\nreturn\nnul", "\\t\n\\n\n\\r\n\\0", "escapes"}));
    // Switched off by hand, to show that the next table, which needs no escapes, does not switch
    // it on again.
    window->EscapesBox->setChecked(false);
    // Plain text keeps the box as it was.
    WriteFile(table, "# plain words\ncolour\tcolor\nback\\\\slash\tx\n");
    QVERIFY(window->LoadTable(table));
    // The doubled backslash of the file is a single one in plain text, and the line that starts
    // with # gives no pattern.
    QCOMPARE(memos(*window), (QStringList{"colour\nback\\slash", "color\nx", "plain"}));
    // A line end in a value can only be shown escaped.
    WriteFile(table, "\\r\\n\t\\n\nback\\\\slash\t\n");
    QVERIFY(window->LoadTable(table));
    // With escapes on, a backslash in a value has to be doubled in the memo as well, unlike in the
    // plain table above. The empty second replacement is the empty line at the end.
    QCOMPARE(memos(*window), (QStringList{"\\r\\n\nback\\\\slash", "\\n\n\n", "escapes"}));
}

void WindowStateTests::badTableFileLeavesTheMemos_data() {
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("message");    // after the file's name
    QTest::newRow("no tab") << QByteArray("a\tb\n# note\nab\n")
                            << ":3: no tab between the pattern and the replacement";
    QTest::newRow("two tabs") << QByteArray("a\tb\tc\n")
                              << ":1: more than one tab (write a tab in a value as \\t)";
    // The column counts from 1 over the whole line of the file: a, tab, b, then the backslash at
    // 4.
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
    // The message must follow the file's full name directly, so the user can tell which file and
    // line are meant.
    QVERIFY2(text.contains(table + message), qPrintable(text));
    QCOMPARE(memos(*window), before);
}

void WindowStateTests::refusedTablesAreNotSaved_data() {
    QTest::addColumn<QString>("patterns");
    QTest::addColumn<QString>("replacements");
    QTest::addColumn<bool>("escapes");
    QTest::addColumn<QString>("message");
    QTest::newRow("2 patterns, 3 replacements")
        << "Bonjour\nchien"
        << "one\ntwo\nthree" << false
        << "patterns: 2, replacements: 3; each pattern needs one replacement";
    QTest::newRow("3 patterns, 2 replacements")
        << "one\ntwo\nthree"
        << "un\ndeux" << false
        << "patterns: 3, replacements: 2; each pattern needs one replacement";
    // The counts agree here, two and two, so only the escape can cause the refusal. The position
    // counts within the memo's line: d, e, then the backslash at 3.
    QTest::newRow("a bad escape")
        << "one\ntwo"
        << "un\nde\\qux" << true
        << "New patterns: line 2, \"de\\qux\": unknown escape \\q at position 3";
}

// Refused with one box, and no file is written: a new one does not appear, an old one stays.
void WindowStateTests::refusedTablesAreNotSaved() {
    QFETCH(QString, patterns);
    QFETCH(QString, replacements);
    QFETCH(bool, escapes);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString table = dir.filePath("table.tsv");
    auto window = ShowFreshWindow();
    window->OldMemo->setPlainText(patterns);
    window->NewMemo->setPlainText(replacements);
    window->EscapesBox->setChecked(escapes);
    // The pass without a file has to come first, since the second pass creates one.
    for (const bool existed : {false, true}) {
        if (existed) WriteFile(table, "old\ttable\n");
        // A new one for each pass, so that the boxes seen are those of this save alone.
        ModalAnswerer boxes;
        QVERIFY(!window->SaveTable(table));
        QCOMPARE(boxes.SeenTexts(), QStringList{message});
        if (existed)
            QCOMPARE(ReadFile(table), QByteArray("old\ttable\n"));
        else
            QVERIFY(!QFile::exists(table));
    }
}

void WindowStateTests::fileArgumentIsTheInput() {
    QTemporaryDir dir;
    WriteFile(dir.filePath("report.txt"), "Bonjour");
    // The current directory belongs to the whole process. It is put back before the first
    // comparison, because a failing one leaves the function at once and would pass the change on
    // to later tests.
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    auto window = ShowFreshWindow();
    window->OpenInput("report.txt"); // as typed after the program's name
    QDir::setCurrent(before);
    // The relative name must have been made absolute while the directory was still current; kept
    // as typed, it would now point elsewhere.
    const QString full = QDir(dir.path()).absoluteFilePath("report.txt");
    QCOMPARE(window->InputFile->text(), QDir::toNativeSeparators(full));
    QCOMPARE(window->OutputFile->text(),
             QDir::toNativeSeparators(QDir(dir.path()).absoluteFilePath("report_converted.txt")));
    // The dialog holds the name with Qt's forward slashes, while the edit fields show the
    // separators of the platform.
    QCOMPARE(window->OpenDialog1->FileName(), full);
    QCOMPARE(window->OpenDialog1->Folder(), QDir(dir.path()).absolutePath());
}

void WindowStateTests::enlargedWindowGrowsTheLogBarAndNames() {
    auto window = ShowFreshWindow();
    // 672 wider and 520 higher than designed: half the width to the names and the bar, half
    // and all the height to the log; the memos take the height too, and what stands below
    // them moves down.
    window->resize(window->size() + QSize(672, 520));
    QTRY_COMPARE(window->frameGeometry().size(), QSize(1600, 1000));
    // Half of 672 is 336: the log moves right by the 336 that the names gained and is itself wider
    // by the other 336. Its top stays and its height takes all of the 520.
    QTRY_COMPARE(window->Memo1->geometry(), QRect(672 + 336, 72, 233 + 336, 305 + 520));
    QCOMPARE(window->InputFile->geometry(), QRect(112, 64, 497 + 336, 21));
    QCOMPARE(window->OutputFile->geometry(), QRect(112, 104, 497 + 336, 21));
    QCOMPARE(window->ProgressBar1->geometry(), QRect(112, 344 + 520, 497 + 336, 41));
    QCOMPARE(window->Button1->geometry(), QRect(608 + 336, 64, 33, 25));
    // The memos keep their width and column and grow only in height, to 121 + 520 = 641.
    QCOMPARE(window->OldMemo->geometry(), QRect(112, 152, 185, 121 + 520));
    QCOMPARE(window->NewMemo->geometry(), QRect(432, 152, 185, 121 + 520));
    QCOMPARE(window->Button2->geometry(), QRect(184, 288 + 520, 273, 25));
    QCOMPARE(window->Button4->geometry(), QRect(480, 288 + 520, 75, 25));
    QCOMPARE(window->Button3->geometry(), QRect(272, 400 + 520, 75, 25));
    // A table of 30 patterns is seen whole.
    const int lineHeight = window->OldMemo->fontMetrics().lineSpacing();
    // Thirty lines have to fit in a memo 641 high, so the line spacing can be 21 pixels at most
    // (30 * 21 = 630).
    QVERIFY2(window->OldMemo->viewport()->height() >= 30 * lineHeight,
             qPrintable(QString::number(window->OldMemo->viewport()->height())));
    // The table's buttons stay beside the memos' tops.
    QCOMPARE(window->LoadTableButton->geometry(), QRect(312, 173, 105, 24));
    QCOMPARE(window->EscapesBox->geometry(), QRect(312, 224, 105, 16));
    // Back at the designed size, and smaller: every control where it was designed.
    const QSize frame = window->frameGeometry().size() - window->size();
    // The second size is smaller than the design in both directions. The controls must then stay
    // where they were designed and not shrink or move.
    for (const QSize outer : {QSize(928, 480), QSize(700, 300)}) {
        window->resize(outer - frame);
        QTRY_COMPARE(window->Memo1->geometry(), QRect(672, 72, 233, 305));
        QCOMPARE(window->InputFile->geometry(), QRect(112, 64, 497, 21));
        QCOMPARE(window->Button1->geometry(), QRect(608, 64, 33, 25));
        QCOMPARE(window->ProgressBar1->geometry(), QRect(112, 344, 497, 41));
        QCOMPARE(window->OldMemo->geometry(), QRect(112, 152, 185, 121));
        QCOMPARE(window->NewMemo->geometry(), QRect(432, 152, 185, 121));
        QCOMPARE(window->Button2->geometry(), QRect(184, 288, 273, 25));
        QCOMPARE(window->Button3->geometry(), QRect(272, 400, 75, 25));
    }
}

// The class is declared in this .cpp with Q_OBJECT, so the code that moc makes for it is included
// at the end, after the declaration it needs.
WINDOW_TEST_MAIN(WindowStateTests)
#include "window_state_tests.moc"
