// The window as it opens, the window by keyboard, and the Abort and Trace buttons outside a
// run.
#include "ModalAnswerer.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QWindow>

class WindowTests : public QObject {
    Q_OBJECT

  private slots:
    void opensAsDesigned();
    void controlsSitWhereDesigned_data();
    void controlsSitWhereDesigned();
    void tabOrderFollowsTheDesign();
    void keysGoWhereTheDesignSends_data();
    void keysGoWhereTheDesignSends();
    void traceTogglesAndLogsABlankLine();
    void abortOnlySetsItsFlag();
    void bigCaptionsShowWholeInWideMarginStyles();
    void closingTheIdleWindowEndsTheLoop();
};

void WindowTests::opensAsDesigned() {
    auto window = ShowFreshWindow();
    QCOMPARE(window->windowTitle(), QStringLiteral("Form1"));
    // The frame geometry takes in the title bar and borders, unlike geometry(), so the designed
    // position and size are those of the whole window.
    QCOMPARE(window->frameGeometry().topLeft(), QPoint(198, 117));
    QCOMPARE(window->frameGeometry().size(), QSize(928, 480));
    QCOMPARE(window->InputFile->text(), QString());
    QCOMPARE(window->OutputFile->text(), QString());
    QCOMPARE(window->OldMemo->toPlainText(), QStringLiteral("Bonjour\nchien"));
    QCOMPARE(window->NewMemo->toPlainText(), QStringLiteral("Salut les coains\nloup"));
    // An empty log holds one empty line, not zero lines. Later expectations therefore begin with
    // an empty entry.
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
    // QFontInfo reports the family really used for drawing; the font itself would only repeat the
    // family asked for.
    QVERIFY(QFontInfo(window->Button2->font()).family() != QStringLiteral("MS Sans Serif"));
    // The four labels share one font, at most the design's 12 pt, and no caption runs into
    // the control it names.
    const QList<QPair<QLabel*, QWidget*>> labels{{window->Label1, window->InputFile},
                                                 {window->Label2, window->OutputFile},
                                                 {window->Label3, window->OldMemo},
                                                 {window->Label4, window->NewMemo}};
    // The caption's own width is measured, not the label's box: its left edge plus the text's
    // advance must end before the named control begins.
    for (const auto& [label, named] : labels) {
        QCOMPARE(label->font(), window->Label1->font());
        QVERIFY(label->font().pointSizeF() <= 12);
        QVERIFY2(label->x() + label->fontMetrics().horizontalAdvance(label->text()) < named->x(),
                 qPrintable(label->text()));
    }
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
    QTest::newRow("EscapesBox") << "EscapesBox" << QRect(312, 224, 105, 16) << "";
    QTest::newRow("IgnoreCaseBox, below Escapes")
        << "IgnoreCaseBox" << QRect(312, 240, 105, 16) << "";
    QTest::newRow("WholeWordsBox, below Ignore case")
        << "WholeWordsBox" << QRect(312, 256, 105, 16) << "";
    QTest::newRow("CountOnlyBox, below them") << "CountOnlyBox" << QRect(312, 272, 105, 16) << "";
}

void WindowTests::controlsSitWhereDesigned() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    auto window = ShowFreshWindow();
    auto* control = window->findChild<QWidget*>(name);
    // Stops at a misspelt or renamed control before the null pointer is used.
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
    if (auto* button = qobject_cast<QPushButton*>(control)) QCOMPARE(button->text(), text);
}

void WindowTests::tabOrderFollowsTheDesign() {
    auto window = ShowFreshWindow();
    // The designed order, then the table's buttons and the two boxes beside the memos.
    const QList<QWidget*> expected{
        window->Button1,       window->InputFile,       window->OutputFile,      window->Button2,
        window->Memo1,         window->Button3,         window->Button4,         window->OldMemo,
        window->NewMemo,       window->LoadTableButton, window->SaveTableButton, window->EscapesBox,
        window->IgnoreCaseBox, window->WholeWordsBox,   window->CountOnlyBox};
    QList<QWidget*> order;
    QWidget* widget = window->Button1;
    do {
        if (expected.contains(widget) && !order.contains(widget)) order.append(widget);
        widget = widget->nextInFocusChain();
    } while (widget != window->Button1);
    QCOMPARE(order, expected);
}

