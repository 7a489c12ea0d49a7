// The replacement engine (RunReplacement, and ReplacePatterns for the window): copies an input file
// to a new output file, replacing occurrences of byte patterns by replacement texts, and reports
// the run as it goes.
//
// Match rules, over the input as a whole:
//  - leftmost: the occurrence that starts first is replaced;
//  - at an equal start, the pattern with the lowest index wins;
//  - no overlap: the search goes on right after a replaced occurrence;
//  - replacements are written out and never searched;
//  - every occurrence that lies wholly inside the input counts, to the input's last byte:
//    near the end only the patterns that still fit can occur, and the lowest-indexed of
//    those wins.
//
// The run is observed as a sequence of passes over windows of 32768 bytes: each pass handles
// either one occurrence or, without one, 32768 - L bytes (L: the longest pattern), and gets
// its trace lines, its abort test, one dispatch of pending messages and one progress step.
// The passes stop short of the last L bytes or fewer, which no pass can test whole; those are
// searched after the passes, and their occurrences get their log lines and counts but no
// trace line, dispatch or progress step. Internally the input is read once through a large
// buffer and searched once, so the time is linear in the file's size at any density of
// occurrences; the last bytes add O(L + n) steps for n patterns, and the building of their
// search over the patterns that may occur there (TailSearch.h: on the worst tables measured,
// up to 1.6 times the building of the passes' search).
//
// A stream (StreamInput.h: a pipe, a FIFO, a terminal, a character device, or a file whose
// reported size is not its content) is read as its bytes arrive, through the same buffer and
// by the same rule; its size is known only at its end. A pass then waits for a whole window or
// for the end; when the stream pauses short of that, passes run over the bytes read so far
// (their trace and aborted lines show that count as the size), every byte whose result can no
// longer change is written out and the output's collected bytes go to its file (PendingStarts.h
// says which bytes still wait: at most L - 1, L for whole words), and the stream is waited for in
// turns of at most 200 ms, each followed by a progress step, a dispatch and an abort test. Its
// replacements, their offsets and its summary are those of a file of the same bytes; its memory is
// the buffers', whatever its length. A file read by its size at the start is read on when it yields
// more without having grown (bytes appended during the run are not part of it).
//
// Outcome: Completed when every byte was handled and the output was flushed and closed;
// Refused, with the reason (TableChecks.h), when the tables do not fit (no pattern, a
// replacement count that differs, an empty pattern, or a pattern longer than longestPattern:
// nothing is opened then); Stopped when the run was stopped (both files closed; where the
// output's name was free, it now holds exactly the result for the input before the stop
// point; where a file had that name, the file keeps every byte it had and the finished part
// is discarded).
// Errors of the platform layer (EFOpenError, EFCreateError, EReadError, EWriteError) leave
// the call after both files are closed; the output's name then keeps the file it had before
// the run (or none), byte for byte. The output takes its name only when the run went to its
// end, or was stopped under a name that was free (see TFileStream's fmCreate).
#pragma once

#include "ArrayObject.h"
#include "MatchModes.h"
#include "RunDisplays.h"
#include "TableChecks.h"

#include <memory>
#include <optional>
#include <string>

class TFileStream;

// What steers a run from outside, the same for both programs: the window passes its Abort and
// Trace flags and its application, the command line its stop flag, --trace and the dispatch
// that turns a stop signal into that flag.
struct RunControl {
    // Read afresh at every test, never written (any byte other than 0 counts as true); null:
    // never. The run stops between two passes once it is true.
    const bool* stop = nullptr;
    // The trace lines of each pass while it is true; null: none.
    const bool* trace = nullptr;
    // Dispatches pending messages once a pass (the handlers it runs may set the flags above)
    // and shows the completion window while the output is flushed: ShowCompletionWindow
    // begins it, the window's destruction ends it. Null: no dispatch, no window.
    ApplicationHost* host = nullptr;
    // How patterns match (MatchModes.h: letters in either case, whole words only); the
    // default is the exact mode. The rules stay those above, occurrences being those the mode
    // allows; the replacements are written as they stand.
    MatchModes modes = {};
};

// How a run ended. A run that raises ends with its exception instead.
struct ReplaceOutcome {
    enum class Kind { Completed, Stopped, Refused };
    Kind kind = Kind::Completed;
    std::optional<TablesRefusal> refusal; // Refused: why

    static ReplaceOutcome Completed() { return {Kind::Completed, std::nullopt}; }
    static ReplaceOutcome Stopped() { return {Kind::Stopped, std::nullopt}; }
    static ReplaceOutcome Refused(const TablesRefusal& why) { return {Kind::Refused, why}; }
};

// One run from inputName to outputName. progress and log may be null.
ReplaceOutcome RunReplacement(const RunControl& control, ProgressDisplay* progress,
                              const std::string& inputName, const std::string& outputName,
                              TByteArray& patterns, TStringArray& replacements, LogDisplay* log);

// The same run with the file as its own output, the new content left to the caller to publish
// (InPlaceBatch.h publishes many together): on Completed, `written` holds the output, every
// byte written, neither synced nor named yet, or null when no pattern occurred (the file is
// left untouched). Otherwise, or on an error, `written` stays null and the file keeps every
// byte. The new content gets the file's permission bits, owner and group.
ReplaceOutcome RunReplacementInPlace(const RunControl& control, ProgressDisplay* progress,
                                     const std::string& fileName, TByteArray& patterns,
                                     TStringArray& replacements, LogDisplay* log,
                                     std::unique_ptr<TFileStream>& written);

// The window's call: a run steered by the two flags and Application(), true when Completed.
// The flags are read afresh at each test, never written.
bool ReplacePatterns(ProgressDisplay* progress, const std::string& inputName,
                     const std::string& outputName, TByteArray& patterns,
                     TStringArray& replacements, LogDisplay* log, const bool* abortFlag,
                     const bool* traceFlag);

// The same in place, steered the same way (editing in place): the new content takes the
// file's name only when the run went to its end and replaced something; after a stop or an
// error, or when no pattern occurred, the file keeps every byte it had, and without an
// occurrence it is not touched at all (same file, same times).
bool ReplacePatternsInPlace(ProgressDisplay* progress, const std::string& fileName,
                            TByteArray& patterns, TStringArray& replacements, LogDisplay* log,
                            const bool* abortFlag, const bool* traceFlag);

// The same, the new content left to the caller to publish, as RunReplacementInPlace leaves it.
bool ReplacePatternsInPlace(ProgressDisplay* progress, const std::string& fileName,
                            TByteArray& patterns, TStringArray& replacements, LogDisplay* log,
                            const bool* abortFlag, const bool* traceFlag,
                            std::unique_ptr<TFileStream>& written);

// The window's call in a matching mode (RunControl::modes).
bool ReplacePatterns(ProgressDisplay* progress, const std::string& inputName,
                     const std::string& outputName, TByteArray& patterns,
                     TStringArray& replacements, LogDisplay* log, const bool* abortFlag,
                     const bool* traceFlag, const MatchModes& modes);
