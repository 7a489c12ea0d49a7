// An application host for tests: it counts message dispatches, runs a test's callbacks at
// chosen dispatches (as the Abort and Trace click handlers would run nested in the engine),
// and records when the completion window comes and goes relative to the dispatches.
#pragma once

#include "RunDisplays.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class RecordingHost : public ApplicationHost {
  public:
    // Runs action during dispatch number dispatch (counted from 1). Several actions may be
    // registered for one dispatch; they run in the order given.
    void OnDispatch(int dispatch, std::function<void()> action);

    void ProcessMessages() override;
    std::unique_ptr<CompletionWindow> ShowCompletionWindow() override;

    int Dispatches() const { return FDispatches; }
    int WindowsShown() const { return FWindowsShown; }
    int WindowsClosed() const { return FWindowsClosed; }
    bool WindowOpen() const { return FWindowsShown > FWindowsClosed; }
    // "dispatch N", "window shown", "window closed", in the order they happened.
    const std::vector<std::string>& Events() const { return FEvents; }

  private:
    class Window;

    int FDispatches = 0;
    int FWindowsShown = 0;
    int FWindowsClosed = 0;
    std::vector<std::string> FEvents;
    std::multimap<int, std::function<void()>> FActions;
};

// Installs an application as Application() for the length of a scope, restoring the one
// that was there before.
class ScopedApplication {
  public:
    explicit ScopedApplication(ApplicationHost* application);
    ~ScopedApplication();
    ScopedApplication(const ScopedApplication&) = delete;
    ScopedApplication& operator=(const ScopedApplication&) = delete;

  private:
    ApplicationHost* FPrevious;
};
