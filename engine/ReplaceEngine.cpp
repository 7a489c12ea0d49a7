#include "ReplaceEngine.h"

#include "Exceptions.h"
#include "FileStream.h"
#include "InputWindow.h"
#include "OutputBuffer.h"
#include "PackedStrings.h"
#include "PatternList.h"
#include "PatternSearch.h"
#include "PendingStarts.h"
#include "StreamInput.h"
#include "TailSearch.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <numeric>
#include <optional>
#include <typeinfo>
#include <vector>

// 256 KiB: the kernel's copy of each read lands in the processor's second-level cache, where
// the search finds it again; with 1 MiB both ran 5 to 10 % slower on input without occurrences.
// On a pipe the bytes also stay in the cache from the producer's write to the output's write
// (measured: 5 to 10 % less time for the pipe and its producer on one processor).
#ifndef BYTEREPLACE_IO_BUFFER
#define BYTEREPLACE_IO_BUFFER (256 << 10)
#endif

namespace {

constexpr auto windowSize = static_cast<int32_t>(windowBytes);
// The input buffer always holds a whole window after the bytes carried over.
constexpr int64_t inputCapacity = std::max<int64_t>(BYTEREPLACE_IO_BUFFER, 2 * windowSize);
constexpr int64_t outputCapacity = std::max<int64_t>(BYTEREPLACE_IO_BUFFER, 1);
// How long a stream that gives nothing is waited for before the next look at the abort flag
// (a stop signal ends the wait sooner).
constexpr int streamWaitMilliseconds = 200;

// Thousands of bytes, truncated, then the low 32 bits. Integer division: a double would be
// inexact above 2^53 bytes.
int32_t progressUnits(int64_t bytes) {
    const int64_t thousands = bytes / 1000;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(thousands)));
}

// Flags are one-byte Booleans; any byte other than 0 counts as true.
bool flagSet(const bool* flag) {
    return flag != nullptr && *reinterpret_cast<const volatile unsigned char*>(flag) != 0;
}

// The patterns as the searches take them (a view of the pattern table's own block, or of a
// copy where the table's items do not lie in order in one or a derived table answers for
// them), and what a replacement needs at hand in flat arrays: replacement b is
// replacementOf[b] for replacementLength[b] bytes, readable for OutputBuffer::padding bytes
// past its end so that the output can copy a short one in one block (reading into the next
// ones). Those bytes are the replacement table's own, where they lie far enough from its
// block's end; the others (and every item of a derived table) are copied one after the other
// into replacementBytes, with the padding after them. Its length is kept as well: one load
// at each occurrence, not two (dense text has millions).
struct Tables {
    PackedStrings copied;
    PatternList patterns;
    std::vector<int32_t> patternLength;
    std::vector<const uint8_t*> replacementOf;
    std::vector<int32_t> replacementLength;
    std::vector<uint8_t> replacementBytes;
    int32_t longest = 0;
};

