/*
 * Polls for a stop signal; sets the abort flag, never clears it.
 */
#include "StopSignals.h"

void StopSignalDispatch::ProcessMessages() {
    if (StopSignal() != 0) FAbortFlag = true;
}