namespace {

// What each control and run flag holds, one "name=value" entry each, the log's lines joined
// by "|".
QStringList holdings(const TForm1& window) {
    return {"InputFile=" + window.InputFile->text(),
            "OutputFile=" + window.OutputFile->text(),
            "OldMemo=" + window.OldMemo->toPlainText(),
            "NewMemo=" + window.NewMemo->toPlainText(),
            "Memo1=" + LogLinesOf(window).join('|'),
            QStringLiteral("AbortFlag=%1").arg(AbortFlag),
            QStringLiteral("TraceFlag=%1").arg(TraceFlag),
            QStringLiteral("EscapesBox=%1").arg(window.EscapesBox->isChecked()),
            QStringLiteral("IgnoreCaseBox=%1").arg(window.IgnoreCaseBox->isChecked()),
            QStringLiteral("WholeWordsBox=%1").arg(window.WholeWordsBox->isChecked()),
            QStringLiteral("CountOnlyBox=%1").arg(window.CountOnlyBox->isChecked())};
}

// Sends one key, or types the text of any other word, through the window as the window
// system delivers it: to whatever control has the focus.
void press(QWindow* window, const QString& key) {
    static const QMap<QString, QPair<Qt::Key, Qt::KeyboardModifiers>> keys{
        {"Tab", {Qt::Key_Tab, Qt::NoModifier}},
        {"Backtab", {Qt::Key_Backtab, Qt::ShiftModifier}}, // Shift+Tab as X11 reports it
        {"Return", {Qt::Key_Return, Qt::NoModifier}},
        {"Enter", {Qt::Key_Enter, Qt::KeypadModifier}},
        {"Space", {Qt::Key_Space, Qt::NoModifier}}};
    // A word in the table is always the key, so "Tab" cannot be typed as text.
    if (const auto named = keys.constFind(key); named != keys.constEnd()) {
        QTest::keyClick(window, named->first, named->second);
        return;
    }
    // One click per character: "in.bin" makes six. The conversion limits typed text to Latin-1.
    for (const QChar c : key)
        QTest::keyClick(window, c.toLatin1());
}

} // namespace