// Reads tables that CheckTables took, in the order the callers may rely on: item after item,
// each through its length and then its bytes in ascending order. Tables of the array classes
// themselves answer with the bytes they hold, so those are viewed where they lie rather than
// copied: a table of millions of patterns would otherwise be held twice through the run.
Tables copyTables(TByteArray& patternTable, TStringArray& replacementTable) {
    const int32_t n = patternTable.GetCount();
    const auto count = static_cast<std::size_t>(n);
    Tables tables;
    tables.patternLength.reserve(count);
    const int64_t* starts =
        typeid(patternTable) == typeid(TByteArray) ? patternTable.Items().Starts() : nullptr;
    std::string item;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t length = std::max(0, patternTable.GetItemLength(i));
        tables.patternLength.push_back(length);
        tables.longest = std::max(tables.longest, length);
        if (starts != nullptr) continue;
        item.resize(static_cast<std::size_t>(length));
        for (int32_t j = 0; j < length; ++j)
            item[j] = static_cast<char>(patternTable.GetItemByte(i, j));
        tables.copied.push_back(item);
    }
    if (starts != nullptr) {
        tables.patterns =
            PatternList(reinterpret_cast<const char*>(patternTable.Items().Block()), starts, count);
    } else {
        tables.copied.shrink_to_fit();
        tables.patterns = PatternList(tables.copied.Bytes(), tables.copied.Starts(), count);
    }

    tables.replacementLength.reserve(count);
    tables.replacementOf.reserve(count);
    if (typeid(replacementTable) != typeid(TStringArray)) {
        for (int32_t i = 0; i < n; ++i) {
            const int32_t length = std::max(0, replacementTable.GetItemLength(i));
            tables.replacementLength.push_back(length);
            for (int32_t j = 0; j < length; ++j)
                tables.replacementBytes.push_back(replacementTable.GetItemByte(i, j));
        }
        tables.replacementBytes.insert(tables.replacementBytes.end(), OutputBuffer::padding, 0);
        // Grown a byte at a time, with up to as much again unused: that would outlast the run.
        tables.replacementBytes.shrink_to_fit();
        const uint8_t* at = tables.replacementBytes.data();
        for (const int32_t length : tables.replacementLength) {
            tables.replacementOf.push_back(at);
            at += length;
        }
        return tables;
    }
    const PackedItems& items = replacementTable.Items();
    // In place: an item whose bytes and padding lie inside the block (all but the last few).
    auto readable = [&](std::size_t i) {
        const int64_t at = items.Data(i) - items.Block();
        return at + items.Length(i) + OutputBuffer::padding <=
               static_cast<int64_t>(items.BlockBytes());
    };
    // The others are copied, into room reserved whole: the pointers into it must not move.
    int64_t copiedBytes = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t length = std::max(0, replacementTable.GetItemLength(i));
        tables.replacementLength.push_back(length);
        if (!readable(static_cast<std::size_t>(i))) copiedBytes += length;
    }
    tables.replacementBytes.reserve(static_cast<std::size_t>(copiedBytes + OutputBuffer::padding));
    for (std::size_t i = 0; i < count; ++i) {
        if (readable(i)) {
            tables.replacementOf.push_back(items.Data(i));
            continue;
        }
        tables.replacementOf.push_back(tables.replacementBytes.data() +
                                       tables.replacementBytes.size());
        tables.replacementBytes.insert(tables.replacementBytes.end(), items.Data(i),
                                       items.Data(i) + tables.replacementLength[i]);
    }
    tables.replacementBytes.insert(tables.replacementBytes.end(), OutputBuffer::padding, 0);
    return tables;
}

enum class RunEnd { Completed, Aborted, Failed };

// The run's input: a file, a stream, or a file read as a stream (its reported size is not its
// content).
struct RunInput {
    std::optional<TFileStream> file;
    std::optional<StreamReader> stream;
    void Close() {
        if (stream) stream->Close();
        if (file) file->Close();
    }
};

// Every way out of a run closes its files in this one order: the collected output written
// out, the input closed, then, only for a run that went to its end, the completion window
// shown while the output is flushed to the device, then the output published (it takes its
// name: after an abort too, with what the finished passes wrote, where the name was free) and
// closed before the window goes. A failed run never publishes: closing the output discards
// it, and the file that had its name keeps every byte. After an error the first error is the
// one that leaves the call: what fails on the way out is passed over.
// An aborted run is not published over a file that had the output's name (in place, the file
// itself): that file keeps its old content whole rather than give way to a part of the new
// one. A person who stops a run must never lose the complete file they had.
void closeRun(RunEnd end, OutputBuffer& out, RunInput& input, TFileStream& output,
              ApplicationHost* app) {
    auto step = [end](auto&& action) {
        if (end != RunEnd::Failed) return action();
        try {
            action();
        } catch (...) {
        }
    };
    step([&] { out.WriteOut(); });
    step([&] { input.Close(); });
    std::unique_ptr<CompletionWindow> pleaseWait;
    if (end == RunEnd::Completed) {
        if (app) {
            pleaseWait = app->ShowCompletionWindow();
            app->ProcessMessages();
        }
        output.Flush();
    }
    if (end == RunEnd::Completed || (end == RunEnd::Aborted && !output.ReplacesExistingFile()))
        output.Publish();
    step([&] { output.Close(); });
}

