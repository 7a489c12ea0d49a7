// The engine under injected I/O faults: every fault must leave the call as the right error
// class with both files closed and the input untouched, and the output's name as it was
// before the run: an old output keeps every byte, a new one never appears, and nothing else
// is left in the folder, whether the new file had no name or a hidden one. Transfers that
// merely come in small pieces must not matter. Built once per engine library, so the
// large-buffer and the direct-write paths both run.
#include "ArrayObject.h"
#include "Exceptions.h"
#include "FaultInjector.h"
#include "FileStream.h"
#include "PatternsFile.h"
#include "ReplaceEngine.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> patternBytes = {"Bonjour", "chien"};
const std::vector<std::string> replacementBytes = {"Salut les coains", "loup"};

// The whole-input rule, written as plainly as possible: at each position the lowest-indexed
// pattern found there, wholly inside the input, is replaced and reading goes on after it.
struct Expected {
    std::string output;
};

Expected expectedFor(const std::string& input) {
    const int64_t S = static_cast<int64_t>(input.size());
    Expected e;
    int64_t p = 0;
    while (p < S) {
        bool replaced = false;
        for (std::size_t i = 0; i < patternBytes.size(); ++i) {
            if (input.compare(p, patternBytes[i].size(), patternBytes[i]) == 0) {
                e.output += replacementBytes[i];
                p += static_cast<int64_t>(patternBytes[i].size());
                replaced = true;
                break;
            }
        }
        if (!replaced) e.output += input[p++];
    }
    return e;
}

// Dense in near-misses and occurrences, with occurrences across the first window edges and
// the longest pattern at the very end (replaced like the others), and one long stretch without
// any, which the engine writes from its input buffer rather than through the output buffer.
// Larger than the engine's big buffer, so even that build reads and writes more than once.
std::string makeInput() {
    std::mt19937 random(4);
    const std::string alphabet = "Bonjurchie x\n";
    std::string input(1'150'000, ' ');
    for (char& c : input)
        c = alphabet[random() % alphabet.size()];
    for (std::size_t at = 500; at + 7 < input.size(); at += 1500 + random() % 3000)
        input.replace(at, 7, random() % 2 ? "Bonjour" : "chien  ");
    input.replace(32768 - 3, 7, "Bonjour");
    input.replace(2 * 32768 - 2, 5, "chien");
    input.insert(800'000, std::string(700'000, 'x'));
    input.replace(input.size() - 7, 7, "Bonjour");
    return input;
}

const std::string& theInput() {
    static const std::string input = makeInput();
    return input;
}

const Expected& theExpected() {
    static const Expected e = expectedFor(theInput());
    return e;
}

// The two tables every case runs with.
void loadTables(TByteArray& patterns, TStringArray& replacements) {
    replacements.LoadFromStrings(replacementBytes);
    LoadPatternTable(patterns, patternBytes);
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

#ifdef _WIN32
// What is held open in the test's folder: the files that refuse an opening without sharing.
std::vector<std::string> openFiles(const fs::path& folder) {
    std::vector<std::string> held;
    for (const auto& entry : fs::directory_iterator(folder)) {
        HANDLE file = ::CreateFileW(entry.path().wstring().c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_SHARING_VIOLATION)
            held.push_back(entry.path().string());
        if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    }
    std::sort(held.begin(), held.end());
    return held;
}
#else
// What the process has open: the targets of /proc/self/fd.
std::vector<std::string> openFiles(const fs::path&) {
    std::vector<std::string> targets;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        targets.push_back(fs::read_symlink(entry.path(), ignored).string());
    }
    std::sort(targets.begin(), targets.end());
    return targets;
}
#endif

