// Process-wide signal set-up shared by every program of the project, and the stop requests
// a command-line run obeys: Ctrl+C and SIGTERM on POSIX; Ctrl+C, Ctrl+Break and the closing
// of the console on Windows.
#pragma once

// A file-size limit (ulimit -f) must turn into a write error the engine reports, not a
// SIGXFSZ that kills the process halfway through a file. Call once at start-up.
void IgnoreFileSizeLimitSignal();

// A reader that quits (a closed pipe) must turn into a write error too, not a SIGPIPE.
void IgnoreBrokenPipeSignal();

enum class StopRequest {
    None,
    Interrupt, // SIGINT, Ctrl+C
    Terminate, // SIGTERM; Ctrl+Break or the console closed
};

// From here on a stop request is only recorded (an atomic flag), never kills the process;
// further requests only repeat the first.
void InstallStopHandlers();
// The first stop request received.
StopRequest ReceivedStopRequest();
// How the user sent it, for messages: "SIGINT", "SIGTERM", "Ctrl+C", "Ctrl+Break".
const char* StopRequestName(StopRequest request);