// What ran out, for a run whose memory could not be had: the patterns' count and bytes, as the
// user can compare them with the machine's memory. Read from the table only now, and without
// allocating beyond the message.
EOutOfMemory searchOutOfMemory(TByteArray& patternTable) {
    const int32_t n = patternTable.GetCount();
    int64_t bytes = 0;
    for (int32_t i = 0; i < n; ++i)
        bytes += std::max(0, patternTable.GetItemLength(i));
    return EOutOfMemory("Not enough memory to build the search for " + std::to_string(n) +
                        (n == 1 ? " pattern (" : " patterns (") + MemorySizeText(bytes) + ")");
}

// In place for a caller that publishes: the collected output written out and the input
// closed, then the new file handed over, or discarded when nothing was replaced so that the
// file is not touched.
void handOver(OutputBuffer& out, RunInput& input, std::unique_ptr<TFileStream>& output,
              bool changed, std::unique_ptr<TFileStream>& written) {
    out.WriteOut();
    input.Close();
    if (!changed) {
        output->Close();
        return;
    }
    written = std::move(output);
}

// The most replacements held for the log at once, whatever its display takes.
constexpr std::size_t maxLogBlock = 4096;

// The replacements held for the log carry their input offsets and patterns only: their output
// offsets, the output's shift and the counts are made here, when the block goes over, in one
// loop away from the passes. shiftOf: what each pattern's replacement adds to the output.
void completeHeld(LogReplacement* first, LogReplacement* last, const int64_t* shiftOf,
                  int64_t& outputShift, std::vector<int64_t>& counters) {
    int64_t shift = outputShift;
    int64_t* const counts = counters.data();
    for (; first != last; ++first) {
        first->outputOffset = first->position + shift;
        shift += shiftOf[first->pattern];
        ++counts[first->pattern];
    }
    outputShift = shift;
}

// The replacements a failed run found and had not yet handed to its log go to it still, as
// each went as it was found; the run's first error is the one that leaves the call.
void handOverAfterFailure(LogDisplay* log, std::vector<LogReplacement>& block, LogReplacement* next,
                          const std::vector<int64_t>& shiftOf, int64_t& outputShift,
                          std::vector<int64_t>& counters) {
    if (log == nullptr || next == nullptr || next == block.data()) return;
    completeHeld(block.data(), next, shiftOf.data(), outputShift, counters);
    try {
        log->AddReplacements(block.data(), static_cast<std::size_t>(next - block.data()));
        log->Update();
    } catch (...) {
    }
}

// Sets the host's hand-over (ApplicationHost::SetHandOver) for the length of a run and puts
// the one before back; that one, a run's around this one, still hands over its own first.
class ScopedHandOver {
  public:
    ScopedHandOver(ApplicationHost* runHost, std::function<void()> handOver) : host(runHost) {
        if (host == nullptr) return;
        previous = host->SetHandOver([this, handOver = std::move(handOver)] {
            if (previous) previous();
            handOver();
        });
    }
    ~ScopedHandOver() {
        if (host != nullptr) host->SetHandOver(std::move(previous));
    }
    ScopedHandOver(const ScopedHandOver&) = delete;
    ScopedHandOver& operator=(const ScopedHandOver&) = delete;

  private:
    ApplicationHost* host;
    std::function<void()> previous;
};

// The tables' counts first, and the lengths only of tables whose counts fit.
std::optional<TablesRefusal> checkTables(TByteArray& patternTable, TStringArray& replacementTable) {
    const auto count = [](int32_t value) { return static_cast<std::size_t>(std::max(0, value)); };
    return CheckTables(
        count(patternTable.GetCount()), count(replacementTable.GetCount()),
        [&](std::size_t i) { return count(patternTable.GetItemLength(static_cast<int32_t>(i))); });
}

} // namespace

