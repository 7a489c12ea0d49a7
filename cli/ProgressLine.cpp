#include "ProgressLine.h"

#include <algorithm>

namespace {

constexpr auto redrawInterval = std::chrono::milliseconds(100);
constexpr double mebibyte = 1024.0 * 1024.0;

} // namespace

ProgressLine::ProgressLine(std::FILE* terminal, int64_t inputSize)
    : FTerminal(terminal), FInputSize(inputSize), FStart(Clock::now()), FLastDraw(FStart) {}

void ProgressLine::SetPosition(int32_t value) {
    // Positions only grow; a smaller low half means the 32 bits wrapped.
    const int64_t low = static_cast<uint32_t>(value);
    int64_t next = (FThousands & ~int64_t{0xFFFFFFFF}) | low;
    if (next < FThousands) next += int64_t{1} << 32;
    FThousands = next;
}

void ProgressLine::Update() {
    const auto now = Clock::now();
    if (now - FLastDraw < redrawInterval) return;
    FLastDraw = now;
    Draw(now);
}

void ProgressLine::ShowBytes(int64_t bytes) {
    FThousands = bytes / 1000;
    Update();
}

void ProgressLine::Draw(Clock::time_point now) {
    int64_t done = FThousands * 1000;
    if (FInputSize > 0) done = std::min(done, FInputSize);
    const double seconds = std::chrono::duration<double>(now - FStart).count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    std::fputc('\r', FTerminal);
    if (FInputSize > 0)
        std::fprintf(FTerminal, "%3d%%  ",
                     static_cast<int>(static_cast<double>(done) * 100 / FInputSize));
    std::fprintf(FTerminal, "%.1f MiB  %.1f MiB/s", static_cast<double>(done) / mebibyte,
                 rate / mebibyte);
    if (FInputSize > 0 && rate > 0) {
        const auto left = static_cast<int64_t>(static_cast<double>(FInputSize - done) / rate);
        std::fprintf(FTerminal, "  %lld:%02lld:%02lld left", static_cast<long long>(left / 3600),
                     static_cast<long long>(left / 60 % 60), static_cast<long long>(left % 60));
    }
    // Erase what a longer earlier line left on the right.
    std::fputs("\033[K", FTerminal);
    std::fflush(FTerminal);
    FDrawn = true;
}

void ProgressLine::Finish() {
    if (!FDrawn) return;
    std::fputs("\r\033[K", FTerminal);
    std::fflush(FTerminal);
    FDrawn = false;
}
