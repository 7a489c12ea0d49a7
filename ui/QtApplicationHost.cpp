#include "QtApplicationHost.h"

#include "PleaseWaitWindow.h"
#include "RepaintThrottle.h"

#include <QCoreApplication>

#include <chrono>

QtApplicationHost::QtApplicationHost(Clock clock) : clock(clock) {}

int64_t QtApplicationHost::SteadyClock() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void QtApplicationHost::Dispatch() {
    // The handlers may show the log or add lines to it: the run's held lines go first.
    HandOverHeld();
    dispatchDue = false;
    ++dispatches;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // A handler run by this dispatch may have taken long (a modal box, a nested run): the
    // interval counts from its end.
    lastDispatch = clock();
}

std::unique_ptr<CompletionWindow> QtApplicationHost::ShowCompletionWindow() {
    // The flush can take a while: the bar and the log show their final state meanwhile.
    RepaintThrottle::FlushAll();
    // What came during the last passes is handled first, as a dispatch at every pass would
    // have handled it: a window closed during the run must find no other window shown when
    // Qt decides whether that was the last one.
    Dispatch();
    DispatchAtNextCall();
    return std::make_unique<PleaseWaitWindow>();
}
