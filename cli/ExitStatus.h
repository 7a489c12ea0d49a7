// The exit statuses of bytereplace-cli, as its help text and manual page list them.
#pragma once

enum ExitStatus : int {
    exitDone = 0,
    exitTablesDoNotFit = 1,
    exitError = 2,
    exitUsage = 3,
    // 128 + the signal number, as a shell reports a process its signal ended.
    exitInterrupted = 130,
    exitTerminated = 143,
};
