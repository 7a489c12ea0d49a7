// Ctrl+C (SIGINT), SIGTERM and SIGHUP (on Windows Ctrl+C, and Ctrl+Break or the closing of
// the console) stop a run the way the window's Abort button does: the handler
// (platform/Signals) only records the request, and the engine's once-a-pass dispatch turns it
// into the abort flag, so the run ends between two passes with both files closed. Further requests
// only repeat it; none of them kills the process while the files are open.
#pragma once

#include "RunDisplays.h"
#include "Signals.h"

#include <memory>

// The engine's application for this program, named in the run's RunControl: no windows, and
// each dispatch raises the abort flag once a stop signal has come.
class StopSignalDispatch : public ApplicationHost {
  public:
    explicit StopSignalDispatch(bool& abortFlag) : FAbortFlag(abortFlag) {}
    void ProcessMessages() override;
    std::unique_ptr<CompletionWindow> ShowCompletionWindow() override { return nullptr; }

  private:
    bool& FAbortFlag;
};
