// The Replace command behind the window's Replace button: checks the names and patterns in
// a fixed order with a message for the first failure, asks before an existing output is
// replaced, builds the two tables and runs the engine to its end, then reports the outcome.
// A count-only run is the same run, its checks included, with an output that keeps nothing.
#pragma once

#include "MatchModes.h"

#include "RunDisplays.h"

#include <functional>
#include <string>
#include <vector>

struct ReplaceRequest {
    std::string inputName;                     // as typed, in the file system's encoding
    std::string outputName;                    // as typed, in the file system's encoding
    std::vector<std::string> patternLines;     // one search pattern per line
    std::vector<std::string> replacementLines; // one replacement per line
    bool escapes = false;                      // the lines hold bytereplace-cli's escapes
    bool countOnly = false;                    // log and count the replacements, write no output
    MatchModes modes;                          // letters in either case, whole words only
};

struct ReplaceTargets {
    ProgressDisplay* progress = nullptr;
    LogDisplay* log = nullptr;
    bool* abortFlag = nullptr;
    bool* traceFlag = nullptr;
    // Told true just before the engine runs and false once it has returned, however.
    std::function<void(bool running)> running;
    // True when the window is to close once the run has ended: no result box then.
    std::function<bool()> closing;
};

void ReplaceCommand(const ReplaceRequest& request, const ReplaceTargets& targets);
