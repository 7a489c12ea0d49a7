// The "Please wait ..." window that stands on screen while the output is flushed: a small
// top-level window of its own, 400 × 120 with its frame, centred on the whole desktop, painted
// before it is returned.
#pragma once

#include "RunDisplays.h"

#include <memory>

class QWidget;

class PleaseWaitWindow : public CompletionWindow {
  public:
    PleaseWaitWindow();
    ~PleaseWaitWindow() override;

  private:
    std::unique_ptr<QWidget> window;
};
