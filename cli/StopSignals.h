// Ctrl+C (SIGINT) and SIGTERM (on Windows Ctrl+C, Ctrl+Break and the console's closing) stop
// a run the way the window's Abort button does: the handler only records the request, and
// the engine's once-a-pass dispatch turns it into the abort flag, so the run ends between
// two passes with both files closed. Further requests only repeat it; none of them kills
// the process while the files are open. The handlers themselves are in platform/Signals.h.
#pragma once

#include "RunDisplays.h"

#include <memory>

// The engine's application for this program: no windows, and each dispatch raises the abort
// flag once a stop request has come.
class StopSignalDispatch : public ApplicationHost {
  public:
    explicit StopSignalDispatch(bool& abortFlag) : FAbortFlag(abortFlag) {}
    void ProcessMessages() override;
    std::unique_ptr<CompletionWindow> ShowCompletionWindow() override { return nullptr; }

  private:
    bool& FAbortFlag;
};
