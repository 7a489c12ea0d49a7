// The checks bytereplace-cli makes on OUTPUT before a run, and the one question it asks: an
// existing file is replaced only with --yes or a yes on the terminal, as cp -i and ffmpeg
// ask. Devices, FIFOs, standard output and the null device are written without a question;
// -i asks nothing. A dry run makes the same checks, asks nothing, and ends as the real run
// would.
#pragma once

#include "CommandLine.h"

// exitDone when the run may go on; else the status it ends with, its message printed.
// Asked before the stop handlers are in place: Ctrl+C at the question ends the process,
// nothing written.
int CheckOutputBeforeRun(const CommandLine& settings);

// Whether OUTPUT names a file that the run would replace (not a device, a FIFO, or a name that
// was free).
bool OutputReplacesAFile(const CommandLine& settings);
