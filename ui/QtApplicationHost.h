// The application as the engine sees it, on Qt: the message pump and the completion window.
//
// The engine asks for a dispatch once per pass, which on a dense file is millions of times a
// second. Handing each of those to Qt would cost more than the pass itself: one round of
// QCoreApplication::processEvents polls the window system's socket and runs the glib
// prepare/check cycle, over a microsecond even when nothing is pending. Input cannot be
// pending more often than the window system delivers it, so the host hands control to Qt
// only when at least dispatchInterval has passed since the last real dispatch; every other
// call returns at once. The clock itself is read only once every callsPerClockRead calls,
// because reading it at every pass would again cost a noticeable share of a dense pass.
//
// What that means for the user: a pass copies at most one window of the input, a matter of
// microseconds, so callsPerClockRead passes stay well below a millisecond and a click is
// handled between two passes at most dispatchInterval plus those passes after it arrives.
// Timers (the repaint throttles, the screen at the display's rate) fire as before, since
// they never need more than one dispatch per frame.
//
// The first call, and the first call after the completion window is shown, always dispatch:
// the run starts by showing its cleared displays and the completion window must be painted
// before the output is flushed.
#pragma once

#include "RunDisplays.h"

#include <cstdint>

class QtApplicationHost : public ApplicationHost {
  public:
    // Monotonic time in nanoseconds.
    using Clock = int64_t (*)();
    static constexpr int64_t dispatchInterval = 1'000'000; // ns
    static constexpr int callsPerClockRead = 32;

    explicit QtApplicationHost(Clock clock = SteadyClock);

    void ProcessMessages() override {
        if (--callsUntilClockRead > 0) return;
        callsUntilClockRead = callsPerClockRead;
        if (dispatchDue || clock() - lastDispatch >= dispatchInterval) Dispatch();
    }
    std::unique_ptr<CompletionWindow> ShowCompletionWindow() override;

    // Calls to ProcessMessages that really ran Qt's event processing.
    int64_t Dispatches() const { return dispatches; }

    static int64_t SteadyClock();

  private:
    void Dispatch();
    // The next call dispatches, whatever the clock says.
    void DispatchAtNextCall() {
        callsUntilClockRead = 1;
        dispatchDue = true;
    }

    Clock clock;
    int64_t lastDispatch = 0;
    int64_t dispatches = 0;
    int callsUntilClockRead = 1;
    bool dispatchDue = true;
};