void WindowTests::keysGoWhereTheDesignSends_data() {
    QTest::addColumn<QString>("start");          // the control that has the focus first
    QTest::addColumn<QStringList>("keys");       // key names, or text to type
    QTest::addColumn<QStringList>("focusAfter"); // the focused control after each entry
    QTest::addColumn<QStringList>("changed");    // holdings that differ from a fresh window's
    QTest::addColumn<QStringList>("boxes");      // the message boxes met, in order
    const QStringList none;
    const QStringList tabs(15, "Tab");
    const QStringList backtabs(15, "Backtab");
    // clang-format off
    QTest::newRow("Tab walks the tab order, the memos included, then the table's controls")
        << "Button1" << tabs
        << QStringList{"InputFile", "OutputFile", "Button2", "Memo1", "Button3", "Button4",
                       "OldMemo", "NewMemo", "LoadTableButton", "SaveTableButton", "EscapesBox",
                       "IgnoreCaseBox", "WholeWordsBox", "CountOnlyBox", "Button1"} << none << none;
    QTest::newRow("Shift+Tab walks it backwards")
        << "Button1" << backtabs
        << QStringList{"CountOnlyBox", "WholeWordsBox", "IgnoreCaseBox", "EscapesBox",
                       "SaveTableButton", "LoadTableButton",
                       "NewMemo", "OldMemo", "Button4", "Button3", "Memo1", "Button2",
                       "OutputFile", "InputFile", "Button1"} << none << none;
    QTest::newRow("Space on the focused Escapes switches it")
        << "NewMemo" << QStringList{"Tab", "Tab", "Tab", "Space"}
        << QStringList{"LoadTableButton", "SaveTableButton", "EscapesBox", "EscapesBox"}
        << QStringList{"EscapesBox=1"} << none;
    QTest::newRow("Space on the focused Ignore case and Whole words switches them")
        << "EscapesBox" << QStringList{"Tab", "Space", "Tab", "Space"}
        << QStringList{"IgnoreCaseBox", "IgnoreCaseBox", "WholeWordsBox", "WholeWordsBox"}
        << QStringList{"IgnoreCaseBox=1", "WholeWordsBox=1"} << none;
    QTest::newRow("Tab leaves a pattern memo after typing in it")
        << "OldMemo" << QStringList{"x", "Tab", "y", "Tab"}
        << QStringList{"OldMemo", "NewMemo", "NewMemo", "LoadTableButton"}
        << QStringList{"OldMemo=xBonjour\nchien", "NewMemo=ySalut les coains\nloup"} << none;
    QTest::newRow("Return in a pattern memo starts a new line")
        << "NewMemo" << QStringList{"Return"} << QStringList{"NewMemo"}
        << QStringList{"NewMemo=\nSalut les coains\nloup"} << none;
    QTest::newRow("Return in an edit box clicks no button")
        << "InputFile" << QStringList{"in.bin", "Return"} << QStringList{"InputFile", "InputFile"}
        << QStringList{"InputFile=in.bin"} << none;
    QTest::newRow("Return on Trace clicks it")
        << "Button4" << QStringList{"Return"} << QStringList{"Button4"}
        << QStringList{"Memo1=| ", "TraceFlag=1"} << none;
    QTest::newRow("Space on Trace clicks it")
        << "Button4" << QStringList{"Space", "Space"} << QStringList{"Button4", "Button4"}
        << QStringList{"Memo1=| | "} << none;
    QTest::newRow("keypad Enter on Abort clicks it")
        << "Button3" << QStringList{"Enter"} << QStringList{"Button3"}
        << QStringList{"AbortFlag=1"} << none;
    QTest::newRow("Return on Replace runs the command, the focus stays")
        << "Button2" << QStringList{"Return"} << QStringList{"Button2"}
        << none << QStringList{"Missing input file !"};
    // The dialog is cancelled (Esc), which empties both boxes.
    QTest::newRow("Return on ... opens the file dialog")
        << "OutputFile" << QStringList{"typed", "Backtab", "Backtab", "Return"}
        << QStringList{"OutputFile", "InputFile", "Button1", "Button1"} << none << none;
    QTest::newRow("typed text in the log stays")
        << "Memo1" << QStringList{"note", "Return"} << QStringList{"Memo1", "Memo1"}
        << QStringList{"Memo1=note|"} << none;
    QTest::newRow("Tab leaves a log line being typed, which keeps its text")
        << "Memo1" << QStringList{"abc", "Tab"} << QStringList{"Memo1", "Button3"}
        << QStringList{"Memo1=abc"} << none;
    QTest::newRow("typing on a log line goes in after its text")
        << "Memo1" << QStringList{"ab", "Tab", "Backtab", "cd", "Backtab"}
        << QStringList{"Memo1", "Button3", "Memo1", "Memo1", "Button2"}
        << QStringList{"Memo1=abcd"} << none;
    // clang-format on
}

