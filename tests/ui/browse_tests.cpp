// The "..." button through Qt's real file dialog: the proposed output names, Cancel, and the
// name preset when the dialog opens again; a file dropped on the input box (the first local
// file among the addresses), and a drag that only passes over it, which changes nothing.
#include "ModalAnswerer.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Types a name into the dialog's name field and confirms it with Return.
ModalAnswerer::Answer typeName(const QString& name) {
    // The name is captured by value because the answer runs later, from the timer, when the
    // caller's string may be gone. A failed QVERIFY returns from this lambda only, not from the
    // test that queued it.
    return [name](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        // The field is looked up by the object name it has in Qt's own widget dialog; a native
        // system dialog has no such child.
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(field);
        field->setText(name);
        QTest::keyClick(field, Qt::Key_Return);
    };
}

} // namespace

// The tests click Button1 or send drag events to the input box, then mostly compare the texts of
// the two boxes. An answer has to be queued before the click, because the click returns only after
// the dialog has closed.
class BrowseTests : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this before each test function, and again for each data row, so no row sees
    // the boxes or files of another.
    void init();
    // A slot ending in _data fills the table for the slot of the same name without the suffix,
    // which then runs once per row.
    void proposesTheConvertedName_data();
    void proposesTheConvertedName();
    void cancelEmptiesBothBoxes();
    void presetsTheLastConfirmedName();
    void dialogHistoryStaysOutOfTheUsersSettings();
    void droppedFileIsChosenAsByTheDialog_data();
    void droppedFileIsChosenAsByTheDialog();
    void dragThatOnlyPassesChangesNothing_data();
    void dragThatOnlyPassesChangesNothing();

  private:
    // Declared before the window and so destroyed after it: the folder outlives the window that
    // may refer to files in it.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TForm1> window;
};

void BrowseTests::init() {
    // Without this reset, the assignment at the end would destroy the old window only after the
    // new one was shown and Form1 already pointed to it.
    window.reset();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // Only the folders are made. The names typed into the dialog lie in them, but the files
    // themselves need not exist.
    QVERIFY(QDir(dir->path()).mkpath("data"));
    QVERIFY(QDir(dir->path()).mkpath("my.dir"));
    window = ShowFreshWindow();
}

// The rows fix one rule: "_converted" goes before the last dot of the part after the last slash,
// backslash or colon, or at the end when that part has no dot.
void BrowseTests::proposesTheConvertedName_data() {
    QTest::addColumn<QString>("typed"); // relative to the test folder
    QTest::addColumn<QString>("proposed");
    QTest::newRow("extension") << "data/file.bin"
                               << "data/file_converted.bin";
    QTest::newRow("long extension") << "data/photo.jpeg"
                                    << "data/photo_converted.jpeg";
    QTest::newRow("short extension") << "data/x.c"
                                     << "data/x_converted.c";
    QTest::newRow("no extension") << "data/README"
                                  << "data/README_converted";
    QTest::newRow("dot only in a folder") << "my.dir/file"
                                          << "my.dir/file_converted";
    // Only the last dot starts the extension: archive.tar.gz splits into archive.tar and .gz.
    QTest::newRow("two dots") << "data/archive.tar.gz"
                              << "data/archive.tar_converted.gz";
    QTest::newRow("ends with a dot") << "data/name."
                                     << "data/name_converted.";
    // The leading dot counts as the start of an extension, which leaves nothing before the suffix.
    QTest::newRow("only a leading dot") << "data/.profile"
                                        << "data/_converted.profile";
    // The dot of my.dir stands before the last backslash, so it starts no extension and the suffix
    // goes at the end.
    QTest::newRow("backslash delimits") << "data/C:\\my.dir\\file"
                                        << "data/C:\\my.dir\\file_converted";
    // The part after the last colon is "file", so the dot in x.y does not count.
    QTest::newRow("colon delimits") << "data/C:x.y:file"
                                    << "data/C:x.y:file_converted";
}

void BrowseTests::proposesTheConvertedName() {
    QFETCH(QString, typed);
    QFETCH(QString, proposed);
    ModalAnswerer dialogs;
    dialogs.Then(typeName(dir->filePath(typed)));
    QTest::mouseClick(window->Button1, Qt::LeftButton);

    QCOMPARE(dialogs.Unanswered(), 0);
    // The boxes show names as the system spells them ('\' between the parts on Windows).
    QCOMPARE(window->InputFile->text(), QDir::toNativeSeparators(dir->filePath(typed)));
    QCOMPARE(window->OutputFile->text(), QDir::toNativeSeparators(dir->filePath(proposed)));
    QVERIFY(!QFile::exists(dir->filePath(typed))); // a missing file is accepted
}

