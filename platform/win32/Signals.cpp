#include "Signals.h"

#include <atomic>

#include <windows.h>

namespace {

std::atomic<int> stopRequest{static_cast<int>(StopRequest::None)};

// Runs on a thread of its own that the system starts: it only records the request. For the
// console's closing, returning lets the system end the process after a grace time; the run
// has until then to stop between two passes.
BOOL WINAPI recordStopRequest(DWORD event) {
    const StopRequest request =
        event == CTRL_C_EVENT ? StopRequest::Interrupt : StopRequest::Terminate;
    int none = static_cast<int>(StopRequest::None);
    stopRequest.compare_exchange_strong(none, static_cast<int>(request));
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        ::Sleep(INFINITE); // the process ends once the run has returned or the grace time is up
    return TRUE;
}

} // namespace

// Windows has no file-size limit signal and no SIGPIPE: a write to a closed pipe fails.
void IgnoreFileSizeLimitSignal() {}
void IgnoreBrokenPipeSignal() {}

void InstallStopHandlers() {
    ::SetConsoleCtrlHandler(recordStopRequest, TRUE);
}

StopRequest ReceivedStopRequest() {
    return static_cast<StopRequest>(stopRequest.load());
}

const char* StopRequestName(StopRequest request) {
    return request == StopRequest::Terminate ? "Ctrl+Break" : "Ctrl+C";
}
