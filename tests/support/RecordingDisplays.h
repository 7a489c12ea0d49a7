// Progress and log displays that remember every call made on them, in order, so two runs can
// be compared call for call and a failing comparison can show where they part. The log
// records the texts of its lines, so a run's events are compared with the texts a model
// writes on its own.
#pragma once

#include "RunDisplays.h"

#include <cstdint>
#include <string>
#include <vector>

class RecordingProgress : public ProgressDisplay {
  public:
    enum class Call { SetMin, SetMax, SetPosition, Update };
    struct Event {
        Call call;
        int32_t value; // 0 for Update
        bool operator==(const Event&) const = default;
    };

    void SetMin(int32_t value) override { FEvents.push_back({Call::SetMin, value}); }
    void SetMax(int32_t value) override { FEvents.push_back({Call::SetMax, value}); }
    void SetPosition(int32_t value) override { FEvents.push_back({Call::SetPosition, value}); }
    void Update() override { FEvents.push_back({Call::Update, 0}); }

    const std::vector<Event>& Events() const { return FEvents; }

  private:
    std::vector<Event> FEvents;
};

std::string Describe(const RecordingProgress::Event& event);

class RecordingLog : public LogDisplay {
  public:
    enum class Call { Clear, Add, Update };
    struct Event {
        Call call;
        std::string line; // Add only
        bool operator==(const Event&) const = default;
    };

    // Lines that stand in the log before a run, as a previous run or the user left them.
    explicit RecordingLog(std::vector<std::string> initialLines = {})
        : FLines(std::move(initialLines)) {}

    // The engine's calls: an event is recorded as its line's text.
    void Clear(int64_t inputSize) override;
    void Add(const LogEvent& event) override;
    void Update() override;
    // The reference model's calls, with the texts it writes itself.
    void Clear();
    void Add(const std::string& line);

    // The lines the log shows now.
    const std::vector<std::string>& Lines() const { return FLines; }
    // Every call, in order.
    const std::vector<Event>& Events() const { return FEvents; }
    // For each Update, how many lines stood in the log then.
    const std::vector<std::size_t>& UpdatedAt() const { return FUpdatedAt; }

  private:
    std::vector<std::string> FLines;
    std::vector<Event> FEvents;
    std::vector<std::size_t> FUpdatedAt;
};

std::string Describe(const RecordingLog::Event& event);

// A log that takes the engine's replacements in blocks of up to `block` (1: each as it occurs,
// the way the window's displays take them) and records, in order, the text of every line with
// its output offset, the pauses and the measures. Update is not recorded (a block display gets
// one per block); the largest block is.
class BlockRecordingLog : public LogDisplay {
  public:
    explicit BlockRecordingLog(std::size_t block) : FBlock(block) {}

    void Clear(int64_t inputSize) override;
    void Add(const LogEvent& event) override;
    std::size_t ReplacementBlock() const override { return FBlock; }
    void AddReplacements(const LogReplacement* replacements, std::size_t count) override;
    void InputMeasured(int64_t inputSize) override;
    void OutputMeasured(int64_t outputSize) override;
    void InputPaused() override { FEntries.push_back("paused"); }
    void Update() override {}

    const std::vector<std::string>& Entries() const { return FEntries; }
    std::size_t LargestBlock() const { return FLargest; }

  private:
    std::size_t FBlock;
    std::size_t FLargest = 0;
    std::vector<std::string> FEntries;
};
