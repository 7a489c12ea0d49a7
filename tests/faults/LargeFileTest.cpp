// A 5 GiB input (sparse, so it costs no disk) with occurrences planted around the 2 GiB and
// 4 GiB marks, where 32-bit offsets, positions or counts would wrap. The output is written in
// full and compared byte for byte; the log offsets, every progress step and the peak memory
// are checked too. And a count past 2^31: a 2 GiB file of one-byte occurrences. Slow
// (minutes: 5 GiB reach the disk and are read back, 2^31 passes run), so labelled "large".
#include "ArrayObject.h"
#include "ReplaceEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A folder under /tmp, on the disk rather than in memory (these files are gigabytes), removed
// with its files when the test ends; empty when it could not be made.
struct DiskFolder {
    explicit DiskFolder(const std::string& prefix) {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) dir = pattern;
    }
    ~DiskFolder() {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    DiskFolder(const DiskFolder&) = delete;
    DiskFolder& operator=(const DiskFolder&) = delete;
    std::string Name(const char* entry) const { return (dir / entry).string(); }
    // A file of size zero bytes that takes no room on the disk; its descriptor, open for
    // writing, or -1.
    int CreateSparse(const std::string& name, int64_t size) const {
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0 && ::ftruncate(fd, size) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    std::filesystem::path dir;
};

constexpr int64_t GiB = int64_t{1} << 30;
constexpr int64_t S = 5 * GiB;
constexpr int64_t L = 7;
constexpr int64_t windowSize = 32768;

const std::vector<std::string> patternBytes = {"Bonjour", "chien"};
const std::vector<std::string> replacementBytes = {"Salut les coains", "loup"};

struct Planted {
    int64_t at;
    int pattern;
};

// Everything else in the input is zero bytes. The ones around 4 GiB touch each other and
// straddle 2^32; the last pass ends on the one at S - 13, and the last one ends at the
// input's last byte, in the bytes that no pass tests.
const std::vector<Planted> planted = {
    {(int64_t{1} << 31) - 3, 0},
    {(int64_t{1} << 32) - 6, 1},
    {(int64_t{1} << 32) - 1, 0},
    {(int64_t{1} << 32) + 6, 1},
    {S - 13, 0},
    {S - 5, 1},
};

int32_t units(int64_t bytes) {
    return static_cast<int32_t>(static_cast<uint32_t>(bytes / 1000));
}

class KeepingLog : public LogDisplay {
  public:
    void Clear(int64_t) override { lines.clear(); }
    void Add(const LogEvent& event) override { lines.push_back(LogText(event)); }
    void Update() override {}
    std::vector<std::string> lines;
};

class KeepingProgress : public ProgressDisplay {
  public:
    void SetMin(int32_t value) override { min.push_back(value); }
    void SetMax(int32_t value) override { max.push_back(value); }
    void SetPosition(int32_t value) override { positions.push_back(value); }
    void Update() override {}
    std::vector<int32_t> min, max, positions;
};

// The input positions after each pass, from the pass rule: a pass reads up to 32768 bytes,
// tests all but the last L start offsets, and ends after its first occurrence or after the
// bytes it tested. The occurrences in the last L bytes are replaced without a pass.
std::vector<int64_t> expectedPassEnds() {
    std::vector<int64_t> ends;
    std::size_t next = 0;
    for (int64_t P = 0; P < S - L;) {
        const int64_t tested = std::min(windowSize, S - P) - L;
        if (next < planted.size() && planted[next].at < P + tested) {
            P = planted[next].at + static_cast<int64_t>(patternBytes[planted[next].pattern].size());
            ++next;
        } else {
            P += tested;
        }
        ends.push_back(P);
    }
    return ends;
}

int64_t peakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmHWM:") {
            int64_t kib = 0;
            status >> kib;
            return kib;
        }
    return -1;
}

// Reads the output back and compares it with zeros and the replacements, in 1 MiB blocks.
::testing::AssertionResult outputMatches(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ::testing::AssertionFailure() << "cannot open the output";
    std::unique_ptr<int, void (*)(int*)> closer(new int(fd), [](int* f) {
        ::close(*f);
        delete f;
    });
    // The expected output as stretches: zeros, then a replacement, ..., then zeros.
    struct Stretch {
        int64_t zeros;
        std::string bytes;
    };
    std::vector<Stretch> stretches;
    int64_t inputAt = 0;
    for (const auto& p : planted) {
        stretches.push_back({p.at - inputAt, replacementBytes[p.pattern]});
        inputAt = p.at + static_cast<int64_t>(patternBytes[p.pattern].size());
    }
    stretches.push_back({S - inputAt, ""});

    std::vector<char> block(1 << 20);
    int64_t outputAt = 0;
    std::size_t filled = 0, used = 0;
    auto nextByte = [&](char& c) {
        if (used == filled) {
            const ssize_t got = ::read(fd, block.data(), block.size());
            if (got <= 0) return false;
            filled = static_cast<std::size_t>(got);
            used = 0;
        }
        c = block[used++];
        return true;
    };
    for (const auto& stretch : stretches) {
        for (int64_t i = 0; i < stretch.zeros;) {
            if (used == filled) {
                char c;
                if (!nextByte(c)) return ::testing::AssertionFailure() << "short at " << outputAt;
                --used;
            }
            const std::size_t n =
                static_cast<std::size_t>(std::min<int64_t>(stretch.zeros - i, filled - used));
            const auto* begin = block.data() + used;
            const auto* bad = std::find_if(begin, begin + n, [](char c) { return c != 0; });
            if (bad != begin + n)
                return ::testing::AssertionFailure()
                       << "unexpected byte at output offset " << outputAt + (bad - begin);
            used += n;
            i += static_cast<int64_t>(n);
            outputAt += static_cast<int64_t>(n);
        }
        for (char want : stretch.bytes) {
            char c;
            if (!nextByte(c) || c != want)
                return ::testing::AssertionFailure()
                       << "replacement wrong at output offset " << outputAt;
            ++outputAt;
        }
    }
    char extra;
    if (nextByte(extra)) return ::testing::AssertionFailure() << "output longer than expected";
    return ::testing::AssertionSuccess();
}