void WindowTests::keysGoWhereTheDesignSends() {
    QFETCH(QString, start);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, focusAfter);
    QFETCH(QStringList, changed);
    QFETCH(QStringList, boxes);
    auto window = ShowFreshWindow();
    // Read before any key is sent, so everything a row does not list is checked to have stayed as
    // it was.
    QStringList expected = holdings(*window);
    for (const QString& change : changed) {
        // The part before the first equals sign, so "OldMemo=xBonjour..." replaces the OldMemo
        // entry whole. A row has to spell the name as holdings() does.
        const QString name = change.section('=', 0, 0);
        for (QString& entry : expected)
            if (entry.section('=', 0, 0) == name) entry = change;
    }
    auto* first = window->findChild<QWidget*>(start);
    QVERIFY(first);
    // Given as if the user had arrived by Tab, since controls may treat that differently from a
    // click; a QLineEdit, for one, selects its text.
    first->setFocus(Qt::TabFocusReason);

    // Must exist before the first key, because Return on a button can open a modal box while the
    // key is still being delivered.
    ModalAnswerer answerer;
    QStringList focused;
    for (const QString& key : keys) {
        press(window->windowHandle(), key);
        // The control the window gives the focus to (a box that closed may leave the window
        // inactive offscreen); the log edits a line in an editor of its own, inside the log.
        QWidget* focus = window->focusWidget();
        while (focus && focus->parentWidget() != window->Button1->parentWidget())
            focus = focus->parentWidget();
        focused.append(focus ? focus->objectName() : QStringLiteral("<none>"));
    }

    // One focus name was added per key entry, so the first difference points at the key that went
    // wrong.
    QCOMPARE(focused, focusAfter);
    QCOMPARE(answerer.SeenTexts(), boxes);
    // The log shows its lines at the next display frame.
    QTRY_COMPARE(holdings(*window), expected);
}

void WindowTests::traceTogglesAndLogsABlankLine() {
    auto window = ShowFreshWindow();
    // The flag is checked straight after each click, without waiting: the click is handled before
    // mouseClick returns. Each click also logs a line of one space, whichever way the flag goes.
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
    // The second click tells setting from toggling: a toggle would be back at false here.
    QTest::mouseClick(window->Button3, Qt::LeftButton);
    QVERIFY(AbortFlag);
    QVERIFY(!TraceFlag);
    QCOMPARE(LogLinesOf(*window), QStringList{QString()});
    QVERIFY(boxes.Seen().empty());
}

// The classic Windows style, like the native ones, keeps a wide margin inside the frame; the
// large bold captions are taller than what it leaves. Their lower letters ("p" of Replace)
// must still show below that inside, not be cut at its edge.
void WindowTests::bigCaptionsShowWholeInWideMarginStyles() {
    const QString before = QApplication::style()->name();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    const auto restore =
        qScopeGuard([&] { QApplication::setStyle(QStyleFactory::create(before)); });
    auto window = ShowFreshWindow();
    QPushButton* button = window->Button2;
    QStyleOptionButton option;
    option.initFrom(button);
    const QRect inside =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    // Where the platform's face fits the inside there is nothing to show.
    if (button->fontMetrics().height() <= inside.height())
        QSKIP("the caption fits inside the margins with this face");
    // The caption's pixels: the button drawn with it against the button drawn without it.
    const QImage withCaption = button->grab().toImage();
    button->setText(QString());
    const QImage frameOnly = button->grab().toImage();
    int inkBelow = 0;
    for (int y = inside.bottom() + 1; y < button->height(); ++y)
        for (int x = 0; x < button->width(); ++x)
            if (withCaption.pixel(x, y) != frameOnly.pixel(x, y)) ++inkBelow;
    QVERIFY(inkBelow > 0);
}

void WindowTests::closingTheIdleWindowEndsTheLoop() {
    auto window = ShowFreshWindow();
    // Queued first, as exec() blocks until the loop ends. Passing the window as context drops the
    // call if the window is destroyed before it runs.
    QTimer::singleShot(0, window.get(), [&] { window->close(); });
    QCOMPARE(QApplication::exec(), 0);
    // Closing hides the window but does not delete it, so it can still be asked after the loop has
    // ended.
    QVERIFY(!window->isVisible());
}

WINDOW_TEST_MAIN(WindowTests)
#include "window_tests.moc"