static ReplaceOutcome runReplacement(const RunControl& control, ProgressDisplay* progress,
                                     const std::string& inputName, const std::string& outputName,
                                     TByteArray& patterns, TStringArray& replacements,
                                     LogDisplay* log, bool inPlace,
                                     std::unique_ptr<TFileStream>* written) {
    const bool* const abortFlag = control.stop;
    const bool* const traceFlag = control.trace;
    const MatchModes& modes = control.modes;
    std::optional<Tables> tables;
    std::optional<PatternSearch> search;
    std::vector<int64_t> counters;
    // Before any file is opened: memory that cannot be had for the tables and their search
    // leaves every file as it was.
    try {
        if (const std::optional<TablesRefusal> refusal = checkTables(patterns, replacements))
            return ReplaceOutcome::Refused(*refusal);
        tables = copyTables(patterns, replacements);
        search.emplace(tables->patterns, PatternSearch::Method::Automatic, modes);
        // 64 bits: a 2 GiB file of a one-byte pattern already holds more than 2^31
        // occurrences. Only the log's lines count, so only with a log; once the search is
        // built, which needs more while it is built than after.
        if (log) counters.assign(tables->patterns.size(), 0);
    } catch (const std::bad_alloc&) {
        tables.reset();
        search.reset();
        throw searchOutOfMemory(patterns);
    }
    const int32_t n = static_cast<int32_t>(tables->patterns.size());
    const int64_t L = tables->longest;

    RunInput input;
    if (inputName == StandardInputName() || IsStreamInput(inputName))
        input.stream.emplace(inputName);
    else
        input.file.emplace(inputName, fmOpenRead);
    // A new output gets the input file's permission bits: a patched program stays executable.
    // One made from a stream gets those of any new file.
    CreateOptions options{input.file ? &*input.file : nullptr};
    options.mayReplaceHeld = inPlace;
    // On the heap: an in-place run may hand it over unpublished.
    auto outputStream = std::make_unique<TFileStream>(outputName, fmCreate, options);
    TFileStream& output = *outputStream;
    OutputBuffer out(output, outputCapacity);
    bool changed = false;
    // What the output has grown (or shrunk) by against the input so far, for the log's output
    // offsets: kept only with a log, up to the replacements handed to it.
    int64_t outputShift = 0;
    std::vector<LogReplacement> logBlock;
    LogReplacement* blockNext = nullptr;
    std::vector<int64_t> shiftOf;

    try {
        int64_t P = 0;
        // The input's size; while the input flows, the bytes read so far.
        int64_t S = 0;
        if (input.file) {
            S = input.file->Size();
            input.file->SetPosition(P);
            // A size of 0 may be an empty file or one that does not know its size (procfs).
            if (S == 0 || !ReportsItsSize(inputName)) input.stream.emplace(*input.file);
        }
        InputWindow window = input.stream ? InputWindow(*input.stream, inputCapacity, windowSize)
                                          : InputWindow(*input.file, S, inputCapacity);
        if (window.Flowing()) S = 0;

        if (progress) {
            progress->SetMin(0);
            progress->SetMax(progressUnits(S));
            progress->SetPosition(0);
        }
        if (log) log->Clear(S);

        ApplicationHost* const app = control.host;
        // Locals, not loads through the vectors and the window at every pass: the output's
        // byte stores could alias them as far as the compiler knows.
        const int32_t* const lengthOf = tables->patternLength.data();
        const uint8_t* const* const replacementOf = tables->replacementOf.data();
        const int32_t* const replacementLengthOf = tables->replacementLength.data();
        // The replacements not yet handed to the log, up to the block its display takes
        // (one for a display that wants each line at once).
        if (log) {
            logBlock.resize(std::clamp<std::size_t>(log->ReplacementBlock(), 1, maxLogBlock));
            logBlock.shrink_to_fit();
            for (int32_t i = 0; i < n; ++i)
                shiftOf.push_back(int64_t{tables->replacementLength[i]} - tables->patternLength[i]);
        }
        LogReplacement* const blockStart = logBlock.data();
        LogReplacement* const blockEnd = blockStart + logBlock.size();
        blockNext = blockStart;
        // Hands the held replacements over: before any other line, a pause, a measure or the
        // end of the run. Emptied first: what a failing display raises is not handed again.
        auto handOverLogBlock = [&] {
            if (blockNext == blockStart) return;
            const auto count = static_cast<std::size_t>(blockNext - blockStart);
            blockNext = blockStart;
            completeHeld(blockStart, blockStart + count, shiftOf.data(), outputShift, counters);
            log->AddReplacements(blockStart, count);
            log->Update();
        };
        // A display that takes each replacement at once gets it as it always has, without the
        // block's round trip.
        const bool oneByOne = logBlock.size() == 1;
        // A host's handlers find the held replacements in the log.
        const ScopedHandOver handOverAtDispatch(log && !oneByOne ? app : nullptr,
                                                [&] { handOverLogBlock(); });
        // Out of line, so that the passes keep their registers for the common case: a
        // replacement stored in the block.
        auto logOneByOne = [&](int64_t start, int32_t b) __attribute__((noinline)) {
            log->Add(LogEvent::Replacement(start, b, start + outputShift));
            outputShift += shiftOf[b];
            ++counters[b];
            log->Update();
        };
        auto handOverFullBlock = [&]() __attribute__((noinline)) {
            handOverLogBlock();
        };
        // A replacement for the log, held: only with a log.
        auto logReplacement = [&](int64_t start, int32_t b) {
            if (oneByOne) {
                logOneByOne(start, b);
                return;
            }
            blockNext->position = start;
            blockNext->pattern = b;
            if (++blockNext == blockEnd) [[unlikely]]
                handOverFullBlock();
        };
        const uint8_t* windowData = window.Data();
        int64_t windowStart = window.Start();
        int64_t windowEnd = window.End();
        // The passes without an occurrence since the last one, still in the window: one
        // stretch, handed to the output when it ends (at an occurrence, before the window
        // moves, at an abort), so that a long one is written from the window, not copied.
        const uint8_t* held = nullptr;
        int64_t heldCount = 0;
        auto handOverHeld = [&] {
            if (heldCount > 0) out.AppendStretch(held, heldCount);
            heldCount = 0;
        };
        auto refreshWindow = [&] {
            windowData = window.Data();
            windowStart = window.Start();
            windowEnd = window.End();
        };
        // A stream: what a pause settles (see settlePending), built at the first pause.
        std::optional<PendingStarts> pending;
        std::vector<int64_t> pendingStarts;
        // The last bytes read, [from, S) with S - from at most L, while the stream pauses: every
        // occurrence that starts before the first pending start is final, and so are the bytes
        // between them; each is written and logged as a pass would. The search is asked only
        // about those starts: its data runs on past S with zeros (standing for bytes that cannot
        // change its answers there) just as far as it reads for them, so nothing it keeps for
        // later comes from them. Returns the new position.
        auto settlePending = [&](int64_t from) {
            pending->Find(window.Data() - window.Start(), from, S, pendingStarts);
            std::size_t next = 0;
            while (from < S) {
                while (next < pendingStarts.size() && pendingStarts[next] < from)
                    ++next;
                const int64_t settled = next < pendingStarts.size() ? pendingStarts[next] : S;
                if (from >= settled) break;
                window.Pad(settled + L - 1);
                const uint8_t* bytes = window.Data() + (from - window.Start());
                PatternSearch::Match match;
                if (!search->Find(window.Data(), window.Start(), settled + L - 1, settled, match)) {
                    out.Append(bytes, settled - from);
                    from = settled;
                    continue;
                }
                const int32_t b = match.pattern;
                if (log) logReplacement(match.start, b);
                out.Append(bytes, match.start - from);
                out.Append(replacementOf[b], replacementLengthOf[b]);
                changed = true;
                from = match.start + lengthOf[b];
                search->Restart(from);
            }
            // Forgets where the zeros led it.
            search->Restart(from);
            return from;
        };
        bool ended = !window.Flowing();
        // The stream gave what it had and more is not ready: the passes go on over the bytes
        // read (without looking again at every pass) up to the last L, then comes the wait.
        bool paused = false;
        for (;;) {
            // A stream's pass waits for a whole window, or for its end; when it pauses short of
            // that, what can no longer change is written out, and the stream waited for.
            if (!ended && !paused && windowEnd - P < windowSize) {
                handOverHeld();
                window.ReadReady(P);
                refreshWindow();
                ended = window.Ended();
                S = windowEnd;
                paused = !ended && windowEnd - P < windowSize;
            }
            if (paused && P >= S - L) {
                paused = false;
                handOverHeld();
                if (P < S) {
                    if (!pending) pending.emplace(tables->patterns, modes);
                    P = settlePending(P);
                }
                out.WriteOut();
                if (log) {
                    handOverLogBlock();
                    log->InputPaused();
                }
                window.Wait(streamWaitMilliseconds);
                if (progress) {
                    progress->SetPosition(progressUnits(P));
                    progress->Update();
                }
                if (app) app->ProcessMessages();
                if (flagSet(abortFlag)) {
                    if (log) {
                        handOverLogBlock();
                        log->Add(LogEvent::Aborted(P, S, P + outputShift));
                    }
                    closeRun(RunEnd::Aborted, out, input, output, app);
                    return ReplaceOutcome::Stopped();
                }
                continue;
            }
            if (P >= S - L) {
                // Every measured byte is handled but the last ones: a file that holds more
                // than it reported flows on from here.
                if (window.Flowing()) break;
                handOverHeld();
                if (!window.MoreThanMeasured(P, windowSize)) break;
                refreshWindow();
                ended = window.Ended();
                S = windowEnd;
                continue;
            }
            if (log && flagSet(traceFlag)) {
                handOverLogBlock();
                log->Add(LogEvent::BeforeRead(P, S));
            }
            if (flagSet(abortFlag)) {
                if (log) {
                    handOverLogBlock();
                    log->Add(LogEvent::Aborted(P, S, P + outputShift));
                }
                if (heldCount > 0) out.AppendStretch(held, heldCount);
                // The output keeps exactly what the finished passes produced.
                closeRun(RunEnd::Aborted, out, input, output, app);
                return ReplaceOutcome::Stopped();
            }
            if (app) app->ProcessMessages();

            // The pass's window: the bytes it reads, and the start offsets it tests.
            const int64_t read = std::min<int64_t>(windowSize, S - P);
            const int64_t tested = read - L;
            if (P + read > windowEnd) {
                handOverHeld();
                window.Ensure(P, P + read);
                refreshWindow();
            }
            const uint8_t* bytes = windowData + (P - windowStart);

            PatternSearch::Match match;
            if (search->Find(windowData, windowStart, windowEnd, P + tested, match)) {
                const int32_t b = match.pattern;
                const int64_t k = match.start - P;
                if (log) logReplacement(match.start, b);
                changed = true;
                if (heldCount > 0) {
                    out.AppendStretch(held, heldCount);
                    heldCount = 0;
                }
                // The window and the replacement bytes are both padded.
                out.AppendPadded(bytes, k, replacementOf[b], replacementLengthOf[b]);
                P += k + lengthOf[b];
                search->Restart(P);
            } else {
                if (heldCount == 0) held = bytes;
                heldCount += tested;
                P += tested;
            }

            if (progress) {
                progress->SetPosition(progressUnits(P));
                progress->Update();
            }
            if (log && flagSet(traceFlag)) {
                handOverLogBlock();
                log->Add(LogEvent::AfterPass(P, S));
                log->Update();
            }
        }

        handOverHeld();

        // The last bytes, at most L, where only the patterns that still fit can occur:
        // replaced like the others, but without a pass of their own (no trace line, no
        // dispatch, no progress step).
        if (P < S) {
            window.Ensure(P, S);
            const uint8_t* const tail = window.Data() + (P - window.Start());
            const int64_t T = S - P;
            // Whole words: the byte before the last bytes, from the window or, where it has
            // moved on, from the search, which saw it last.
            bool wordBefore = false;
            if (modes.wholeWords && P > 0)
                wordBefore = IsWordByte(P - 1 >= window.Start() ? tail[-1] : search->ByteBefore(P));
            std::vector<int32_t> winner;
            TailSearch(tables->patterns, tail, T, modes, wordBefore).Winners(winner);
            int64_t done = 0; // tail[0, done) is in the output
            for (int64_t j = 0; j < T;) {
                const int32_t b = winner[static_cast<std::size_t>(j)];
                if (b < 0) {
                    ++j;
                    continue;
                }
                if (log) logReplacement(P + j, b);
                changed = true;
                out.Append(tail + done, j - done);
                out.Append(replacementOf[b], replacementLengthOf[b]);
                j += lengthOf[b];
                done = j;
            }
            out.Append(tail + done, T - done);
        }
        if (log) {
            handOverLogBlock();
            log->InputMeasured(S);
            log->OutputMeasured(S + outputShift);
            log->Add(LogEvent::SummaryStart());
            log->Add(LogEvent::SummaryHeading());
            for (int32_t i = 0; i < n; ++i)
                log->Add(LogEvent::SummaryCount(i, counters[i]));
            log->Update();
        }
        if (written) {
            handOver(out, input, outputStream, changed, *written);
            return ReplaceOutcome::Completed();
        }
        closeRun(RunEnd::Completed, out, input, output, app);
        return ReplaceOutcome::Completed();
    } catch (const std::bad_alloc&) {
        handOverAfterFailure(log, logBlock, blockNext, shiftOf, outputShift, counters);
        closeRun(RunEnd::Failed, out, input, output, nullptr);
        // The passes allocate nothing: what ran out is the log's memory, or the search of the
        // last bytes.
        throw EOutOfMemory(
            "Not enough memory to go on with the run: the log of " +
            std::to_string(std::accumulate(counters.begin(), counters.end(), int64_t{0})) +
            " replacements so far, or the search of the input's last bytes");
    } catch (...) {
        handOverAfterFailure(log, logBlock, blockNext, shiftOf, outputShift, counters);
        closeRun(RunEnd::Failed, out, input, output, nullptr);
        throw;
    }
}

