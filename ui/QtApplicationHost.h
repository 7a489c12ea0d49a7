// The application as the engine sees it, on Qt: the message pump and the completion window.
#pragma once

#include "RunDisplays.h"

class QtApplicationHost : public ApplicationHost {
  public:
    void ProcessMessages() override;
    std::unique_ptr<CompletionWindow> ShowCompletionWindow() override;
};
