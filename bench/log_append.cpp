// log-append: the cost of one log line in the window, as a dense run pays it.
//
//   log-append [LINES]
//
// Shows the program's window (Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise)
// and feeds LINES replacement lines (default 10 M) to its log the way the engine does: each
// replacement held in a block of the size the log display takes, a full block handed to the
// display and the display asked to update, a held block handed over before each of the
// application's dispatches too, and the dispatch called once per line. The same loop without
// the display is the reference. Prints one line:
//   <lines> <ns per line> <ns per line of the reference> <peak resident KiB>
//   <log store bytes in memory> <log bytes in its temporary file>
#include "ByteReplaceApplication.h"
#include "LogLines.h"
#include "LogMemo.h"
#include "LogMemoDisplay.h"
#include "PeakMemory.h"
#include "ProgramWindow.h"
#include "Unit1.h"

#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

using SteadyTime = std::chrono::steady_clock;

// Makes the engine's replacement events, handing each to sink.
template <typename Sink> double nanosecondsPerLine(long count, Sink sink) {
    const SteadyTime::time_point start = SteadyTime::now();
    for (long i = 0; i < count; ++i)
        sink(LogEvent::Replacement(int64_t{i} * 29, static_cast<int32_t>(i & 1)));
    return std::chrono::duration<double, std::nano>(SteadyTime::now() - start).count() /
           static_cast<double>(count);
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ByteReplaceApplication application(argc, argv);
    const long count = argc > 1 ? std::atol(argv[1]) : 10'000'000;
    ProgramWindow program;
    TForm1* const window = program.window.get();

    volatile std::size_t sum = 0; // keeps the reference's lines from being optimised away
    const double reference = nanosecondsPerLine(count, [&](const LogEvent& event) {
        sum = sum + static_cast<std::size_t>(event.position);
        program.host.ProcessMessages();
    });
    LogMemoDisplay display(window->Memo1);
    display.Clear(int64_t{count} * 29);
    std::vector<LogReplacement> held;
    const std::size_t block = display.ReplacementBlock();
    held.reserve(block);
    const auto handOver = [&] {
        if (held.empty()) return;
        display.AddReplacements(held.data(), held.size());
        display.Update();
        held.clear();
    };
    std::function<void()> previous = program.host.SetHandOver(handOver);
    const double perLine = nanosecondsPerLine(count, [&](const LogEvent& event) {
        held.push_back({event.position, event.outputOffset, event.pattern});
        if (held.size() == block) handOver();
        program.host.ProcessMessages();
    });
    handOver();
    program.host.SetHandOver(std::move(previous));
    display.Flush();
    const LogLines* lines = window->Memo1->Lines();
    std::printf("%ld %.1f %.1f %ld %zu %llu\n", count, perLine, reference, peakKib(),
                lines->MemoryUsed(),
                static_cast<unsigned long long>(lines->Store().ScratchBytes()));
    return 0;
}
