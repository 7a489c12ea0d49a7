// The command line's log formatter against the texts it has always written: random events of
// every kind, offsets near 2^31, 2^32 and 2^63, in the three formats, through the output's
// buffer (a log of several buffers), one event at a time and with the replacements in the
// engine's blocks. The expected texts are built here the plain way, a
// std::string and std::to_string per field.
#include "RunLog.h"
#include "LogOutput.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int64_t most = std::numeric_limits<int64_t>::max();

std::string textOf(const LogEvent& event) {
    using Kind = LogEvent::Kind;
    const auto n = [](int64_t value) { return std::to_string(value); };
    switch (event.kind) {
    case Kind::Replacement:
        return "at " + n(event.position) + ": pattern " + n(event.pattern) + " replaced";
    case Kind::BeforeRead:
        return n(event.position) + "  " + n(event.inputSize) + "  0 before read";
    case Kind::Aborted:
        return n(event.position) + "  " + n(event.inputSize) + "  0 aborted";
    case Kind::AfterPass:
        return n(event.position) + "  " + n(event.inputSize) + "  " +
               n(event.position < event.inputSize   ? -1
                 : event.position > event.inputSize ? 1
                                                    : 0);
    case Kind::SummaryStart:
    case Kind::TraceSwitched:
        return " ";
    case Kind::SummaryHeading:
        return "Found occurences:";
    case Kind::SummaryCount:
        return n(event.count) + " pattern " + n(event.pattern);
    }
    return {};
}

// The three logs of a sequence of events, as the log has always written them.
struct ExpectedLogs {
    explicit ExpectedLogs(std::vector<int64_t> changes)
        : changes(changes), counts(changes.size(), 0) {}

    // Gives the event the output offset the engine gives it (a replacement's, the output's
    // length at an abort), then adds its lines.
    void Add(LogEvent& event) {
        using Kind = LogEvent::Kind;
        const auto n = [](int64_t value) { return std::to_string(value); };
        text += textOf(event) + "\n";
        const auto patterns = static_cast<int32_t>(counts.size());
        switch (event.kind) {
        case Kind::Replacement: {
            if (event.pattern < 0 || event.pattern >= patterns) return;
            const int64_t output = event.position + shift;
            event.outputOffset = output;
            shift += changes[event.pattern];
            ++counts[event.pattern];
            ++total;
            tsv += "replacement\t" + n(event.pattern) + "\t" + n(event.position) + "\t" +
                   n(output) + "\n";
            json += R"({"event":"replacement","pattern":)" + n(event.pattern) +
                    R"(,"input_offset":)" + n(event.position) + R"(,"output_offset":)" + n(output) +
                    "}\n";
            return;
        }
        case Kind::BeforeRead:
        case Kind::AfterPass: {
            const std::string kind = event.kind == Kind::BeforeRead ? "before-read" : "after-pass";
            tsv += kind + "\t" + n(event.position) + "\t" + n(event.inputSize) + "\n";
            json += R"({"event":")" + kind + R"(","input_offset":)" + n(event.position) +
                    R"(,"input_size":)" + n(event.inputSize) + "}\n";
            return;
        }
        case Kind::Aborted:
            event.outputOffset = event.position + shift;
            tsv += "aborted\t" + n(event.position) + "\t" + n(event.position + shift) + "\n";
            json += R"({"event":"aborted","input_offset":)" + n(event.position) +
                    R"(,"output_offset":)" + n(event.position + shift) + "}\n";
            return;
        case Kind::SummaryCount: {
            if (event.pattern < 0 || event.pattern >= patterns) return;
            tsv += "count\t" + n(event.pattern) + "\t" + n(counts[event.pattern]) + "\n";
            if (event.pattern + 1 < patterns) return;
            tsv += "total\t" + n(total) + "\n";
            json += R"({"event":"summary","replacements":)" + n(total) + R"(,"counts":[)";
            for (std::size_t i = 0; i < counts.size(); ++i) {
                if (i > 0) json += ',';
                json += n(counts[i]);
            }
            json += "]}\n";
            return;
        }
        case Kind::SummaryStart:
        case Kind::SummaryHeading:
        case Kind::TraceSwitched:
            return;
        }
    }

    std::vector<int64_t> changes;
    std::vector<int64_t> counts;
    int64_t shift = 0;
    int64_t total = 0;
    std::string text, tsv, json;
};

