// Closing the window while a run goes on asks whether to stop it. No: the run goes on to a
// complete output and the window stays. Yes: the run stops as Abort stops it, no result box
// follows, the window closes and the program's loop ends with exit code 0; a file that had
// the output's name stays as it was, a free name takes the finished part.
#include "DispatchScript.h"
#include "ModalAnswerer.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

const QString question = QStringLiteral("A replacement is running. Stop it and close?");
// Many engine windows, so that the run is still going at its first dispatch.
const QByteArray content = QByteArray(2'000'000, 'x') + "Bonjour" + QByteArray(100, 'y');
const QByteArray complete = QByteArray(2'000'000, 'x') + "Salut les coains" + QByteArray(100, 'y');

} // namespace

class CloseDuringRunTests : public QObject {
    Q_OBJECT

  private slots:
    void noLetsTheRunFinishAndKeepsTheWindow();
    void yesStopsTheRunAndCloses_data();
    void yesStopsTheRunAndCloses();
};

void CloseDuringRunTests::noLetsTheRunFinishAndKeepsTheWindow() {
    QTemporaryDir dir;
    const QString output = dir.filePath("out");
    WriteFile(dir.filePath("in"), content);
    auto window = ShowFreshWindow();
    window->InputFile->setText(dir.filePath("in"));
    window->OutputFile->setText(output);

    ModalAnswerer boxes;
    boxes.ThenClick(QMessageBox::No);
    bool closedDuringRun = false;
    bool shownAtTheResult = false;
    boxes.Then([&](QWidget* box) {
        shownAtTheResult = window->isVisible();
        qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
        // Closing the idle window afterwards ends the loop at once.
        QTimer::singleShot(0, window.get(), [&] { window->close(); });
    });
    QTimer::singleShot(0, window.get(), [&] {
        // Closing at the run's first dispatch.
        QTimer::singleShot(0, window.get(), [&] {
            closedDuringRun = !window->Button2->isEnabled();
            window->close();
        });
        QTest::mouseClick(window->Button2, Qt::LeftButton);
    });
    QCOMPARE(QApplication::exec(), 0);

    QVERIFY(closedDuringRun);
    QCOMPARE(boxes.SeenTexts(), (QStringList{question, "Correctly finished"}));
    QCOMPARE(boxes.Seen().front().icon, QMessageBox::Question);
    QCOMPARE(boxes.Seen().front().buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(shownAtTheResult);
    QVERIFY(!AbortFlag);
    QVERIFY(ReadFile(output) == complete);
}

void CloseDuringRunTests::yesStopsTheRunAndCloses_data() {
    QTest::addColumn<bool>("outputExisted");
    QTest::newRow("under a free name") << false;
    QTest::newRow("over a complete earlier output") << true;
}

void CloseDuringRunTests::yesStopsTheRunAndCloses() {
    QFETCH(bool, outputExisted);
    QTemporaryDir dir;
    const QString output = dir.filePath("out");
    WriteFile(dir.filePath("in"), content);
    if (outputExisted) WriteFile(output, complete);
    auto window = ShowFreshWindow();
    window->InputFile->setText(dir.filePath("in"));
    window->OutputFile->setText(output);

    ModalAnswerer boxes;
    if (outputExisted) boxes.ThenClick(QMessageBox::Ok);
    boxes.ThenClick(QMessageBox::Yes);
    bool stillShownAfterYes = false;
    // Closing at the run's first dispatch, after the overwrite question where there is one.
    DispatchScript script;
    script.At(1, [&] {
        window->close();
        // The run goes on to its next check of the abort flag; the window waits for it.
        stillShownAfterYes = window->isVisible();
    });
    QTimer::singleShot(0, window.get(),
                       [&] { QTest::mouseClick(window->Button2, Qt::LeftButton); });
    QCOMPARE(QApplication::exec(), 0);

    QVERIFY(stillShownAfterYes);
    QVERIFY(!window->isVisible());
    QCOMPARE(boxes.SeenTexts().back(), question);
    QCOMPARE(boxes.SeenTexts().size(), outputExisted ? 2 : 1);
    QVERIFY(AbortFlag);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"in", "out"}));
    if (outputExisted) {
        QVERIFY(ReadFile(output) == complete);
        return;
    }
    // Stopped before the end: the output holds only a first part of the input.
    const QByteArray written = ReadFile(output);
    QVERIFY2(written.size() < content.size() - 200, qPrintable(QString::number(written.size())));
    QVERIFY(content.startsWith(written));
}

WINDOW_TEST_MAIN(CloseDuringRunTests)
#include "close_during_run_test.moc"
