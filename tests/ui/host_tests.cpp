// The window's message pump during a run, on a fake clock: a click that arrives while the
// engine is in its pass loop is handled within the bound whatever a pass costs, the engine's
// calls that come between dispatches never reach Qt, a long handler does not make the next
// pass dispatch at once, and the completion window is always painted, after the displays.
// The repaint throttle, with a counting paint: a burst paints at most twice, an idle
// throttle not at all, and a paint asked for during a cool-down comes within two frames.
#include "PleaseWaitWindow.h"
#include "QtApplicationHost.h"
#include "RepaintThrottle.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <memory>

namespace {
int64_t fakeNow = 0;
int64_t fakeClock() {
    return fakeNow;
}

constexpr int64_t microsecond = 1000;

// Posts a press and a release on the button's centre, as the window system delivers a click.
void postClick(QPushButton& button) {
    const QPointF centre = QRectF(button.rect()).center();
    const QPointF global = button.mapToGlobal(centre);
    QCoreApplication::postEvent(&button,
                                new QMouseEvent(QEvent::MouseButtonPress, centre, global,
                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(&button,
                                new QMouseEvent(QEvent::MouseButtonRelease, centre, global,
                                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}
} // namespace

class HostTests : public QObject {
    Q_OBJECT

  private slots:
    void init() { fakeNow = 1'000'000'000; }
    void clickDuringARunIsHandledWithinTwoMilliseconds_data();
    void clickDuringARunIsHandledWithinTwoMilliseconds();
    void callsBetweenDispatchesCostNoEventProcessing();
    void completionWindowIsDispatchedAtOnce();
    void eventsOfTheLastPassesComeBeforeTheCompletionWindow();
    void dispatchesKeepTheDocumentedBound_data();
    void dispatchesKeepTheDocumentedBound();
    void aLongHandlerDoesNotMakeTheNextPassDispatch();
    void displaysArePaintedBeforeTheCompletionWindowShows();
    void aBurstOfRequestsPaintsAtMostTwice();
    void anIdleThrottlePaintsNothing();
    void aPaintAskedForDuringACoolDownComesWithinTwoFrames();
};

void HostTests::clickDuringARunIsHandledWithinTwoMilliseconds_data() {
    QTest::addColumn<int64_t>("passNanoseconds");
    QTest::newRow("dense text, a fraction of a microsecond a pass") << int64_t{200};
    QTest::newRow("a window of copying, a few microseconds") << 5 * microsecond;
    QTest::newRow("slow passes") << 30 * microsecond;
}

void HostTests::clickDuringARunIsHandledWithinTwoMilliseconds() {
    QFETCH(int64_t, passNanoseconds);
    QPushButton button("Abort");
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    int clicks = 0;
    connect(&button, &QPushButton::clicked, this, [&] { ++clicks; });

    QtApplicationHost host(fakeClock);
    host.ProcessMessages(); // the run's first pass dispatches
    // Clicks arriving at different moments after the last real dispatch.
    for (int64_t arrival : {int64_t{0}, 300 * microsecond, 999 * microsecond}) {
        const int64_t start = fakeNow;
        while (fakeNow - start < arrival) {
            fakeNow += passNanoseconds;
            host.ProcessMessages();
        }
        const int before = clicks;
        postClick(button);
        const int64_t postedAt = fakeNow;
        while (clicks == before && fakeNow - postedAt <= 10'000 * microsecond) {
            fakeNow += passNanoseconds;
            host.ProcessMessages();
        }
        QCOMPARE(clicks, before + 1);
        const int64_t latency = fakeNow - postedAt;
        QVERIFY2(latency <= 2000 * microsecond,
                 qPrintable(QString("handled %1 us after it arrived").arg(latency / 1000)));
    }
}

void HostTests::callsBetweenDispatchesCostNoEventProcessing() {
    QtApplicationHost host(fakeClock);
    host.ProcessMessages();
    QCOMPARE(host.Dispatches(), int64_t{1});
    // A million passes within one millisecond reach Qt not once more.
    for (int i = 0; i < 1'000'000; ++i) {
        if (i % 1000 == 0) fakeNow += microsecond - 1;
        host.ProcessMessages();
    }
    QCOMPARE(host.Dispatches(), int64_t{1});
    // Over 100 ms of passes, at most one dispatch a millisecond.
    for (int i = 0; i < 100'000; ++i) {
        fakeNow += microsecond;
        host.ProcessMessages();
    }
    QVERIFY2(host.Dispatches() >= 90 && host.Dispatches() <= 101,
             qPrintable(QString::number(host.Dispatches())));
}

void HostTests::completionWindowIsDispatchedAtOnce() {
    QtApplicationHost host(fakeClock);
    host.ProcessMessages();
    const int64_t before = host.Dispatches();
    std::unique_ptr<CompletionWindow> window = host.ShowCompletionWindow();
    host.ProcessMessages(); // no time has passed, yet the window must get painted
    // One dispatch for what was pending before the window, one for the window itself.
    QCOMPARE(host.Dispatches(), before + 2);
}

void HostTests::eventsOfTheLastPassesComeBeforeTheCompletionWindow() {
    QtApplicationHost host(fakeClock);
    host.ProcessMessages();
    // Posted during the last passes of a run, within a millisecond of the last dispatch.
    QStringList shownWhenHandled;
    QTimer::singleShot(0, this, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible()) shownWhenHandled.append(widget->windowTitle());
        shownWhenHandled.append("handled");
    });
    for (int i = 0; i < 100; ++i)
        host.ProcessMessages();
    QVERIFY(shownWhenHandled.isEmpty());
    std::unique_ptr<CompletionWindow> window = host.ShowCompletionWindow();
    host.ProcessMessages();
    QCOMPARE(shownWhenHandled, QStringList{"handled"});
}

void HostTests::dispatchesKeepTheDocumentedBound_data() {
    clickDuringARunIsHandledWithinTwoMilliseconds_data();
    QTest::newRow("passes of a tenth of a millisecond") << 100 * microsecond;
}

void HostTests::dispatchesKeepTheDocumentedBound() {
    // From one real dispatch to the next: at least a millisecond, and at most a millisecond
    // plus 32 passes (the clock is read once every 32 passes).
    QFETCH(int64_t, passNanoseconds);
    QtApplicationHost host(fakeClock);
    host.ProcessMessages();
    int64_t lastDispatch = fakeNow;
    for (int dispatches = 0; dispatches < 50;) {
        fakeNow += passNanoseconds;
        const int64_t before = host.Dispatches();
        host.ProcessMessages();
        if (host.Dispatches() == before) {
            QVERIFY2(fakeNow - lastDispatch < 1000 * microsecond + 32 * passNanoseconds,
                     qPrintable(
                         QString("no dispatch %1 ns after the last").arg(fakeNow - lastDispatch)));
            continue;
        }
        QVERIFY2(
            fakeNow - lastDispatch >= 1000 * microsecond,
            qPrintable(QString("a dispatch %1 ns after the last").arg(fakeNow - lastDispatch)));
        lastDispatch = fakeNow;
        ++dispatches;
    }
}

void HostTests::aLongHandlerDoesNotMakeTheNextPassDispatch() {
    QtApplicationHost host(fakeClock);
    host.ProcessMessages();
    // A handler that takes 50 ms (a box the user answers, say) runs in the next dispatch.
    bool handled = false;
    QTimer::singleShot(0, this, [&] {
        fakeNow += 50'000 * microsecond;
        handled = true;
    });
    while (!handled) {
        fakeNow += microsecond;
        host.ProcessMessages();
    }
    const int64_t afterHandler = host.Dispatches();
    // The interval counts from the handler's end: the passes right after it do not dispatch.
    for (int i = 0; i < 900; ++i) {
        fakeNow += microsecond;
        host.ProcessMessages();
    }
    QCOMPARE(host.Dispatches(), afterHandler);
}

void HostTests::displaysArePaintedBeforeTheCompletionWindowShows() {
    QtApplicationHost host(fakeClock);
    host.ProcessMessages();
    QStringList paintedWith; // the top-level windows shown at each paint
    const auto paint = [&] {
        QString shown;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible()) shown += widget->windowTitle();
        paintedWith.append(shown);
    };
    RepaintThrottle bar(paint), log(paint);
    bar.Request(); // painted at once; the next request only marks the bar stale
    bar.Request();
    log.Schedule();
    QCOMPARE(paintedWith, QStringList{""});
    std::unique_ptr<CompletionWindow> window = host.ShowCompletionWindow();
    // Both painted, with no completion window yet on the screen.
    QCOMPARE(paintedWith, (QStringList{"", "", ""}));
}

void HostTests::aBurstOfRequestsPaintsAtMostTwice() {
    int paints = 0;
    RepaintThrottle throttle([&] { ++paints; });
    for (int i = 0; i < 10'000; ++i) {
        throttle.Request();
        throttle.Schedule();
    }
    QCOMPARE(paints, 1); // at once
    QTest::qWait(5 * RepaintThrottle::frameMilliseconds);
    QCOMPARE(paints, 2); // the last state, at the end of the cool-down; then nothing more
}

void HostTests::anIdleThrottlePaintsNothing() {
    int paints = 0;
    RepaintThrottle throttle([&] { ++paints; });
    QTest::qWait(3 * RepaintThrottle::frameMilliseconds);
    QCOMPARE(paints, 0);
    throttle.Flush();
    QCOMPARE(paints, 0);
    // One request paints once; the cool-down after it, with nothing new, paints nothing.
    throttle.Request();
    QTest::qWait(5 * RepaintThrottle::frameMilliseconds);
    QCOMPARE(paints, 1);
    throttle.Flush();
    QCOMPARE(paints, 1);
}

void HostTests::aPaintAskedForDuringACoolDownComesWithinTwoFrames() {
    int paints = 0;
    RepaintThrottle throttle([&] { ++paints; });
    throttle.Request();
    for (int round = 1; round <= 3; ++round) {
        const int before = paints;
        // A request during the cool-down, and one that comes with nothing painted in between.
        if (round == 2)
            throttle.Schedule();
        else
            throttle.Request();
        QTRY_COMPARE_WITH_TIMEOUT(paints, before + 1, 2 * RepaintThrottle::frameMilliseconds);
    }
}

QTEST_MAIN(HostTests)
#include "host_tests.moc"
