// The exit statuses of bytereplace-cli, as its help text and manual page list them.
#pragma once

enum ExitStatus : int {
    exitDone = 0,
    exitTablesDoNotFit = 1,
    exitError = 2,
    // Also an existing OUTPUT that is not replaced: no --yes, and no yes answer.
    exitUsage = 3,
    // 128 + the signal number, as a shell reports a process its signal ended.
    exitHangUp = 129,
    exitInterrupted = 130,
    // A reader closed the pipe OUTPUT goes to: the status of a process SIGPIPE ended.
    exitBrokenPipe = 141,
    exitTerminated = 143,
};