TEST(LargeFile, FiveGiBWithOccurrencesAroundTheFourGiBMark) {
    // The output is written in full; on a machine without the room the test cannot say
    // anything about the engine, so it says why it did not run instead of failing.
    const auto space = fs::space("/tmp");
    if (static_cast<int64_t>(space.available) < S + GiB)
        GTEST_SKIP() << "needs " << (S + GiB) / GiB << " GiB free in /tmp, has "
                     << space.available / GiB << " GiB";
    const DiskFolder scratch("large-file");
    ASSERT_FALSE(scratch.dir.empty());
    const std::string inputName = scratch.Name("input.bin");
    const std::string outputName = scratch.Name("output.bin");
    {
        const int fd = scratch.CreateSparse(inputName, S);
        ASSERT_GE(fd, 0);
        for (const auto& p : planted) {
            const std::string& bytes = patternBytes[p.pattern];
            ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), p.at),
                      static_cast<ssize_t>(bytes.size()));
        }
        ::close(fd);
    }

    TByteArray patterns;
    patterns.SetCount(2);
    patterns.SetItem(0, patternBytes[0]);
    patterns.SetItem(1, patternBytes[1]);
    TStringArray replacements;
    replacements.LoadFromStrings(replacementBytes);
    KeepingLog log;
    KeepingProgress progress;
    const bool abortFlag = false, traceFlag = false;

    const int64_t peakBefore = peakResidentKiB();
    ASSERT_TRUE(ReplacePatterns(&progress, inputName, outputName, patterns, replacements, &log,
                                &abortFlag, &traceFlag));
    const int64_t peakAfter = peakResidentKiB();
    RecordProperty("peak_resident_growth_kib", std::to_string(peakAfter - peakBefore));
    // The engine streams: its buffers are a few MiB whatever the file's size.
    EXPECT_LT(peakAfter - peakBefore, 64 * 1024)
        << "peak resident memory grew by " << peakAfter - peakBefore << " KiB";

    std::vector<std::string> expectedLines;
    for (const auto& p : planted)
        expectedLines.push_back("at " + std::to_string(p.at) + ": pattern " +
                                std::to_string(p.pattern) + " replaced");
    expectedLines.insert(expectedLines.end(),
                         {" ", "Found occurences:", "3 pattern 0", "3 pattern 1"});
    EXPECT_EQ(log.lines, expectedLines);

    EXPECT_EQ(progress.min, std::vector<int32_t>{0});
    EXPECT_EQ(progress.max, std::vector<int32_t>{units(S)});
    std::vector<int32_t> expectedPositions{0};
    for (int64_t end : expectedPassEnds())
        expectedPositions.push_back(units(end));
    ASSERT_EQ(progress.positions.size(), expectedPositions.size());
    EXPECT_TRUE(progress.positions == expectedPositions) << "a progress step differs";

    int64_t expectedSize = S;
    for (const auto& p : planted)
        expectedSize += static_cast<int64_t>(replacementBytes[p.pattern].size()) -
                        static_cast<int64_t>(patternBytes[p.pattern].size());
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(outputName)), expectedSize);
    EXPECT_TRUE(outputMatches(outputName));
}

// Keeps only the lines after the replacement lines: 2^31 of them would not fit in memory.
class SummaryLog : public LogDisplay {
  public:
    void Clear(int64_t) override { lines.clear(); }
    void Add(const LogEvent& event) override {
        if (event.kind == LogEvent::Kind::Replacement)
            ++replacementLines;
        else
            lines.push_back(LogText(event));
    }
    void Update() override {}
    int64_t replacementLines = 0;
    std::vector<std::string> lines;
};

TEST(LargeFile, CountPastTwoToTheThirtyOne) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "2^31 passes take too long under the sanitizers; the plain build runs it";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "2^31 passes take too long under the sanitizers; the plain build runs it";
#endif
#endif
    // Zero bytes, each one an occurrence of the pattern "\0" replaced by nothing: one pass
    // each, all but the last byte, which no pass tests and which is replaced after the
    // passes. The output is empty.
    constexpr int64_t count = (int64_t{1} << 31) + 16;
    const DiskFolder scratch("large-count");
    ASSERT_FALSE(scratch.dir.empty());
    const std::string inputName = scratch.Name("input.bin");
    const std::string outputName = scratch.Name("output.bin");
    {
        const int fd = scratch.CreateSparse(inputName, count);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    TByteArray patterns;
    patterns.SetCount(1);
    patterns.SetItem(0, std::string(1, '\0'));
    TStringArray replacements;
    replacements.LoadFromStrings({""});
    SummaryLog log;
    const bool abortFlag = false, traceFlag = false;
    ASSERT_TRUE(ReplacePatterns(nullptr, inputName, outputName, patterns, replacements, &log,
                                &abortFlag, &traceFlag));
    EXPECT_EQ(log.replacementLines, count);
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             " ", "Found occurences:", std::to_string(count) + " pattern 0"}));
    EXPECT_EQ(fs::file_size(outputName), 0u);
}

} // namespace