void BrowseTests::cancelEmptiesBothBoxes() {
    // Both boxes start with text, so a cancel that merely left them alone would fail the
    // comparisons below.
    window->InputFile->setText("typed before");
    window->OutputFile->setText("also typed");
    ModalAnswerer dialogs;
    dialogs.ThenPress(Qt::Key_Escape);
    QTest::mouseClick(window->Button1, Qt::LeftButton);

    QCOMPARE(dialogs.Unanswered(), 0);
    QCOMPARE(window->InputFile->text(), QString());
    QCOMPARE(window->OutputFile->text(), QString());
}

// Opens the dialog three times in one window: confirm, cancel, cancel. The preset noted at each
// opening shows what the openings before it left behind.
void BrowseTests::presetsTheLastConfirmedName() {
    const QString first = dir->filePath("data/first.bin");
    WriteFile(first, "x");
    QStringList presets;
    auto notePreset = [&presets](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        // value(0) gives an empty string when nothing is selected, where indexing would be out of
        // range.
        presets.append(dialog->selectedFiles().value(0));
    };
    ModalAnswerer dialogs;
    // The preset is noted before the name is typed, since typing changes the selection. Capturing
    // by reference works because the answers run during the clicks below, while these locals still
    // exist.
    dialogs.Then([&](QWidget* modal) {
        notePreset(modal);
        typeName(first)(modal);
    });
    dialogs.Then([&](QWidget* modal) {
        notePreset(modal);
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    dialogs.Then([&](QWidget* modal) {
        notePreset(modal);
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    for (int click = 0; click < 3; ++click)
        QTest::mouseClick(window->Button1, Qt::LeftButton);

    QCOMPARE(dialogs.Unanswered(), 0);
    QCOMPARE(presets.size(), 3);
    // Rules out that the dialog offered this name from the start, so the next comparison proves
    // that confirming it set the preset.
    QVERIFY(presets[0] != first);
    QCOMPARE(presets[1], first);
    QCOMPARE(presets[2], first); // a cancelled dialog keeps the last confirmed name
}

void BrowseTests::dialogHistoryStaysOutOfTheUsersSettings() {
#ifdef _WIN32
    // On Windows the dialog keeps them in the registry: in the tests' own hive.
    if (RunningUnderWine())
        QSKIP("wine cannot redirect the registry; its registry is the build's own wine prefix");
    ModalAnswerer dialogs;
    dialogs.Then(typeName(dir->filePath("data/file.bin")));
    QTest::mouseClick(window->Button1, Qt::LeftButton);
    QCOMPARE(dialogs.Unanswered(), 0);
    QVERIFY(PrivateRegistryHasKey(L"Software\\QtProject\\OrganizationDefaults\\FileDialog"));
#else
    // Where the dialog keeps its history and last folder: in Qt's test folders, not in the
    // user's own.
    QStandardPaths::setTestModeEnabled(false);
    const QString usersFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QStandardPaths::setTestModeEnabled(true);
    const QString testFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QVERIFY(testFolder != usersFolder);
    const QString settingsFile = QSettings(QSettings::UserScope, "QtProject").fileName();
    QVERIFY2(settingsFile.startsWith(testFolder + '/'), qPrintable(settingsFile));
    QFile::remove(settingsFile);

    ModalAnswerer dialogs;
    dialogs.Then(typeName(dir->filePath("data/file.bin")));
    QTest::mouseClick(window->Button1, Qt::LeftButton);
    QCOMPARE(dialogs.Unanswered(), 0);

    QVERIFY2(ReadFile(settingsFile).contains("[FileDialog]"), qPrintable(settingsFile));
#endif
}

void BrowseTests::droppedFileIsChosenAsByTheDialog_data() {
    QTest::addColumn<QString>("target");   // where the drop lands on the window
    QTest::addColumn<QStringList>("urls"); // "local:" names a file in the test folder
    QTest::addColumn<QString>("input");    // the input box afterwards; "local:" as above
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("box"); // the box shown after the drop, or ""
    const QString onlyOne = QStringLiteral("Only one input file is taken.");
    for (const char* target :
         {"InputFile", "OutputFile", "OldMemo", "NewMemo", "Memo1", "background"}) {
        QTest::addRow("a file from a file manager, on %s", target)
            << target << QStringList{"local:data/file.bin"} << "local:data/file.bin"
            << "local:data/file_converted.bin"
            << "";
    }
    QTest::newRow("several files: the first, and a box says so")
        << "OldMemo" << QStringList{"local:data/a.txt", "local:data/b.txt"} << "local:data/a.txt"
        << "local:data/a_converted.txt" << onlyOne;
    QTest::newRow("a web address, then a local file: the local file")
        << "InputFile" << QStringList{"https://example.org/page.html", "local:data/file.bin"}
        << "local:data/file.bin"
        << "local:data/file_converted.bin"
        << "";
    // Not a file: the edit box inserts the dropped text as it would any text.
    QTest::newRow("a web address") << "InputFile" << QStringList{"https://example.org/page.html"}
                                   << "https://example.org/page.html"
                                   << ""
                                   << "";
}

void BrowseTests::droppedFileIsChosenAsByTheDialog() {
    QFETCH(QString, target);
    QFETCH(QStringList, urls);
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, box);
    const auto name = [&](QString text) {
        return text.startsWith("local:") ? dir->filePath(text.mid(6)) : text;
    };
    QMimeData data; // as a file manager offers it: the addresses, and as text too
    QList<QUrl> dropped;
    for (const QString& url : urls)
        dropped.append(url.startsWith("local:") ? QUrl::fromLocalFile(name(url)) : QUrl(url));
    data.setUrls(dropped);
    data.setText(QUrl::toStringList(dropped).join('\n'));

    // The point on the window, and the widget Qt gives the drop: the one under the pointer
    // if it takes drops, else the nearest one around it that does.
    QWidget* client = window->InputFile->parentWidget();
    const QPoint onClient = target == "background"
                                ? QPoint(50, 230)
                                : window->findChild<QWidget*>(target)->geometry().center();
    QWidget* receiver = client->childAt(onClient);
    if (!receiver) receiver = client;
    while (!receiver->acceptDrops() && !receiver->isWindow())
        receiver = receiver->parentWidget();
    QVERIFY(receiver->acceptDrops());
    const QPoint at = receiver->mapFromGlobal(client->mapToGlobal(onClient));

    ModalAnswerer boxes;
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(receiver, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(receiver, &drop);

    // Local names as the system spells them ('\' between the parts on Windows).
    const auto shown = [&name](const QString& text) {
        return text.startsWith("local:") ? QDir::toNativeSeparators(name(text)) : text;
    };
    QCOMPARE(window->InputFile->text(), shown(input));
    QCOMPARE(window->OutputFile->text(), shown(output));
    if (box.isEmpty()) {
        QTest::qWait(20);
        QVERIFY(boxes.Seen().empty());
    } else {
        QTRY_COMPARE(boxes.SeenTexts(), QStringList{box});
        QCOMPARE(
            boxes.Seen().front().informative,
            QString("2 files were dropped; the first, \"%1\", is the input.").arg(shown(input)));
    }
    // The memos keep their text: no address was typed into them.
    QCOMPARE(window->OldMemo->toPlainText(), QStringLiteral("Bonjour\nchien"));
}

void BrowseTests::dragThatOnlyPassesChangesNothing_data() {
    QTest::addColumn<QStringList>("urls"); // "local:" names a file in the test folder
    QTest::newRow("a local file") << QStringList{"local:data/file.bin"};
    // Here the text form could be inserted by the edit box on a drop; passing over must not do
    // that either.
    QTest::newRow("web addresses only")
        << QStringList{"https://example.org/a.html", "https://example.org/b.html"};
}

void BrowseTests::dragThatOnlyPassesChangesNothing() {
    QFETCH(QStringList, urls);
    QMimeData data;
    QList<QUrl> dragged;
    for (const QString& url : urls)
        dragged.append(url.startsWith("local:") ? QUrl::fromLocalFile(dir->filePath(url.mid(6)))
                                                : QUrl(url));
    data.setUrls(dragged);
    data.setText(QUrl::toStringList(dragged).join('\n'));
    QLineEdit* box = window->InputFile;
    // Neither text could come from the dragged addresses, so a change to either box shows.
    box->setText("typed in");
    window->OutputFile->setText("typed out");

    // Over the box and on: accepted at every move, so the pointer shows a drop is possible.
    const QPoint at = box->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(box, &enter);
    QVERIFY(enter.isAccepted());
    // Both positions are offsets from the centre, not from each other. Each move is an event of
    // its own and has to be accepted by itself.
    for (const QPoint& to : {at + QPoint(3, 0), at + QPoint(-5, 1)}) {
        QDragMoveEvent move(to, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(box, &move);
        QVERIFY(move.isAccepted());
    }
    // Then away without a drop: the boxes stay as they were.
    QDragLeaveEvent leave;
    QApplication::sendEvent(box, &leave);
    QCOMPARE(box->text(), QStringLiteral("typed in"));
    QCOMPARE(window->OutputFile->text(), QStringLiteral("typed out"));
}

// Qt Test finds the private slots through the meta-object code included below, which is needed
// here because the Q_OBJECT class is defined in a .cpp file.
WINDOW_TEST_MAIN(BrowseTests)
#include "browse_tests.moc"
