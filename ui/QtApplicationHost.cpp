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
    DispatchAtNextCall();
    return std::make_unique<PleaseWaitWindow>();
}
