/*
 * Plays the application during a run: dispatches and the completion window write to one event
 * list, which shows their order. A Window refers to its host until its destructor has run, so the
 * host must outlive it.
 */
#include "RecordingHost.h"

class RecordingHost::Window : public CompletionWindow {
  public:
    explicit Window(RecordingHost& host) : FHost(host) {}
    ~Window() override {
        ++FHost.FWindowsClosed;
        FHost.FEvents.push_back("window closed");
    }

  private:
    RecordingHost& FHost;
};

void RecordingHost::OnDispatch(int dispatch, std::function<void()> action) {
    FActions.emplace(dispatch, std::move(action));
}

void RecordingHost::ProcessMessages() {
    // Counted before the lookup, so the first call runs the actions registered for 1.
    ++FDispatches;
    FEvents.push_back("dispatch " + std::to_string(FDispatches));
    auto [first, last] = FActions.equal_range(FDispatches);
    // The handlers find what the run holds for its displays in them, as in the window.
    if (first != last) HandOverHeld();
    for (auto it = first; it != last; ++it)
        it->second();
}

std::unique_ptr<CompletionWindow> RecordingHost::ShowCompletionWindow() {
    ++FWindowsShown;
    FEvents.push_back("window shown");
    return std::make_unique<Window>(*this);
}

ScopedApplication::ScopedApplication(ApplicationHost* application) : FPrevious(Application()) {
    SetApplication(application);
}

ScopedApplication::~ScopedApplication() {
    SetApplication(FPrevious);
}
