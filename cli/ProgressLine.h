// The run's progress as one line on a terminal: percent, MiB done, MiB/s and the time left,
// redrawn in place at most 10 times a second and erased when the run ends. It is fitted to the
// terminal's width, asked at each redraw: the parts that do not fit are left out (the rate
// first, then the MiB done, then the time left). A console without escape sequences (an older
// Windows console) gets the same line, erased with blanks.
#pragma once

#include "RunDisplays.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

class ProgressLine : public ProgressDisplay {
  public:
    // inputSize: the input's size in bytes, 0 when unknown (no percent, no time left).
    ProgressLine(std::FILE* terminal, int64_t inputSize);

    void SetMin(int32_t) override {}
    // The range is the input's size, known exactly from the constructor.
    void SetMax(int32_t) override {}
    void SetPosition(int32_t value) override;
    void Update() override;
    // Clears the line if one was drawn.
    void Finish();

  private:
    using Clock = std::chrono::steady_clock;
    void Draw(Clock::time_point now);
    // Clears the rest of a line drawn longer before than the `written` characters now.
    void Erase(int written);

    std::FILE* FTerminal;
    int64_t FInputSize;
    // The engine's position in thousands of bytes, its 32-bit wrap undone.
    int64_t FThousands = 0;
    Clock::time_point FStart;
    Clock::time_point FLastDraw;
    bool FDrawn = false;
    // Whether the terminal erases with an escape sequence; else blanks do.
    bool FSequences = true;
    int FDrawnLength = 0;
};
