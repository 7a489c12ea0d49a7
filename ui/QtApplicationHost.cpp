#include "QtApplicationHost.h"

#include "PleaseWaitWindow.h"
#include "RepaintThrottle.h"

#include <QCoreApplication>

void QtApplicationHost::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::unique_ptr<CompletionWindow> QtApplicationHost::ShowCompletionWindow() {
    // The flush can take a while: the bar and the log show their final state meanwhile.
    RepaintThrottle::FlushAll();
    return std::make_unique<PleaseWaitWindow>();
}