// Offsets where the digits change and where 32-bit arithmetic would break, and anywhere.
int64_t offsetNear(std::mt19937_64& random) {
    static const int64_t anchors[] = {0,
                                      9,
                                      int64_t{1} << 31,
                                      int64_t{1} << 32,
                                      999'999'999,
                                      10'000'000'000,
                                      most - (int64_t{1} << 24)};
    switch (random() % 4) {
    case 0:
        return static_cast<int64_t>(random() % 100'000'000);
    case 1:
        return static_cast<int64_t>(random() >> (1 + random() % 63));
    default: {
        const int64_t anchor = anchors[random() % std::size(anchors)];
        const int64_t near = static_cast<int64_t>(random() % 2001) - 1000;
        return anchor + near < 0 ? -(anchor + near) : anchor + near;
    }
    }
}

LogEvent randomEvent(std::mt19937_64& random, int32_t patterns) {
    const int64_t position = offsetNear(random);
    // A pattern out of the table now and then: the text shows it, the records leave it out.
    const auto pattern =
        static_cast<int32_t>(random() % 50 == 0 ? patterns + random() % 3 : random() % patterns);
    switch (random() % 12) {
    case 0:
        return LogEvent::BeforeRead(position, offsetNear(random));
    case 1:
        return LogEvent::AfterPass(position, random() % 2 ? position : offsetNear(random));
    case 2:
        return LogEvent::Aborted(position, offsetNear(random));
    case 3:
        return LogEvent::SummaryStart();
    case 4:
        return LogEvent::SummaryHeading();
    case 5:
        return LogEvent::SummaryCount(pattern, offsetNear(random));
    case 6:
        return LogEvent::TraceSwitched();
    default:
        return LogEvent::Replacement(position, pattern);
    }
}

enum class Delivery { OneByOne, InBlocks, InBlocksWithPauses };

// Gives the events to the log one by one, or with their replacements in blocks as the engine
// hands them over: runs of consecutive ones cut at random lengths (1 to 700); with pauses, a
// stream's pause after some blocks writes out what the buffer holds, wherever the file is.
void addEvents(RunLog& log, const std::vector<LogEvent>& events, Delivery delivery) {
    std::mt19937_64 random(events.size());
    const bool inBlocks = delivery != Delivery::OneByOne;
    std::vector<LogReplacement> block;
    std::size_t cut = 1;
    const auto handOver = [&] {
        log.AddReplacements(block.data(), block.size());
        block.clear();
        cut = 1 + random() % 700;
        if (delivery == Delivery::InBlocksWithPauses && random() % 16 == 0) log.InputPaused();
    };
    for (const LogEvent& event : events) {
        if (!inBlocks) {
            log.Add(event);
            continue;
        }
        if (event.kind != LogEvent::Kind::Replacement) {
            handOver();
            log.Add(event);
            continue;
        }
        block.push_back({event.position, event.outputOffset, event.pattern});
        if (block.size() == cut) handOver();
    }
    handOver();
}

// Writes events to a log in each format, one by one and in blocks, and compares it with the
// texts they have always had; the events get the output offsets the engine would give them.
void expectTheTextsOfEveryFormat(const std::vector<int64_t>& changes,
                                 std::vector<LogEvent> events) {
    ExpectedLogs expected(changes);
    for (LogEvent& event : events)
        expected.Add(event);
    const struct {
        LogFormat format;
        const std::string& log;
    } formats[] = {{LogFormat::Text, expected.text},
                   {LogFormat::Tsv, expected.tsv},
                   {LogFormat::Json, expected.json}};
    for (const auto& [format, log] : formats) {
        for (const Delivery delivery :
             {Delivery::OneByOne, Delivery::InBlocks, Delivery::InBlocksWithPauses}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(format)) + ", delivery " +
                         std::to_string(static_cast<int>(delivery)));
            TempDirectory dir;
            LogOutput output(dir.Name("log"));
            RunLog runLog(changes.size(), format, &output);
            runLog.Clear(0);
            addEvents(runLog, events, delivery);
            output.Finish();
            const std::string written = ReadWholeFile(dir.Name("log"));
            ASSERT_EQ(written.size(), log.size());
            // The first difference, not two strings of megabytes.
            const auto [at, expectedAt] =
                std::mismatch(written.begin(), written.end(), log.begin());
            EXPECT_TRUE(at == written.end())
                << "at byte " << (at - written.begin()) << ": "
                << std::string(at, written.end()).substr(0, 80) << " instead of "
                << std::string(expectedAt, log.end()).substr(0, 80);
            EXPECT_EQ(runLog.Replacements(), expected.total);
        }
    }
}

