// A deliberately literal model of the replacement run, used as the oracle the real engine is
// compared against. It does the work the slow, obvious way: a fixed 32768-byte window read
// again after every occurrence, a first-byte-then-compare search per pattern, the choice
// loop, the tail searched start by start, and the summary. It works on an in-memory input
// instead of files, and reports through the same displays, flags and application interfaces
// as the engine, so every call it makes can be recorded and compared call for call.
#pragma once

#include "ArrayObject.h"
#include "RecordingDisplays.h"
#include "RunDisplays.h"

#include <string>

// What the model produced in place of an output file.
struct ReferenceOutput {
    bool created = false; // false when the run refused its tables before "opening" anything
    std::string bytes;
};

// Mirrors ReplacePatterns, writing the log's texts itself. The application is passed explicitly
// (null: nothing dispatched, no completion window) instead of being taken from Application().
bool ReferenceReplacePatterns(ProgressDisplay* progress, const std::string& input,
                              ReferenceOutput& output, TByteArray& patterns,
                              TStringArray& replacements, RecordingLog* log, const bool* abortFlag,
                              const bool* traceFlag, ApplicationHost* application);
