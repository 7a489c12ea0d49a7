#include "StopSignals.h"

#include "Signals.h"

void StopSignalDispatch::ProcessMessages() {
    if (ReceivedStopRequest() != StopRequest::None) FAbortFlag = true;
}