// The entries of a folder, hidden ones included, sorted.
std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string messageOf(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

std::string errorClass(const std::exception_ptr& error) {
    if (!error) return "none";
    try {
        std::rethrow_exception(error);
    } catch (const EReadError&) {
        return "EReadError";
    } catch (const EWriteError&) {
        return "EWriteError";
    } catch (const EFOpenError&) {
        return "EFOpenError";
    } catch (const EFCreateError&) {
        return "EFCreateError";
    } catch (const std::exception& e) {
        return std::string("other: ") + e.what();
    } catch (...) {
        return "other";
    }
}

class RecordingLog : public LogDisplay {
  public:
    void Clear(int64_t) override { lines.clear(); }
    void Add(const LogEvent& event) override { lines.push_back(LogText(event)); }
    void Update() override {}
    std::vector<std::string> lines;
};

class CountingProgress : public ProgressDisplay {
  public:
    void SetMin(int32_t) override {}
    void SetMax(int32_t) override {}
    void SetPosition(int32_t) override { ++positions; }
    void Update() override {}
    int positions = 0;
};

class CountedWindow : public CompletionWindow {
  public:
    explicit CountedWindow(int& open) : FOpen(open) { ++FOpen; }
    ~CountedWindow() override { --FOpen; }

  private:
    int& FOpen;
};

class RecordingHost : public ApplicationHost {
  public:
    void ProcessMessages() override { ++dispatches; }
    std::unique_ptr<CompletionWindow> ShowCompletionWindow() override {
        ++windowsShown;
        return std::make_unique<CountedWindow>(windowsOpen);
    }
    int dispatches = 0;
    int windowsShown = 0;
    int windowsOpen = 0;
};

bool allDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The input position after the last finished pass, from its per-pass trace line
// ("P  S  -1"); passes counts those lines.
int64_t positionAfterFinishedPasses(const std::vector<std::string>& lines, int& passes) {
    const std::string tail = "  -1";
    int64_t P = 0;
    passes = 0;
    for (const auto& line : lines) {
        if (line.size() <= tail.size() ||
            line.compare(line.size() - tail.size(), tail.size(), tail))
            continue;
        const std::size_t gap = line.find("  ");
        const std::string first = line.substr(0, gap);
        const std::string second = line.substr(gap + 2, line.size() - tail.size() - gap - 2);
        if (!allDigits(first) || !allDigits(second)) continue;
        P = std::stoll(first);
        ++passes;
    }
    return P;
}

constexpr int64_t lastByte = -1; // the file's last byte, resolved per case

struct FaultCase {
    const char* name;
    FaultKind kind;
    int64_t offset;
    int error;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

const FaultCase faultCases[] = {
    {"write_enospc_at_0", FaultKind::WriteErrorAt, 0, ENOSPC},
    {"write_enospc_at_32767", FaultKind::WriteErrorAt, 32767, ENOSPC},
    {"write_enospc_at_32768", FaultKind::WriteErrorAt, 32768, ENOSPC},
    {"write_enospc_at_32769", FaultKind::WriteErrorAt, 32769, ENOSPC},
    {"write_enospc_at_last_byte", FaultKind::WriteErrorAt, lastByte, ENOSPC},
    {"write_eio_at_0", FaultKind::WriteErrorAt, 0, EIO},
    {"write_eio_at_32767", FaultKind::WriteErrorAt, 32767, EIO},
    {"write_eio_at_32768", FaultKind::WriteErrorAt, 32768, EIO},
    {"write_eio_at_32769", FaultKind::WriteErrorAt, 32769, EIO},
    {"write_eio_at_last_byte", FaultKind::WriteErrorAt, lastByte, EIO},
    // Inside the long stretch without an occurrence, in the input and in the output alike.
    {"write_enospc_in_long_stretch", FaultKind::WriteErrorAt, 1'200'000, ENOSPC},
    {"read_eio_in_long_stretch", FaultKind::ReadErrorAt, 1'200'000, EIO},
    {"first_write_enospc", FaultKind::NthWriteError, 1, ENOSPC},
    {"second_write_eio", FaultKind::NthWriteError, 2, EIO},
    // A device that takes no byte and reports no error: an I/O error, never a loop.
    {"write_returns_0_at_0", FaultKind::ZeroWriteAt, 0, EIO},
    {"write_returns_0_at_32768", FaultKind::ZeroWriteAt, 32768, EIO},
    {"read_eio_at_0", FaultKind::ReadErrorAt, 0, EIO},
    {"read_eio_at_32767", FaultKind::ReadErrorAt, 32767, EIO},
    {"read_eio_at_32768", FaultKind::ReadErrorAt, 32768, EIO},
    {"read_eio_at_32769", FaultKind::ReadErrorAt, 32769, EIO},
    {"read_eio_at_last_byte", FaultKind::ReadErrorAt, lastByte, EIO},
    {"input_ends_at_0", FaultKind::EarlyEndAt, 0, 0},
    {"input_ends_at_32767", FaultKind::EarlyEndAt, 32767, 0},
    {"input_ends_at_32768", FaultKind::EarlyEndAt, 32768, 0},
    {"input_ends_at_32769", FaultKind::EarlyEndAt, 32769, 0},
    {"input_ends_at_last_byte", FaultKind::EarlyEndAt, lastByte, 0},
    {"fsync_eio", FaultKind::FsyncError, 0, EIO},
    {"fsync_enospc", FaultKind::FsyncError, 0, ENOSPC},
    {"output_close_eio", FaultKind::CloseError, 0, EIO},
// A new file on Windows always has a hidden name, which is renamed, never linked.
#ifndef _WIN32
    {"link_eio", FaultKind::LinkError, 0, EIO},
#endif
    {"rename_eio", FaultKind::RenameError, 0, EIO},
    {"rename_enospc", FaultKind::RenameError, 0, ENOSPC},
    {"short_writes", FaultKind::ShortWrites, 0, 0},
    {"short_reads", FaultKind::ShortReads, 0, 0},
// Windows' file calls are never interrupted by a signal: there is no EINTR to retry.
#ifndef _WIN32
    {"interrupted_calls", FaultKind::Interrupted, 0, 0},
#endif
};

bool isWriteFault(FaultKind k) {
    return k == FaultKind::WriteErrorAt || k == FaultKind::NthWriteError ||
           k == FaultKind::ZeroWriteAt;
}
bool isReadFault(FaultKind k) {
    return k == FaultKind::ReadErrorAt || k == FaultKind::EarlyEndAt;
}
bool isHarmless(FaultKind k) {
    return k == FaultKind::ShortWrites || k == FaultKind::ShortReads || k == FaultKind::Interrupted;
}

// What the output's name held before the run, and how the file system makes new files.
// WrittenWhereItStands: the output is /dev/fd/N of an empty regular file this process holds
// open, as after a shell's `> out`: written through the descriptor, never renamed.
enum class Before { NoOutput, OldOutput, OldOutputHiddenName, WrittenWhereItStands };

const char* nameOf(Before before) {
    switch (before) {
    case Before::NoOutput:
        return "new_output";
    case Before::OldOutput:
        return "old_output";
    case Before::OldOutputHiddenName:
        return "old_output_hidden_name";
    case Before::WrittenWhereItStands:
        return "written_where_it_stands";
    }
    return "";
}

void PrintTo(Before before, std::ostream* os) {
    *os << nameOf(before);
}

const std::string& oldOutput() {
    static const std::string bytes = [] {
        std::string text;
        while (text.size() < 100'000)
            text += "the old output, which no failure may touch\n";
        return text;
    }();
    return bytes;
}

class EngineUnderFault : public ::testing::TestWithParam<std::tuple<FaultCase, Before>> {
  protected:
    void SetUp() override {
        dir = CreateUniqueFolder(fs::temp_directory_path(), "engine-faults-");
        inputPath = dir / "input.bin";
        outputPath = dir / "output.bin";
        std::ofstream(inputPath, std::ios::binary) << theInput();
        outputName = outputPath.string();
        if (before() == Before::WrittenWhereItStands) {
#ifndef _WIN32
            standing = ::open(outputPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ASSERT_GE(standing, 0);
            outputName = "/dev/fd/" + std::to_string(standing);
#endif
        } else if (before() != Before::NoOutput) {
            std::ofstream(outputPath, std::ios::binary) << oldOutput();
        }
        SetApplication(&host);
    }
    Before before() const {
        return std::get<1>(GetParam());
    }
    void TearDown() override {
        SetApplication(nullptr);
#ifndef _WIN32
        if (standing >= 0) ::close(standing);
#endif
        fs::remove_all(dir);
    }

    Fault faultFor(const FaultCase& c) const {
        int64_t offset = c.offset;
        if (offset == lastByte)
            offset = static_cast<int64_t>(isWriteFault(c.kind) ? theExpected().output.size()
                                                               : theInput().size()) -
                     1;
        return Fault{c.kind, offset, c.error, dir.string(),
                     before() == Before::OldOutputHiddenName};
    }

    fs::path dir, inputPath, outputPath;
    std::string outputName;
    int standing = -1; // WrittenWhereItStands: the descriptor the output names
    RecordingHost host;
    RecordingLog log;
    CountingProgress progress;
};

TEST_P(EngineUnderFault, RaisesClosesBothFilesAndLeavesTheOutputsNameAsItWas) {
    const FaultCase& c = std::get<0>(GetParam());
    if (c.kind == FaultKind::LinkError && before() == Before::OldOutputHiddenName)
        GTEST_SKIP() << "a new file that has a hidden name is renamed, never linked";
    const bool standingOutput = before() == Before::WrittenWhereItStands;
    if ((c.kind == FaultKind::LinkError || c.kind == FaultKind::RenameError) && standingOutput)
        GTEST_SKIP() << "an output written where it stands is never linked or renamed";
    const std::string& expected = theExpected().output;
    const std::vector<std::string> filesBefore = openFiles(dir);

    TByteArray patterns;
    TStringArray replacements;
    loadTables(patterns, replacements);
    const bool abortFlag = false;
    const bool traceFlag = true; // the per-pass trace lines tell where the passes stood

    std::optional<bool> result;
    std::exception_ptr error;
    bool fired = false;
    int64_t failedAt = -1;
    std::vector<std::string> calls;
    {
        FaultInjector injector(faultFor(c));
        try {
            result = ReplacePatterns(&progress, inputPath.string(), outputName, patterns,
                                     replacements, &log, &abortFlag, &traceFlag);
        } catch (...) {
            error = std::current_exception();
        }
        fired = injector.Fired();
        failedAt = injector.FailedAt();
        calls = injector.CallNames();
    }

    // Both files closed, on every path: nothing of ours is still open, and the input's
    // exclusive hold is gone.
    const std::vector<std::string> filesAfter = openFiles(dir);
    EXPECT_EQ(filesAfter, filesBefore);
    for (const auto& target : filesAfter) {
        EXPECT_NE(target, inputPath.string());
        if (!standingOutput) {
            EXPECT_NE(target, outputPath.string());
        }
    }
    EXPECT_NO_THROW(TFileStream(inputPath.string(), fmOpenRead));
    EXPECT_EQ(host.windowsOpen, 0) << "completion window left standing";
    EXPECT_EQ(readFile(inputPath), theInput()) << "input changed";

    // Only the input and the output's name: no temporary file stays behind.
    const bool hadOutput = before() != Before::NoOutput;
    if (isHarmless(c.kind) || hadOutput) {
        EXPECT_EQ(entriesOf(dir), (std::vector<std::string>{"input.bin", "output.bin"}));
    }
    if (isHarmless(c.kind)) {
        EXPECT_EQ(errorClass(error), "none");
        EXPECT_EQ(result, std::optional<bool>(true));
        const std::string output = readFile(outputPath);
        EXPECT_TRUE(output == expected)
            << "output differs; " << output.size() << " bytes of " << expected.size();
        // Synced after the last byte, wherever the output is written.
        const auto lastWrite = std::find(calls.rbegin(), calls.rend(), "write");
        EXPECT_NE(std::find(calls.rbegin(), lastWrite, "fsync file"), lastWrite)
            << "no sync after the last write";
        return;
    }

    ASSERT_TRUE(fired) << "the fault was never delivered; the case proves nothing";
    EXPECT_FALSE(result.has_value()) << "returned " << *result << " instead of raising";
    EXPECT_EQ(errorClass(error), isReadFault(c.kind) ? "EReadError" : "EWriteError");
    if (c.kind == FaultKind::ZeroWriteAt) {
        EXPECT_NE(messageOf(error).find(std::strerror(EIO)), std::string::npos) << messageOf(error);
    }
    if (standingOutput) {
        // What was written stays where it went, each byte once: a prefix of the result.
        const std::string output = readFile(outputPath);
        EXPECT_LE(output.size(), expected.size());
        EXPECT_TRUE(expected.compare(0, output.size(), output) == 0)
            << "not a prefix of the result; " << output.size() << " bytes";
        if (isWriteFault(c.kind)) {
            EXPECT_EQ(static_cast<int64_t>(output.size()), failedAt);
        }
    } else if (hadOutput) {
        EXPECT_TRUE(readFile(outputPath) == oldOutput()) << "the old output was changed";
    } else {
        EXPECT_EQ(entriesOf(dir), std::vector<std::string>{"input.bin"});
    }

    if (isWriteFault(c.kind)) {
        EXPECT_GE(failedAt, 0);
    } else if (isReadFault(c.kind)) {
        int passes = 0;
        const int64_t P = positionAfterFinishedPasses(log.lines, passes);
        EXPECT_EQ(progress.positions, 1 + passes); // the start, then one step per finished pass
        EXPECT_LE(P, faultFor(c).offset) << "a pass finished on bytes that were never read";
    } else {
        // Sync, close, link and rename come after the last byte: the completion window was
        // up while they ran and is gone with the error.
        EXPECT_EQ(host.windowsShown, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EngineUnderFault,
                         ::testing::Combine(::testing::ValuesIn(faultCases),
                                            ::testing::Values(Before::NoOutput, Before::OldOutput,
                                                              Before::OldOutputHiddenName
// No descriptor names (/dev/fd/N) on Windows.
#ifndef _WIN32
                                                              ,
                                                              Before::WrittenWhereItStands
#endif
                                                              )),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    nameOf(std::get<1>(info.param));
                         });

#ifndef _WIN32
// Stops the run at its dispatch number `at` (never when 0).
class AbortingHost : public RecordingHost {
  public:
    AbortingHost(bool& abortFlag, int at) : FAbort(abortFlag), FAt(at) {}
    void ProcessMessages() override {
        if (++dispatches == FAt) FAbort = true;
    }

  private:
    bool& FAbort;
    int FAt;
};

// Every way a new file takes its name: a finished run, an aborted one (with its finished part,
// or before a byte was written; only under a name that was free) and a saved table. Each
// makes the file durable before it has the name and the name durable after: the file is
// synced before it is linked or renamed, the folder after. A sync of the file that fails is an
// error, and the old file (or the free name) stays as it was. An aborted run over an existing
// output names nothing at all.
TEST(EnginePublish, SyncsTheNewFileBeforeItsNameAndTheFolderAfter) {
    struct Case {
        const char* name;
        // Runs with dir/output.bin as the output; false when it raised.
        std::function<bool(const fs::path& dir)> publish;
        bool aborted = false; // publishes only where output.bin did not exist
    };
    // abortAt: the dispatch that stops the run; -1: it is stopped before its first pass.
    const auto run = [](const fs::path& dir, int abortAt) {
        TByteArray patterns;
        TStringArray replacements;
        loadTables(patterns, replacements);
        bool abortFlag = abortAt < 0;
        AbortingHost host(abortFlag, abortAt);
        SetApplication(&host);
        try {
            ReplacePatterns(nullptr, (dir / "input.bin").string(), (dir / "output.bin").string(),
                            patterns, replacements, nullptr, &abortFlag, nullptr);
        } catch (const EWriteError&) {
            SetApplication(nullptr);
            return false;
        }
        SetApplication(nullptr);
        return true;
    };
    const Case cases[] = {
        {"a finished run", [&](const fs::path& dir) { return run(dir, 0); }},
        {"an aborted run", [&](const fs::path& dir) { return run(dir, 2); }, true},
        {"a run aborted before its first byte", [&](const fs::path& dir) { return run(dir, -1); },
         true},
        {"a saved table",
         [](const fs::path& dir) {
             try {
                 WritePatternsFile((dir / "output.bin").string(), {{"chien", "loup"}});
             } catch (const PatternsFileError&) {
                 return false;
             }
             return true;
         }},
    };
    for (const Case& c : cases) {
        for (const bool hiddenName : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (hiddenName ? ", hidden name" : ", nameless file"));
            const fs::path dir = CreateUniqueFolder(fs::temp_directory_path(), "engine-publish-");
            std::ofstream(dir / "input.bin", std::ios::binary) << theInput();
            const auto placeOld = [&] {
                if (!c.aborted) std::ofstream(dir / "output.bin", std::ios::binary) << oldOutput();
            };
            const std::vector<std::string> before =
                c.aborted ? std::vector<std::string>{"input.bin"}
                          : std::vector<std::string>{"input.bin", "output.bin"};
            placeOld();
            std::vector<std::string> calls;
            bool published = false;
            {
                FaultInjector injector(Fault{FaultKind::NoFault, 0, 0, "", hiddenName});
                published = c.publish(dir);
                calls = injector.CallNames();
            }
            EXPECT_TRUE(published);
            if (!calls.empty() && calls.front() == "write") calls.erase(calls.begin());
            EXPECT_EQ(
                calls,
                hiddenName
                    ? (std::vector<std::string>{"fsync file", "rename", "fsync folder"})
                    : (std::vector<std::string>{"fsync file", "link", "rename", "fsync folder"}));
            EXPECT_NE(readFile(dir / "output.bin"), oldOutput());

            fs::remove(dir / "output.bin");
            placeOld();
            {
                FaultInjector injector(Fault{FaultKind::FsyncError, 0, EIO, "", hiddenName});
                published = c.publish(dir);
                EXPECT_TRUE(injector.Fired());
            }
            EXPECT_FALSE(published);
            if (!c.aborted) {
                EXPECT_TRUE(readFile(dir / "output.bin") == oldOutput()) << "the old file changed";
            }
            EXPECT_EQ(entriesOf(dir), before);

            if (c.aborted) {
                std::ofstream(dir / "output.bin", std::ios::binary) << oldOutput();
                {
                    FaultInjector injector(Fault{FaultKind::NoFault, 0, 0, "", hiddenName});
                    EXPECT_TRUE(c.publish(dir));
                    for (const std::string& call : injector.CallNames())
                        EXPECT_TRUE(call != "link" && call != "rename") << call;
                }
                EXPECT_TRUE(readFile(dir / "output.bin") == oldOutput()) << "the old file changed";
                EXPECT_EQ(entriesOf(dir), (std::vector<std::string>{"input.bin", "output.bin"}));
            }
            fs::remove_all(dir);
        }
    }
}

// A new output is sent on to its device as the run goes, every few MiB written. Those requests
// are hints: when the system refuses every one, the run ends as usual with every byte in place.
TEST(EngineWriteBehind, AllRefusedLosesNothing) {
    const fs::path dir = CreateUniqueFolder(fs::temp_directory_path(), "engine-write-behind-");
    std::string input;
    while (input.size() < (std::size_t(12) << 20))
        input += theInput();
    std::ofstream(dir / "input.bin", std::ios::binary) << input;
    TByteArray patterns;
    TStringArray replacements;
    loadTables(patterns, replacements);
    const bool abortFlag = false;
    bool result = false;
    bool fired = false;
    {
        FaultInjector injector(Fault{FaultKind::WriteBehindError, 0, EIO, "", false});
        result =
            ReplacePatterns(nullptr, (dir / "input.bin").string(), (dir / "output.bin").string(),
                            patterns, replacements, nullptr, &abortFlag, nullptr);
        fired = injector.Fired();
    }
    EXPECT_TRUE(fired) << "no request was made; the case proves nothing";
    EXPECT_TRUE(result);
    EXPECT_TRUE(readFile(dir / "output.bin") == expectedFor(input).output);
    EXPECT_EQ(entriesOf(dir), (std::vector<std::string>{"input.bin", "output.bin"}));
    fs::remove_all(dir);
}
#endif

} // namespace

// Where the file system makes no nameless files, the new output has a hidden name beside the
// output's until it is published: one that fits however long the output's own name is, up to
// the longest legal one (255 bytes), and that goes when the output takes its name.
TEST(EngineHiddenNames, FitEveryLegalOutputName) {
    const fs::path dir = CreateUniqueFolder(fs::temp_directory_path(), "engine-hidden-names-");
    const std::string input = "Bonjour, un chien et un autre chien.\n";
    std::ofstream(dir / "input.bin", std::ios::binary) << input;
    TByteArray patterns;
    TStringArray replacements;
    loadTables(patterns, replacements);
    const bool abortFlag = false;
    for (const std::size_t length :
         {std::size_t{1}, std::size_t{200}, std::size_t{236}, std::size_t{254}, std::size_t{255}}) {
        SCOPED_TRACE(length);
        const std::string name(length, 'n');
        for (const bool existed : {false, true}) {
            SCOPED_TRACE(existed ? "replaced" : "new");
            FaultInjector injector(Fault{FaultKind::ShortWrites, 0, 0, "", true});
            EXPECT_TRUE(ReplacePatterns(nullptr, (dir / "input.bin").string(),
                                        (dir / name).string(), patterns, replacements, nullptr,
                                        &abortFlag, nullptr));
            EXPECT_TRUE(readFile(dir / name) == expectedFor(input).output);
        }
        EXPECT_EQ(entriesOf(dir), (std::vector<std::string>{"input.bin", name}));
        fs::remove(dir / name);
    }
    fs::remove_all(dir);
}
