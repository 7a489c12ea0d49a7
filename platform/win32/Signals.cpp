#include "Signals.h"

#include <atomic>
#include <csignal>

#include <windows.h>

namespace {

std::atomic<int> stopSignal{0};

// Runs on a thread the system starts for it, and only records the request. For the closing
// of the console the system ends the process once the handler returns (or after a grace
// time): waiting here gives the run that time to stop between two passes and close its
// files; the process ends as soon as the program returns from main.
BOOL WINAPI recordStopRequest(DWORD event) {
    int none = 0;
    stopSignal.compare_exchange_strong(none, event == CTRL_C_EVENT ? SIGINT : SIGTERM);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        ::Sleep(INFINITE);
    return TRUE;
}

} // namespace

// Windows has no file-size limit signal, and a write to a closed pipe fails with an error
// there (no SIGPIPE).
void IgnoreFileSizeLimitSignal() {}
void IgnoreBrokenPipeSignal() {}

void InstallStopHandlers() {
    ::SetConsoleCtrlHandler(recordStopRequest, TRUE);
}

int StopSignal() {
    return stopSignal.load();
}

const char* StopSignalName(int signal) {
    return signal == SIGTERM ? "Ctrl+Break" : "Ctrl+C";
}

const char* StopSignalDescription(int signal) {
    return signal == SIGTERM ? "Ctrl+Break or the closing of the console" : "Ctrl+C";
}