TEST(RunLog, RandomEventsGiveTheTextsOfEveryFormat) {
    // Small changes of both signs: the output offsets stay within 2^24 of the input's, inside
    // 64 bits for these offsets.
    const std::vector<int64_t> changes = {9, -1, 0, -4, -5};
    std::mt19937_64 random(20260101);
    // The extremes first, while the output is not yet shifted.
    std::vector<LogEvent> events = {
        LogEvent::Replacement(most, 0),   LogEvent::Replacement(0, 4),
        LogEvent::BeforeRead(most, most), LogEvent::AfterPass(most, 0),
        LogEvent::AfterPass(0, most),     LogEvent::SummaryCount(3, most)};
    // Enough for several of the output's buffers in every format.
    for (int i = 0; i < 200'000; ++i)
        events.push_back(randomEvent(random, static_cast<int32_t>(changes.size())));
    // A last summary of every pattern, so that both records formats end with their totals.
    for (int32_t i = 0; i < static_cast<int32_t>(changes.size()); ++i)
        events.push_back(LogEvent::SummaryCount(i, 0));
    expectTheTextsOfEveryFormat(changes, events);
}

// A run's offsets rise, and the log keeps the length of the last one: replacements that
// climb across every change of length, through 2^31, 2^32 and up to 2^63, with the trace's
// lines between them, then a new run from 0.
TEST(RunLog, RisingOffsetsGiveTheTextsOfEveryFormat) {
    // Shrinking or equal: the output offsets stay at or below the input's, inside 64 bits.
    const std::vector<int64_t> changes = {0, -1, -3};
    std::vector<LogEvent> events;
    std::vector<int64_t> anchors;
    for (int64_t power = 10; power <= most / 10; power *= 10)
        anchors.push_back(power);
    anchors.insert(anchors.end(), {int64_t{1} << 31, int64_t{1} << 32, most - 5});
    std::sort(anchors.begin(), anchors.end());
    int32_t pattern = 0;
    for (const int64_t anchor : anchors) {
        for (int64_t step = -5; step <= 5; ++step) {
            events.push_back(LogEvent::Replacement(anchor + step, pattern));
            pattern = (pattern + 1) % static_cast<int32_t>(changes.size());
        }
        events.push_back(LogEvent::AfterPass(anchor, most));
    }
    for (int64_t offset = 0; offset < 200; offset += 7)
        events.push_back(LogEvent::Replacement(offset, 2));
    for (int32_t i = 0; i < static_cast<int32_t>(changes.size()); ++i)
        events.push_back(LogEvent::SummaryCount(i, 0));
    expectTheTextsOfEveryFormat(changes, events);
}

// The buffer goes out when full, at a flush and before a line longer than its record room,
// which goes out by itself: lines of every length, records and flushes at random points must
// come out whole and in order.
TEST(LogOutput, KeepsEveryByteInOrderAcrossBlocksFlushesAndLongLines) {
    std::mt19937_64 random(28);
    TempDirectory dir;
    LogOutput output(dir.Name("log"));
    output.Open({});
    std::string expected;
    while (expected.size() < (std::size_t{3} << 20)) {
        const std::size_t kind = random() % 100;
        const std::size_t length = kind < 2    ? LogOutput::recordRoom + random() % 20000
                                   : kind < 10 ? random() % LogOutput::recordRoom
                                               : random() % 120;
        std::string line(length, '\0');
        for (char& byte : line)
            byte = static_cast<char>('a' + random() % 26);
        if (kind % 3 == 0 && length + 1 < LogOutput::recordRoom) {
            char* const at = output.Reserve(length + 1);
            std::memcpy(at, line.data(), length);
            at[length] = '\n';
            output.Commit(at + length + 1);
        } else {
            output.WriteLine(line);
        }
        expected += line + '\n';
        if (random() % 500 == 0) output.Flush();
    }
    output.Finish();
    const std::string written = ReadWholeFile(dir.Name("log"));
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
}

} // namespace
