#include "ProgressLine.h"

#include "Console.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

constexpr auto redrawInterval = std::chrono::milliseconds(100);
constexpr double mebibyte = 1024.0 * 1024.0;
// Where the terminal does not say its width.
constexpr std::size_t maxLength = 159;

} // namespace

ProgressLine::ProgressLine(std::FILE* terminal, int64_t inputSize)
    : FTerminal(terminal), FInputSize(inputSize), FStart(Clock::now()), FLastDraw(FStart) {}

void ProgressLine::SetPosition(int32_t value) {
    // Positions only grow; a smaller low half means the 32 bits wrapped.
    const int64_t low = static_cast<uint32_t>(value);
    // Keeps the high half and swaps in the new low 32 bits. After 0xFFFFFFF0 a value of 5 gives 5,
    // which is smaller, so 2^32 is added: 0x100000005.
    int64_t next = (FThousands & ~int64_t{0xFFFFFFFF}) | low;
    if (next < FThousands) next += int64_t{1} << 32;
    FThousands = next;
}

void ProgressLine::Update() {
    const auto now = Clock::now();
    // FLastDraw starts at the start time, so a run shorter than the interval draws nothing.
    if (now - FLastDraw < redrawInterval) return;
    FLastDraw = now;
    Draw(now);
}

void ProgressLine::Draw(Clock::time_point now) {
    int64_t done = FThousands * 1000;
    if (FInputSize > 0) done = std::min(done, FInputSize);
    const double seconds = std::chrono::duration<double>(now - FStart).count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    // The parts by how much they matter; each is shown only where the terminal has room for
    // it, in the order of the line, which never reaches the last column (a terminal that wraps
    // there would scroll at every redraw).
    char percent[16] = "", mebibytes[32] = "", speed[32] = "", left[48] = "";
    if (FInputSize > 0)
        std::snprintf(percent, sizeof percent, "%3d%%",
                      static_cast<int>(static_cast<double>(done) * 100 / FInputSize));
    std::snprintf(mebibytes, sizeof mebibytes, "%.1f MiB", static_cast<double>(done) / mebibyte);
    std::snprintf(speed, sizeof speed, "%.1f MiB/s", rate / mebibyte);
    if (FInputSize > 0 && rate > 0) {
        const auto secondsLeft =
            static_cast<int64_t>(static_cast<double>(FInputSize - done) / rate);
        std::snprintf(left, sizeof left, "%lld:%02lld:%02lld left",
                      static_cast<long long>(secondsLeft / 3600),
                      static_cast<long long>(secondsLeft / 60 % 60),
                      static_cast<long long>(secondsLeft % 60));
    }
    const std::string_view shown[] = {percent, mebibytes, speed, left};
    const int byImportance[] = {0, 3, 1, 2};
    const int columns = TerminalColumns(FTerminal);
    const std::size_t room = columns > 1 ? static_cast<std::size_t>(columns - 1) : maxLength;
    bool kept[4] = {};
    std::size_t used = 0;
    for (const int part : byImportance) {
        if (shown[part].empty()) continue;
        const std::size_t more = shown[part].size() + (used > 0 ? 2 : 0);
        if (used + more > room) continue;
        kept[part] = true;
        used += more;
    }
    std::string line;
    for (int part = 0; part < 4; ++part)
        if (kept[part]) line.append(line.empty() ? "" : "  ").append(shown[part]);
    if (line.empty()) line = std::string(shown[0].empty() ? shown[1] : shown[0]).substr(0, room);
    const int length = static_cast<int>(line.size());
    if (!FDrawn) FSequences = EnableConsoleSequences(FTerminal);
    std::fputc('\r', FTerminal);
    std::fwrite(line.data(), 1, line.size(), FTerminal);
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
    // The blanks moved the cursor right; this brings it back to the first column.
    if (!FSequences) std::fputc('\r', FTerminal);
    std::fflush(FTerminal);
    FDrawn = false;
}
