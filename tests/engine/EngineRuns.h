// One run case, carried out twice: by the real engine on files in a temporary folder, and by
// the reference model in memory. Both runs get their own recording displays and host, and
// the host plays the user: it sets the abort flag or flips the trace flag at chosen
// dispatches, as the Abort and Trace click handlers do when they run nested in the engine.
// What each run did is gathered in an observation that can be compared field by field.
#pragma once

#include "RecordingDisplays.h"

#include <optional>
#include <string>
#include <vector>

struct RunCase {
    std::string input;
    std::vector<std::string> patterns;
    std::vector<std::string> replacements;
    bool withProgress = true;
    bool withLog = true;
    bool withApplication = true; // false: headless, nothing dispatched, no completion window
    bool traceAtStart = false;
    bool abortAtStart = false;
    int abortAtDispatch = 0;            // 0: never
    std::vector<int> traceToggles;      // dispatches at which the trace flag flips
    std::vector<std::string> logBefore; // lines the log shows before the run
};

struct RunObservation {
    std::optional<bool> result; // empty when an error left the call
    std::string error;          // the error's class and message then
    bool outputExists = false;
    std::string output;
    std::vector<RecordingProgress::Event> progress;
    std::vector<RecordingLog::Event> log;
    std::vector<std::string> logLines; // what the log shows at the end
    std::vector<std::size_t> logUpdatedAt;
    int dispatches = 0;
    std::vector<std::string> hostEvents;
};

RunObservation RunEngine(const RunCase& run);
RunObservation RunReference(const RunCase& run);

// Empty when both observations agree; otherwise where they first part, field by field.
std::string FirstDifference(const RunObservation& engine, const RunObservation& reference);

// Cases and their answers, as the hand-made tables write them.
// A run of these patterns and replacements on input, with every display.
RunCase CaseOf(std::string input, std::vector<std::string> patterns,
               std::vector<std::string> replacements);
// The window's two pairs: Bonjour to "Salut les coains", chien to loup.
RunCase WindowPairs(std::string input);
// into with what written over it from at on.
std::string Placed(std::string into, std::size_t at, const std::string& what);
// The log's closing lines for these counts, pattern by pattern.
std::vector<std::string> Summary(std::vector<int> counts);
// a's lines, then b's.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b);

// A short, printable description of a case, bytes outside printable ASCII in hex.
std::string Describe(const RunCase& run);
std::string Printable(const std::string& bytes, std::size_t limit = 64);
