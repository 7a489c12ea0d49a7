// The window's message pump during a run, on a fake clock: a click that arrives while the
// engine is in its pass loop is handled within the bound whatever a pass costs, the engine's
// calls that come between dispatches never reach Qt, and the completion window is always
// painted.
#include "PleaseWaitWindow.h"
#include "QtApplicationHost.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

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
    QCOMPARE(host.Dispatches(), before + 1);
}

QTEST_MAIN(HostTests)
#include "host_tests.moc"
