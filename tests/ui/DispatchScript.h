// Runs test actions at given dispatches of a run: stands in for the application while it
// lives, counting the engine's calls to ProcessMessages and dispatching as the program does.
#pragma once

#include "QtApplicationHost.h"
#include "RunDisplays.h"

#include <functional>
#include <map>

class DispatchScript : public QtApplicationHost {
  public:
    DispatchScript() : previous(Application()) { SetApplication(this); }
    ~DispatchScript() override { SetApplication(previous); }

    // action runs inside dispatch number n (from 1) of the run, before the pending messages.
    void At(int n, std::function<void()> action) { actions[n] = std::move(action); }
    int Dispatches() const { return dispatches; }

    void ProcessMessages() override {
        const auto action = actions.find(++dispatches);
        if (action != actions.end()) {
            // As a real dispatch: the handlers find the run's held lines in the log.
            HandOverHeld();
            action->second();
        }
        QtApplicationHost::ProcessMessages();
    }

  private:
    ApplicationHost* previous;
    std::map<int, std::function<void()>> actions;
    int dispatches = 0;
};
