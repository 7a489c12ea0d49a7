// The engine on streams: a FIFO fed in pieces, each written once the engine has taken the one
// before, so the stream pauses at every cut; and streams of every length around the window's
// size and the longest pattern's. Output and log must be those of the reference model on the
// same bytes, whatever the pauses, for tables of each kind of search.
#include "ArrayObject.h"
#include "EngineRuns.h"
#include "ModeModel.h"
#include "RecordingDisplays.h"
#include "RecordingHost.h"
#include "ReferenceModel.h"
#include "ReplaceEngine.h"
#include "SystemIo.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Table {
    const char* name;
    std::vector<std::string> patterns;
    std::vector<std::string> replacements;
};

// One table for each search the engine may pick, each with patterns that are prefixes of
// others, so that a pause often falls where a longer pattern may still claim an occurrence.
std::vector<Table> tables() {
    return {
        {"short patterns", {"Bonjour", "chien", "ab"}, {"Salut les coains", "loup", ""}},
        {"automaton", {"abcabcabcab", "cabbage", "bca"}, {"1", "22", "333"}},
        {"backward", {"abcabcabcab", "abcab", "ab", "c"}, {"<long>", "<mid>", "<ab>", "<c>"}},
    };
}

// Bytes from a small alphabet, so that occurrences and near misses are dense.
std::string denseBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes;
    while (bytes.size() < size) {
        if (random() % 5 == 0) {
            const char* words[] = {"Bonjour", "chien", "abcabcabcab", "cabbage", "abcab"};
            bytes += words[random() % 5];
        } else {
            bytes.push_back("abch"[random() % 4]);
        }
    }
    bytes.resize(size);
    return bytes;
}

struct Seen {
    std::optional<bool> result;
    std::string output;
    std::vector<std::string> lines;
};

void fill(const Table& table, TByteArray& patterns, TStringArray& replacements) {
    LoadPatternTable(patterns, table.patterns);
    replacements.LoadFromStrings(table.replacements);
}

Seen reference(const std::string& input, const Table& table) {
    TByteArray patterns;
    TStringArray replacements;
    fill(table, patterns, replacements);
    RecordingLog log;
    ReferenceOutput output;
    const bool flag = false;
    Seen seen;
    seen.result = ReferenceReplacePatterns(nullptr, input, output, patterns, replacements, &log,
                                           &flag, &flag, nullptr);
    seen.output = output.bytes;
    seen.lines = log.Lines();
    return seen;
}

// Writes the pieces to a FIFO, each once the one before has been taken from it and the reader
// has had a moment to find nothing more; closes it after the last, or keeps it open until
// Release when asked to.
class Feeder {
  public:
    Feeder(std::string fifo, std::vector<std::string> pieces, bool keepOpen = false)
        : FThread([this, fifo = std::move(fifo), pieces = std::move(pieces), keepOpen] {
              const int handle = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
              if (handle < 0) return;
              for (const std::string& piece : pieces) {
                  std::size_t done = 0;
                  while (done < piece.size()) {
                      const ssize_t put = ::write(handle, piece.data() + done, piece.size() - done);
                      if (put <= 0) break;
                      done += static_cast<std::size_t>(put);
                  }
                  for (int left = 1; left > 0;)
                      if (::ioctl(handle, FIONREAD, &left) != 0) left = 0;
                  std::this_thread::sleep_for(std::chrono::microseconds(300));
              }
              FFed = true;
              while (keepOpen && !FReleased)
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              ::close(handle);
          }) {}
    ~Feeder() {
        Release();
        FThread.join();
    }
    bool Fed() const { return FFed; }
    void Release() { FReleased = true; }

  private:
    std::atomic<bool> FFed{false};
    std::atomic<bool> FReleased{false};
    std::thread FThread;
};

struct StreamRun {
    Seen seen;
    RecordingHost host;
    bool abortFlag = false;
};

