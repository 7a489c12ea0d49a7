#include "Signals.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t stopSignal = 0;

// A closed terminal (SIGHUP) stops a run as SIGTERM does.
constexpr int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};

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
    // All held off while one is recorded: when two come together the kernel would otherwise
    // run the second one's handler inside the first one's, before it records.
    sigemptyset(&action.sa_mask);
    for (const int signal : stopSignals)
        sigaddset(&action.sa_mask, signal);
    // Restarted calls keep a signal from turning into a read or write error.
    action.sa_flags = SA_RESTART;
    for (const int signal : stopSignals) {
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
    return signal == SIGTERM ? "SIGTERM" : signal == SIGHUP ? "SIGHUP" : "SIGINT";
}

const char* StopSignalDescription(int signal) {
    return signal == SIGTERM  ? "SIGTERM"
           : signal == SIGHUP ? "SIGHUP (the terminal closed)"
                              : "SIGINT (Ctrl+C)";
}
