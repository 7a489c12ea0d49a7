#include "ProgressLine.h"

#include "Console.h"

#include <algorithm>
#include <string>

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

void ProgressLine::Draw(Clock::time_point now) {
    int64_t done = FThousands * 1000;
    if (FInputSize > 0) done = std::min(done, FInputSize);
    const double seconds = std::chrono::duration<double>(now - FStart).count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    char line[160];
    int length = 0;
    auto append = [&](auto... values) {
        const int room = static_cast<int>(sizeof line) - length;
        const int wrote = std::snprintf(line + length, static_cast<std::size_t>(room), values...);
        if (wrote > 0) length += std::min(wrote, room - 1);
    };
    if (FInputSize > 0)
        append("%3d%%  ", static_cast<int>(static_cast<double>(done) * 100 / FInputSize));
    append("%.1f MiB  %.1f MiB/s", static_cast<double>(done) / mebibyte, rate / mebibyte);
    if (FInputSize > 0 && rate > 0) {
        const auto left = static_cast<int64_t>(static_cast<double>(FInputSize - done) / rate);
        append("  %lld:%02lld:%02lld left", static_cast<long long>(left / 3600),
               static_cast<long long>(left / 60 % 60), static_cast<long long>(left % 60));
    }
    if (!FDrawn) FSequences = EnableConsoleSequences(FTerminal);
    std::fputc('\r', FTerminal);
    std::fwrite(line, 1, static_cast<std::size_t>(length), FTerminal);
    // Erase what a longer earlier line left on the right.
    Erase(length);
    std::fflush(FTerminal);
    FDrawnLength = length;
    FDrawn = true;
}

void ProgressLine::Erase(int written) {
    if (FSequences) {
        std::fputs("\033[K", FTerminal);
        return;
    }
    // A console without escape sequences: blanks over the rest of the earlier line.
    if (FDrawnLength > written)
        std::fputs(std::string(static_cast<std::size_t>(FDrawnLength - written), ' ').c_str(),
                   FTerminal);
}

void ProgressLine::Finish() {
    if (!FDrawn) return;
    std::fputc('\r', FTerminal);
    Erase(0);
    if (!FSequences) std::fputc('\r', FTerminal);
    std::fflush(FTerminal);
    FDrawn = false;
}