// The engine on a FIFO that the feeder writes; with abortWhenFed the feeder keeps the FIFO
// open after the last piece, and the first dispatch after that raises the abort flag.
void runStream(const std::vector<std::string>& pieces, const Table& table, StreamRun& run,
               bool abortWhenFed = false, const MatchModes& modes = {}) {
    TempDirectory dir;
    const std::string fifo = dir.Name("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TByteArray patterns;
    TStringArray replacements;
    fill(table, patterns, replacements);
    RecordingLog log;
    const bool trace = false;
    ScopedApplication application(&run.host);
    {
        Feeder feeder(fifo, pieces, abortWhenFed);
        if (abortWhenFed)
            for (int i = 1; i < 1000; ++i)
                run.host.OnDispatch(i, [&] {
                    if (feeder.Fed()) run.abortFlag = true;
                });
        run.seen.result = ReplacePatterns(nullptr, fifo, dir.Name("out"), patterns, replacements,
                                          &log, &run.abortFlag, &trace, modes);
        feeder.Release();
    }
    run.seen.output = ReadWholeFile(dir.Name("out"));
    run.seen.lines = log.Lines();
}

// Cuts bytes into pieces of 1 to `most` bytes, the lengths cycling.
std::vector<std::string> cut(const std::string& bytes, std::size_t most) {
    std::vector<std::string> pieces;
    for (std::size_t at = 0, length = 1; at < bytes.size(); length = length % most + 1) {
        pieces.push_back(bytes.substr(at, length));
        at += length;
    }
    return pieces;
}

TEST(StreamRuns, PausesAtEveryCutGiveTheOutputAndLogOfTheSameBytes) {
    for (const Table& table : tables()) {
        for (const std::size_t most : {std::size_t{1}, std::size_t{7}, std::size_t{13}}) {
            const std::string input = denseBytes(1500, static_cast<unsigned>(most));
            SCOPED_TRACE(std::string(table.name) + ", pieces of up to " + std::to_string(most));
            StreamRun run;
            runStream(cut(input, most), table, run);
            const Seen expected = reference(input, table);
            EXPECT_EQ(run.seen.result, expected.result);
            EXPECT_EQ(run.seen.output, expected.output);
            EXPECT_EQ(run.seen.lines, expected.lines);
        }
    }
}

// A log that takes blocks gets the lines of one that takes each replacement at once, the
// replacements a pause settles among them, and every pause (where the lines so far go out).
TEST(StreamRuns, BlocksOfReplacementsGiveTheLinesOfTheSameFile) {
    const auto withoutPauses = [](std::vector<std::string> entries) {
        std::erase(entries, std::string("paused"));
        return entries;
    };
    for (const Table& table : tables()) {
        SCOPED_TRACE(table.name);
        const std::string input = denseBytes(3000, 5);
        TempDirectory dir;
        const std::string fifo = dir.Name("fifo");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const std::string file = dir.Write("file", input);
        TByteArray patterns;
        TStringArray replacements;
        fill(table, patterns, replacements);
        RecordingHost host;
        const bool flag = false;
        const RunControl control{&flag, &flag, &host};
        BlockRecordingLog fromFile(1);
        ASSERT_EQ(RunReplacement(control, nullptr, file, dir.Name("file.out"), patterns,
                                 replacements, &fromFile)
                      .kind,
                  ReplaceOutcome::Kind::Completed);
        BlockRecordingLog fromStream(4096);
        {
            Feeder feeder(fifo, cut(input, 11));
            ASSERT_EQ(RunReplacement(control, nullptr, fifo, dir.Name("stream.out"), patterns,
                                     replacements, &fromStream)
                          .kind,
                      ReplaceOutcome::Kind::Completed);
        }
        EXPECT_EQ(ReadWholeFile(dir.Name("stream.out")), ReadWholeFile(dir.Name("file.out")));
        std::vector<std::string> expected = fromFile.Entries();
        ASSERT_FALSE(expected.empty());
        expected.front() = "clear 0"; // a stream's size is known at its end
        EXPECT_EQ(withoutPauses(fromStream.Entries()), expected);
        EXPECT_GT(fromStream.Entries().size(), withoutPauses(fromStream.Entries()).size());
    }
}

// In the matching modes a pause may fall where the byte after an occurrence is still to come
// (whole words), or where a pattern may still begin in another letter case.
TEST(StreamRuns, PausesInTheMatchingModesGiveTheOutputOfTheSameBytes) {
    const Table table{"whole words", {"ab", "abcab", "c a", "Bonjour"}, {"1", "22", "333", "4"}};
    std::mt19937 random(9);
    std::string input;
    while (input.size() < 1200)
        input += random() % 3 == 0 ? std::string(" ") : std::string(1, "aAbBcC_."[random() % 8]);
    for (const MatchModes modes :
         {MatchModes{true, false}, MatchModes{false, true}, MatchModes{true, true}}) {
        for (const std::size_t most : {std::size_t{1}, std::size_t{5}}) {
            SCOPED_TRACE(std::to_string(modes.ignoreCase) + std::to_string(modes.wholeWords) +
                         ", pieces of up to " + std::to_string(most));
            StreamRun run;
            runStream(cut(input, most), table, run, false, modes);
            EXPECT_EQ(run.seen.result, std::optional<bool>(true));
            EXPECT_EQ(run.seen.output,
                      ModeReplace(input, table.patterns, table.replacements, modes).second);
        }
    }
}

TEST(StreamRuns, EveryLengthAroundTheWindowAndTheLongestPatternGivesTheFilesResult) {
    const int64_t window = 32768;
    for (const Table& table : tables()) {
        int64_t longest = 0;
        for (const std::string& p : table.patterns)
            longest = std::max(longest, static_cast<int64_t>(p.size()));
        const std::string bytes = denseBytes(static_cast<std::size_t>(2 * window + 64), 5);
        std::vector<int64_t> lengths;
        for (int64_t n = 0; n <= 2 * longest + 2; ++n)
            lengths.push_back(n);
        for (const int64_t around : {window, 2 * window})
            for (int64_t n = around - longest - 2; n <= around + longest + 2; ++n)
                lengths.push_back(n);
        for (const int64_t n : lengths) {
            SCOPED_TRACE(std::string(table.name) + ", " + std::to_string(n) + " bytes");
            const std::string input = bytes.substr(0, static_cast<std::size_t>(n));
            // Written at once, and in two pieces cut where the longest pattern's length ends.
            for (const auto& pieces :
                 {std::vector<std::string>{input},
                  std::vector<std::string>{
                      input.substr(0, static_cast<std::size_t>(std::min(n, n / 2 + longest))),
                      input.substr(static_cast<std::size_t>(std::min(n, n / 2 + longest)))}}) {
                StreamRun run;
                runStream(pieces, table, run);
                const Seen expected = reference(input, table);
                EXPECT_EQ(run.seen.output, expected.output);
                EXPECT_EQ(run.seen.lines, expected.lines);
                if (run.seen.output != expected.output || run.seen.lines != expected.lines) return;
            }
        }
    }
}

TEST(StreamRuns, AStreamThatEndsInsideAnOccurrenceKeepsItsLastBytes) {
    const Table table = tables()[0];
    for (const std::string input : {"xx Bonjou", "chie", "Bonjour", "a chien", "a b"}) {
        SCOPED_TRACE(input);
        StreamRun run;
        runStream(cut(input, 3), table, run);
        const Seen expected = reference(input, table);
        EXPECT_EQ(run.seen.output, expected.output);
        EXPECT_EQ(run.seen.lines, expected.lines);
    }
}

// Only the bytes that a longer pattern may still claim wait: "ab" could still be the start of
// "abcab" (a higher priority), "h" could not begin any pattern.
TEST(StreamRuns, AnAbortWhileTheStreamIsWaitedForKeepsWhatWasSettled) {
    const Table table = tables()[2];
    StreamRun run;
    runStream({"hchab"}, table, run, true);
    // The first dispatch comes while the stream is waited for, after the settled bytes.
    EXPECT_EQ(run.seen.result, std::optional<bool>(false));
    EXPECT_EQ(run.seen.output, "h<c>h");
    ASSERT_FALSE(run.seen.lines.empty());
    EXPECT_EQ(run.seen.lines.back(), "3  5  0 aborted");
}

// A file that gives more than the size it reports, as some FUSE files do: after its real end
// the read gives these bytes, once.
std::string extraBytes;
std::string lyingFile;
ssize_t readPastTheEnd(FileHandle file, void* buffer, size_t count) {
    const ssize_t got = RealSystemIo().read(file, buffer, count);
    if (got != 0 || extraBytes.empty() || !IsSameFile(file, lyingFile.c_str())) return got;
    const size_t given = std::min(count, extraBytes.size());
    std::memcpy(buffer, extraBytes.data(), given);
    extraBytes.erase(0, given);
    return static_cast<ssize_t>(given);
}

TEST(StreamRuns, AFileThatHoldsMoreThanItReportedIsReadToItsEnd) {
    const Table table = tables()[0];
    for (const std::size_t size : {std::size_t{3}, std::size_t{40000}, std::size_t{70000}}) {
        SCOPED_TRACE(size);
        TempDirectory dir;
        const std::string reported = denseBytes(size, 9) + "Bonj";
        const std::string more = std::string("our chien ") + denseBytes(50000, 10);
        lyingFile = dir.Write("in", reported);
        extraBytes = more;
        CurrentSystemIo().read = readPastTheEnd;
        TByteArray patterns;
        TStringArray replacements;
        fill(table, patterns, replacements);
        RecordingLog log;
        const bool flag = false;
        const bool result = ReplacePatterns(nullptr, lyingFile, dir.Name("out"), patterns,
                                            replacements, &log, &flag, &flag);
        ResetSystemIo();
        const Seen expected = reference(reported + more, table);
        EXPECT_TRUE(result);
        EXPECT_EQ(ReadWholeFile(dir.Name("out")), expected.output);
        EXPECT_EQ(log.Lines(), expected.lines);
    }
}

} // namespace