ReplaceOutcome RunReplacement(const RunControl& control, ProgressDisplay* progress,
                              const std::string& inputName, const std::string& outputName,
                              TByteArray& patterns, TStringArray& replacements, LogDisplay* log) {
    return runReplacement(control, progress, inputName, outputName, patterns, replacements, log,
                          false, nullptr);
}

ReplaceOutcome RunReplacementInPlace(const RunControl& control, ProgressDisplay* progress,
                                     const std::string& fileName, TByteArray& patterns,
                                     TStringArray& replacements, LogDisplay* log,
                                     std::unique_ptr<TFileStream>& written) {
    written.reset();
    return runReplacement(control, progress, fileName, fileName, patterns, replacements, log, true,
                          &written);
}

// The window's calls: the only readers of Application().
bool ReplacePatterns(ProgressDisplay* progress, const std::string& inputName,
                     const std::string& outputName, TByteArray& patterns,
                     TStringArray& replacements, LogDisplay* log, const bool* abortFlag,
                     const bool* traceFlag) {
    return RunReplacement({abortFlag, traceFlag, Application()}, progress, inputName, outputName,
                          patterns, replacements, log)
               .kind == ReplaceOutcome::Kind::Completed;
}

bool ReplacePatterns(ProgressDisplay* progress, const std::string& inputName,
                     const std::string& outputName, TByteArray& patterns,
                     TStringArray& replacements, LogDisplay* log, const bool* abortFlag,
                     const bool* traceFlag, const MatchModes& modes) {
    return RunReplacement({abortFlag, traceFlag, Application(), modes}, progress, inputName,
                          outputName, patterns, replacements, log)
               .kind == ReplaceOutcome::Kind::Completed;
}

bool ReplacePatternsInPlace(ProgressDisplay* progress, const std::string& fileName,
                            TByteArray& patterns, TStringArray& replacements, LogDisplay* log,
                            const bool* abortFlag, const bool* traceFlag) {
    std::unique_ptr<TFileStream> written;
    if (!ReplacePatternsInPlace(progress, fileName, patterns, replacements, log, abortFlag,
                                traceFlag, written))
        return false;
    if (written) {
        written->Publish();
        written->Close();
    }
    return true;
}

bool ReplacePatternsInPlace(ProgressDisplay* progress, const std::string& fileName,
                            TByteArray& patterns, TStringArray& replacements, LogDisplay* log,
                            const bool* abortFlag, const bool* traceFlag,
                            std::unique_ptr<TFileStream>& written) {
    return RunReplacementInPlace({abortFlag, traceFlag, Application()}, progress, fileName,
                                 patterns, replacements, log, written)
               .kind == ReplaceOutcome::Kind::Completed;
}
