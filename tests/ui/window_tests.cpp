// The window as it opens, and the Abort and Trace buttons outside a run.
#include "ModalAnswerer.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

class WindowTests : public QObject {
    Q_OBJECT

  private slots:
    void opensAsDesigned();
    void controlsSitWhereDesigned_data();
    void controlsSitWhereDesigned();
    void tabOrderFollowsTheDesign();
    void traceTogglesAndLogsABlankLine();
    void abortOnlySetsItsFlag();
    void closingTheIdleWindowEndsTheLoop();
};

void WindowTests::opensAsDesigned() {
    auto window = ShowFreshWindow();
    QCOMPARE(window->windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(window->frameGeometry().topLeft(), QPoint(198, 117));
    QCOMPARE(window->frameGeometry().size(), QSize(928, 480));
    QCOMPARE(window->InputFile->text(), QString());
    QCOMPARE(window->OutputFile->text(), QString());
    QCOMPARE(window->OldMemo->toPlainText(), QStringLiteral("Bonjour\nchien"));
    QCOMPARE(window->NewMemo->toPlainText(), QStringLiteral("Salut les coains\nloup"));
    QCOMPARE(LogLinesOf(*window), QStringList{QString()});
    QCOMPARE(window->ProgressBar1->minimum(), 0);
    QCOMPARE(window->ProgressBar1->maximum(), 100);
    QCOMPARE(window->ProgressBar1->value(), 0);
    QVERIFY(!window->ProgressBar1->isTextVisible());
    QVERIFY(!AbortFlag);
    QVERIFY(!TraceFlag);
    QCOMPARE(QApplication::focusWidget(), window->Button1);
    // The design's face is replaced by the desktop's sans-serif face, at the design's sizes.
    QCOMPARE(window->InputFile->font().pointSize(), 8);
    QCOMPARE(window->Button2->font().pointSize(), 16);
    QVERIFY(window->Button2->font().bold());
    QVERIFY(QFontInfo(window->Button2->font()).family() != QStringLiteral("MS Sans Serif"));
}

void WindowTests::controlsSitWhereDesigned_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::newRow("Button1") << "Button1" << QRect(608, 64, 33, 25) << "...";
    QTest::newRow("InputFile") << "InputFile" << QRect(112, 64, 497, 21) << "";
    QTest::newRow("OutputFile") << "OutputFile" << QRect(112, 104, 497, 21) << "";
    QTest::newRow("Button2") << "Button2" << QRect(184, 288, 273, 25) << "Replace";
    QTest::newRow("ProgressBar1") << "ProgressBar1" << QRect(112, 344, 497, 41) << "";
    QTest::newRow("Memo1") << "Memo1" << QRect(672, 72, 233, 305) << "";
    QTest::newRow("Button3") << "Button3" << QRect(272, 400, 75, 25) << "Abort";
    QTest::newRow("Button4") << "Button4" << QRect(480, 288, 75, 25) << "Trace";
    QTest::newRow("OldMemo") << "OldMemo" << QRect(112, 152, 185, 121) << "";
    QTest::newRow("NewMemo") << "NewMemo" << QRect(432, 152, 185, 121) << "";
}

void WindowTests::controlsSitWhereDesigned() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    auto window = ShowFreshWindow();
    auto* control = window->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
    if (auto* button = qobject_cast<QPushButton*>(control)) QCOMPARE(button->text(), text);
}

void WindowTests::tabOrderFollowsTheDesign() {
    auto window = ShowFreshWindow();
    const QList<QWidget*> expected{window->Button1, window->InputFile, window->OutputFile,
                                   window->Button2, window->Memo1,     window->Button3,
                                   window->Button4, window->OldMemo,   window->NewMemo};
    QList<QWidget*> order;
    QWidget* widget = window->Button1;
    do {
        if (expected.contains(widget) && !order.contains(widget)) order.append(widget);
        widget = widget->nextInFocusChain();
    } while (widget != window->Button1);
    QCOMPARE(order, expected);
}

void WindowTests::traceTogglesAndLogsABlankLine() {
    auto window = ShowFreshWindow();
    QTest::mouseClick(window->Button4, Qt::LeftButton);
    QVERIFY(TraceFlag);
    QTest::mouseClick(window->Button4, Qt::LeftButton);
    QVERIFY(!TraceFlag);
    // The lines show at the next display frame.
    QTRY_COMPARE(LogLinesOf(*window), (QStringList{"", " ", " "}));
}

void WindowTests::abortOnlySetsItsFlag() {
    auto window = ShowFreshWindow();
    ModalAnswerer boxes;
    QTest::mouseClick(window->Button3, Qt::LeftButton);
    QTest::mouseClick(window->Button3, Qt::LeftButton);
    QVERIFY(AbortFlag);
    QVERIFY(!TraceFlag);
    QCOMPARE(LogLinesOf(*window), QStringList{QString()});
    QVERIFY(boxes.Seen().empty());
}

void WindowTests::closingTheIdleWindowEndsTheLoop() {
    auto window = ShowFreshWindow();
    QTimer::singleShot(0, window.get(), [&] { window->close(); });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!window->isVisible());
}

WINDOW_TEST_MAIN(WindowTests)
#include "window_tests.moc"
