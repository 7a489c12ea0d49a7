/*
 * Turns display calls into records that tests can compare and print. RecordingLog's overloads for
 * the engine reduce their argument and pass on to the plain ones, so engine and model leave equal
 * events for equal lines. BlockRecordingLog keeps text entries instead.
 */
#include "RecordingDisplays.h"

#include <algorithm>

std::string Describe(const RecordingProgress::Event& event) {
    switch (event.call) {
    case RecordingProgress::Call::SetMin:
        return "SetMin(" + std::to_string(event.value) + ")";
    case RecordingProgress::Call::SetMax:
        return "SetMax(" + std::to_string(event.value) + ")";
    case RecordingProgress::Call::SetPosition:
        return "SetPosition(" + std::to_string(event.value) + ")";
    case RecordingProgress::Call::Update:
        return "Update()";
    }
    return "?";
}

void RecordingLog::Clear(int64_t) {
    Clear();
}

void RecordingLog::Add(const LogEvent& event) {
    Add(LogText(event));
}

void RecordingLog::Clear() {
    // Only the lines shown are dropped; FEvents and FUpdatedAt keep the history of the calls.
    FLines.clear();
    FEvents.push_back({Call::Clear, {}});
}

void RecordingLog::Add(const std::string& line) {
    FLines.push_back(line);
    FEvents.push_back({Call::Add, line});
}

void RecordingLog::Update() {
    // Clear, two Adds and an Update store 2 here, which is also the index of the next line to be
    // added.
    FUpdatedAt.push_back(FLines.size());
    FEvents.push_back({Call::Update, {}});
}

std::string Describe(const RecordingLog::Event& event) {
    switch (event.call) {
    case RecordingLog::Call::Clear:
        return "Clear()";
    case RecordingLog::Call::Add:
        return "Add('" + event.line + "')";
    case RecordingLog::Call::Update:
        return "Update()";
    }
    return "?";
}

void BlockRecordingLog::Clear(int64_t inputSize) {
    FEntries.push_back("clear " + std::to_string(inputSize));
}

void BlockRecordingLog::Add(const LogEvent& event) {
    FEntries.push_back(LogText(event) + " -> " + std::to_string(event.outputOffset));
}

void BlockRecordingLog::AddReplacements(const LogReplacement* replacements, std::size_t count) {
    // A block outside 1 to FBlock leaves an entry of its own, so it shows up when the entries are
    // compared: 65 replacements with FBlock at 64 give "a block of 65, asked for 64".
    if (count == 0 || count > FBlock)
        FEntries.push_back("a block of " + std::to_string(count) + ", asked for " +
                           std::to_string(FBlock));
    FLargest = std::max(FLargest, count);
    LogDisplay::AddReplacements(replacements, count);
}

void BlockRecordingLog::InputMeasured(int64_t inputSize) {
    FEntries.push_back("input measured " + std::to_string(inputSize));
}

void BlockRecordingLog::OutputMeasured(int64_t outputSize) {
    FEntries.push_back("output measured " + std::to_string(outputSize));
}
