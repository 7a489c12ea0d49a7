/*
 * Turns each call on the log into an event and keeps, beside that history, the lines now standing.
 * The overloads taking an input size or a LogEvent pass through the text ones, so both kinds of
 * caller leave comparable records.
 */
#include "RecordingDisplays.h"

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
    // The lines go but FEvents and FUpdatedAt stay, so the history survives a clear.
    FLines.clear();
    FEvents.push_back({Call::Clear, {}});
}

void RecordingLog::Add(const std::string& line) {
    FLines.push_back(line);
    FEvents.push_back({Call::Add, line});
}

void RecordingLog::Update() {
    // Clear, two Adds, then Update stores 2.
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
