// Process-wide signal set-up shared by every program of the project, and the stop requests a
// command-line run obeys.
#pragma once

// A file-size limit (ulimit -f) must turn into a write error the engine reports, not a
// SIGXFSZ that kills the process halfway through a file. Call once at start-up.
void IgnoreFileSizeLimitSignal();

// A reader that closes its pipe turns into a write error (EPIPE) on that stream, which the
// program handles, instead of a SIGPIPE that ends the process with its files half written.
void IgnoreBrokenPipeSignal();

// Ctrl+C (SIGINT), SIGTERM and SIGHUP (the terminal closed) are recorded instead of ending
// the process (on Windows Ctrl+C as SIGINT, and Ctrl+Break or the closing of the console as
// SIGTERM); the program asks
// StopSignal() at its own safe points. A signal the process was started with ignored (a
// background job of a script, nohup) stays ignored, as the parent asked. Calls interrupted by
// a recorded signal are restarted, except waits that look at StopSignal() themselves.
void InstallStopHandlers();
// The first stop signal recorded, or 0.
int StopSignal();
// How the user sent it, for messages: "SIGINT", "SIGTERM", "SIGHUP"; "Ctrl+C", "Ctrl+Break".
const char* StopSignalName(int signal);
// The same for the help: "SIGINT (Ctrl+C)", "SIGTERM"; "Ctrl+C", "Ctrl+Break or the closing of
// the console".
const char* StopSignalDescription(int signal);
