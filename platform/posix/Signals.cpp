#include "Signals.h"

#include <csignal>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t stopSignal = 0;

extern "C" void recordStopSignal(int signal) {
    if (stopSignal == 0) stopSignal = signal;
}

} // namespace

void IgnoreFileSizeLimitSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

void IgnoreBrokenPipeSignal() {
    std::signal(SIGPIPE, SIG_IGN);
}

void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = recordStopSignal;
    // Both held off while either is recorded: when SIGINT and SIGTERM come together the kernel
    // would otherwise run the second one's handler inside the first one's, before it records.
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    // Restarted calls keep a signal from turning into a read or write error.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM}) {
        struct sigaction inherited {};
        if (sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

int StopSignal() {
    return stopSignal;
}

const char* StopSignalName(int signal) {
    return signal == SIGTERM ? "SIGTERM" : "SIGINT";
}

const char* StopSignalDescription(int signal) {
    return signal == SIGTERM ? "SIGTERM" : "SIGINT (Ctrl+C)";
}
