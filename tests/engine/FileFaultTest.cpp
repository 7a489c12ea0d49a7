// The engine at the file level: names that reach the input twice, files that are not plain
// files, missing files and folders, an output that refuses bytes, a file-size limit, a held
// input, and an abort. Whatever goes wrong, the input stays as it was, the run never reports
// success for bytes that were refused, and no file is left open.
#include "ChildFiles.h"
#include "EngineRuns.h"
#include "Exceptions.h"
#include "FileStream.h"
#include "RecordingDisplays.h"
#include "ReplaceEngine.h"
#include "TempDirectory.h"
#include "WindowTables.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include "WindowsProcess.h"

#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

struct Outcome {
    std::optional<bool> result;
    std::string errorClass; // empty when the call returned
    std::string message;
    RecordingLog log{{"line of an earlier run"}};
    RecordingProgress progress;
};

// A headless run with the window's two patterns, recording the displays.
void replace(const std::string& input, const std::string& output, Outcome& outcome) {
    TByteArray patterns;
    TStringArray replacements;
    FillWindowTables(patterns, replacements);
    const bool off = false;
    try {
        outcome.result = ReplacePatterns(&outcome.progress, input, output, patterns, replacements,
                                         &outcome.log, &off, &off);
    } catch (const EFOpenError& e) {
        outcome.errorClass = "EFOpenError";
        outcome.message = e.Message();
    } catch (const EFCreateError& e) {
        outcome.errorClass = "EFCreateError";
        outcome.message = e.Message();
    } catch (const EWriteError& e) {
        outcome.errorClass = "EWriteError";
        outcome.message = e.Message();
    } catch (const Exception& e) {
        outcome.errorClass = "other Exception";
        outcome.message = e.Message();
    }
}

#ifdef _WIN32
// Files in a folder that something holds open: they refuse an opening without sharing.
std::vector<std::string> openUnder(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ignored)) {
        if (!entry.is_regular_file(ignored)) continue;
        HANDLE file = ::CreateFileW(entry.path().wstring().c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_SHARING_VIOLATION)
            found.push_back(entry.path().string());
        if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    }
    return found;
}
#else
// Descriptors of this process that point into a folder, or at one file.
std::vector<std::string> openUnder(const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        const std::string target = fs::read_symlink(entry.path(), ignored).string();
        if (target.rfind(prefix, 0) == 0) found.push_back(target);
    }
    return found;
}
#endif

// True when no stream of this process holds the file: a new reading stream can take it.
bool canOpenAgain(const std::string& name) {
    try {
        TFileStream again(name, fmOpenRead);
        return true;
    } catch (const EFOpenError&) {
        return false;
    }
}

std::string sampleText() {
    std::string text(117, '.');
    return text.replace(12, 5, "chien");
}

std::string sampleResult() {
    return sampleText().replace(12, 5, "loup");
}

#ifdef _WIN32
// No FIFOs in a Windows file system: nothing to unblock.
class FifoWatchdog {
  public:
    explicit FifoWatchdog(const std::string&) {}
    bool Finish() { return false; }
};
#else
// Opens the other end of a FIFO if the engine has not come back within a few seconds, so a
// blocking open makes the test fail instead of hanging it.
class FifoWatchdog {
  public:
    explicit FifoWatchdog(std::string fifo) : FFifo(std::move(fifo)) {
        FThread = std::thread([this] {
            std::unique_lock lock(FMutex);
            if (!FDone.wait_for(lock, std::chrono::seconds(5), [this] { return FFinished; })) {
                FFired = true;
                FDescriptor = ::open(FFifo.c_str(), O_RDWR | O_NONBLOCK);
            }
        });
    }
    ~FifoWatchdog() {
        Finish();
        if (FDescriptor >= 0) ::close(FDescriptor);
    }
    // Stops the watch; true when the engine had to be unblocked.
    bool Finish() {
        {
            std::lock_guard lock(FMutex);
            FFinished = true;
        }
        FDone.notify_all();
        if (FThread.joinable()) FThread.join();
        return FFired;
    }

  private:
    std::string FFifo;
    std::thread FThread;
    std::mutex FMutex;
    std::condition_variable FDone;
    bool FFinished = false;
    bool FFired = false;
    int FDescriptor = -1;
};
#endif

// --- Names that reach the input again ----------------------------------------------------

TEST(EngineFiles, OutputThatIsTheInputUnderAnotherNameIsRefusedAndTheInputKept) {
    struct Case {
        const char* name;
        std::function<std::string(const TempDirectory&, const std::string& input)> outputName;
    };
    const std::vector<Case> cases = {
        {"the same name", [](const TempDirectory&, const std::string& in) { return in; }},
// Symbolic links need a privilege on Windows, and wine cannot make them.
#ifndef _WIN32
        {"a symbolic link",
         [](const TempDirectory& d, const std::string& in) {
             fs::create_symlink(in, d.Name("link.bin"));
             return d.Name("link.bin");
         }},
#endif
        {"a hard link",
         [](const TempDirectory& d, const std::string& in) {
             fs::create_hard_link(in, d.Name("hard.bin"));
             return d.Name("hard.bin");
         }},
        {"./x against sub/../x",
         [](const TempDirectory& d, const std::string&) {
             fs::create_directory(d.Name("sub"));
             return d.Name("sub/../input.bin");
         }},
#ifndef _WIN32
        {"a symbolic link to the folder",
         [](const TempDirectory& d, const std::string&) {
             fs::create_directory_symlink(d.Path(), d.Name("again"));
             return d.Name("again/input.bin");
         }},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory folder;
        const std::string input = folder.Write("input.bin", sampleText());
        const std::string output = c.outputName(folder, folder.Path().string() + "/./input.bin");
        const std::vector<std::string> entriesBefore = EntriesOf(folder.Path().string());
        Outcome outcome;
        replace(folder.Path().string() + "/./input.bin", output, outcome);
        // Refused before anything was created, and no file of the folder was replaced.
        EXPECT_EQ(EntriesOf(folder.Path().string()), entriesBefore);
        EXPECT_EQ(outcome.errorClass, "EFCreateError") << outcome.message;
        EXPECT_NE(outcome.message.find(output), std::string::npos) << outcome.message;
        EXPECT_EQ(ReadWholeFile(input), sampleText());
        EXPECT_EQ(outcome.log.Lines(), std::vector<std::string>{"line of an earlier run"});
        EXPECT_TRUE(outcome.progress.Events().empty());
        EXPECT_EQ(openUnder(folder.Path().string()), std::vector<std::string>{});
        EXPECT_TRUE(canOpenAgain(input));
    }
}

// --- Entries that are not plain files, and missing ones ------------------------------------

TEST(EngineFiles, InputsThatCannotBeOpenedLeaveNoOutput) {
    struct Case {
        const char* name;
        std::function<std::string(const TempDirectory&)> make;
    };
    const std::vector<Case> cases = {
        {"missing", [](const TempDirectory& d) { return d.Name("missing.bin"); }},
        {"a folder",
         [](const TempDirectory& d) {
             fs::create_directory(d.Name("folder"));
             return d.Name("folder");
         }},
        {"in a missing folder", [](const TempDirectory& d) { return d.Name("none/input.bin"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory folder;
        const std::string input = c.make(folder);
        const std::string output = folder.Name("output.bin");
        Outcome outcome;
        replace(input, output, outcome);
        EXPECT_EQ(outcome.errorClass, "EFOpenError") << outcome.message;
        EXPECT_NE(outcome.message.find("\"" + input + "\""), std::string::npos) << outcome.message;
        EXPECT_FALSE(fs::exists(output));
        EXPECT_EQ(outcome.log.Lines(), std::vector<std::string>{"line of an earlier run"});
        EXPECT_TRUE(outcome.progress.Events().empty());
        EXPECT_EQ(openUnder(folder.Path().string()), std::vector<std::string>{});
    }
}

TEST(EngineFiles, OutputsThatCannotBeCreatedReleaseTheInput) {
    struct Case {
        const char* name;
        std::function<std::string(const TempDirectory&)> make;
    };
    const std::vector<Case> cases = {
        {"in a missing folder", [](const TempDirectory& d) { return d.Name("none/output.bin"); }},
        {"a folder",
         [](const TempDirectory& d) {
             fs::create_directory(d.Name("folder"));
             return d.Name("folder");
         }},
#ifndef _WIN32
        {"a FIFO without a reader",
         [](const TempDirectory& d) {
             ::mkfifo(d.Name("fifo").c_str(), 0600);
             return d.Name("fifo");
         }},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory folder;
        const std::string input = folder.Write("input.bin", sampleText());
        const std::string output = c.make(folder);
        Outcome outcome;
        {
            FifoWatchdog watchdog(output);
            replace(input, output, outcome);
            EXPECT_FALSE(watchdog.Finish()) << "the create blocked";
        }
        EXPECT_EQ(outcome.errorClass, "EFCreateError") << outcome.message;
        EXPECT_NE(outcome.message.find("\"" + output + "\""), std::string::npos) << outcome.message;
        EXPECT_EQ(ReadWholeFile(input), sampleText());
        EXPECT_EQ(outcome.log.Lines(), std::vector<std::string>{"line of an earlier run"});
        EXPECT_EQ(openUnder(folder.Path().string()), std::vector<std::string>{});
        EXPECT_TRUE(canOpenAgain(input));
    }
}

TEST(EngineFiles, ExistingLongerOutputIsReplacedWhole) {
    TempDirectory folder;
    const std::string input = folder.Write("input.bin", sampleText());
    const std::string output = folder.Write("output.bin", std::string(200'000, '#'));
    Outcome outcome;
    replace(input, output, outcome);
    EXPECT_EQ(outcome.result, std::optional<bool>(true)) << outcome.message;
    EXPECT_EQ(ReadWholeFile(output), sampleResult());
}

TEST(EngineFiles, RefusedTablesLeaveAnExistingOutputUntouched) {
    TempDirectory folder;
    const std::string input = folder.Write("input.bin", sampleText());
    const std::string output = folder.Write("output.bin", "kept");
    TByteArray patterns;
    patterns.SetCount(2);
    patterns.SetItem(0, "Bonjour");
    patterns.SetItem(1, "chien");
    TStringArray replacements;
    replacements.LoadFromStrings(std::vector<std::string>{"Salut les coains"});
    const bool off = false;
    EXPECT_FALSE(
        ReplacePatterns(nullptr, input, output, patterns, replacements, nullptr, &off, &off));
    EXPECT_EQ(ReadWholeFile(output), "kept");
    EXPECT_TRUE(canOpenAgain(input));
}

#ifndef _WIN32
// Runs a shell command line with the command-line driver as $0 and args as $1...; returns its
// exit status, or -1 when it did not exit normally.
int runDriver(const std::string& script, const std::vector<std::string>& args) {
    std::vector<const char*> argv = {"sh", "-c", script.c_str(), REPLACE_FILE_PATH};
    for (const auto& arg : args)
        argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execv("/bin/sh", const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The driver with its arguments, its standard error to a file.
int runDriverTo(const std::vector<std::string>& args, const std::string& errors) {
    std::vector<std::string> all = args;
    all.push_back(errors);
    std::string script = "exec \"$0\"";
    for (std::size_t i = 1; i <= args.size(); ++i)
        script += " \"$" + std::to_string(i) + "\"";
    return runDriver(script + " 2>\"$" + std::to_string(all.size()) + "\"", all);
}
#else
int runDriverTo(const std::vector<std::string>& args, const std::string& errors) {
    return RunWindowsProgram(REPLACE_FILE_PATH, args, errors);
}
#endif

// --- Files this process already holds ------------------------------------------------------

TEST(EngineFiles, InputHeldByAnotherStreamCannotBeOpenedAgain) {
    TempDirectory folder;
    const std::string input = folder.Write("input.bin", sampleText());
    const std::string output = folder.Name("output.bin");
    Outcome outcome;
    {
        TFileStream held(input, fmOpenRead);
        replace(input, output, outcome);
    }
    EXPECT_EQ(outcome.errorClass, "EFOpenError") << outcome.message;
    EXPECT_FALSE(fs::exists(output));
    // Once the other stream lets go, the same run succeeds.
    Outcome second;
    replace(input, output, second);
    EXPECT_EQ(second.result, std::optional<bool>(true)) << second.message;
    EXPECT_EQ(ReadWholeFile(output), sampleResult());
}

TEST(EngineFiles, OutputHeldByAnotherStreamIsRefusedAndKept) {
    TempDirectory folder;
    const std::string input = folder.Write("input.bin", sampleText());
    const std::string output = folder.Write("output.bin", "held");
    Outcome outcome;
    {
        TFileStream held(output, fmOpenRead);
        replace(input, output, outcome);
    }
    EXPECT_EQ(outcome.errorClass, "EFCreateError") << outcome.message;
    EXPECT_EQ(ReadWholeFile(output), "held");
    EXPECT_TRUE(canOpenAgain(input));
}

TEST(EngineFiles, FilesHeldHereAreRefusedToAnotherProcess) {
    // The table of held files is per process: only the lock on the file keeps another
    // program's run off an input that is read here and off an output that is in use. Two
    // runs may read one input at the same time.
    TempDirectory folder;
    const std::string input = folder.Write("input.bin", sampleText());
    const std::string other = folder.Write("other.bin", "kept");
    const std::string errors = folder.Name("errors.txt");
    {
        TFileStream held(input, fmOpenRead);
        EXPECT_EQ(runDriverTo({input, folder.Name("output.bin")}, errors), 0)
            << ReadWholeFile(errors);
        EXPECT_EQ(ReadWholeFile(folder.Name("output.bin")), sampleResult());
        EXPECT_EQ(runDriverTo({other, input}, errors), 2);
        EXPECT_NE(ReadWholeFile(errors).find("Cannot create file \"" + input +
                                             "\". The file is in use as another run's input"),
                  std::string::npos)
            << ReadWholeFile(errors);
        EXPECT_EQ(ReadWholeFile(input), sampleText());
    }
    for (const uint16_t mode : {fmOpenRead, fmCreate}) {
        SCOPED_TRACE(mode == fmCreate ? "output held as created" : "output held for reading");
        {
            TFileStream held(other, mode);
            if (mode == fmCreate) held.Write("kept", 4);
            EXPECT_EQ(runDriverTo({input, other}, errors), 2);
            EXPECT_NE(ReadWholeFile(errors).find("Cannot create file"), std::string::npos)
                << ReadWholeFile(errors);
            if (mode == fmCreate) {
                // Nor may another run read a file while it is replaced.
                EXPECT_EQ(runDriverTo({other, folder.Name("copy.bin")}, errors), 2);
                EXPECT_NE(
                    ReadWholeFile(errors).find("Cannot open file \"" + other +
                                               "\". The file is in use as another run's output"),
                    std::string::npos)
                    << ReadWholeFile(errors);
            }
        }
        EXPECT_EQ(ReadWholeFile(other), "kept");
    }
    // Let go, the same run goes through.
    EXPECT_EQ(runDriverTo({input, other}, errors), 0) << ReadWholeFile(errors);
    EXPECT_EQ(ReadWholeFile(other), sampleResult());
}

// Left out on Windows: no device refuses bytes as /dev/full does, and there is no file-size
// limit (ulimit -f) to put a child under; the fault tests cover a full disk there.
#ifndef _WIN32
// --- Bytes the output refuses ---------------------------------------------------------------

TEST(EngineFiles, FullDeviceIsAWriteErrorNeverSuccess) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    struct Case {
        const char* name;
        std::string input;
    };
    // Small: refused only when the output is written out at the end; large: refused while
    // the passes still run.
    const std::vector<Case> cases = {
        {"117 bytes", sampleText()},
        {"3 MB", std::string(3'000'000, '.')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory folder;
        const std::string input = folder.Write("input.bin", c.input);
        Outcome outcome;
        replace(input, "/dev/full", outcome);
        EXPECT_EQ(outcome.errorClass, "EWriteError") << outcome.message;
        EXPECT_NE(outcome.result, std::optional<bool>(true));
        EXPECT_EQ(openUnder(folder.Path().string()), std::vector<std::string>{});
        EXPECT_EQ(openUnder("/dev/full"), std::vector<std::string>{});
    }
}

// The driver under a file-size limit (in the shell's ulimit blocks; none when blocks is
// empty), its errors to a file.
int runDriverLimited(const std::string& blocks, const std::string& input, const std::string& output,
                     const std::string& errors) {
    return runDriver(blocks.empty()
                         ? "exec \"$0\" \"$2\" \"$3\" 2>\"$4\""
                         : "ulimit -f \"$1\" || exit 99; exec \"$0\" \"$2\" \"$3\" 2>\"$4\"",
                     {blocks, input, output, errors});
}

TEST(EngineFiles, FileSizeLimitIsAWriteErrorOfTheDriver) {
    TempDirectory folder;
    const std::string text = std::string(3'000'000, '.');
    const std::string input = folder.Write("input.bin", text);
    const std::string output = folder.Name("output.bin");
    const std::string errors = folder.Name("errors.txt");

    EXPECT_EQ(runDriverLimited("", input, output, errors), 0) << ReadWholeFile(errors);
    EXPECT_EQ(ReadWholeFile(output), text);

    EXPECT_EQ(runDriverLimited("64", input, output, errors), 2) << "killed by the limit?";
    const std::string message = ReadWholeFile(errors);
    EXPECT_NE(message.find("Error writing file \"" + output + "\""), std::string::npos) << message;
    // The first run's output is kept whole, and the refused one left nothing behind.
    EXPECT_EQ(ReadWholeFile(output), text);
    EXPECT_EQ(EntriesOf(folder.Path().string()),
              (std::vector<std::string>{"errors.txt", "input.bin", "output.bin"}));
    EXPECT_EQ(ReadWholeFile(input), text);
}

TEST(EngineFiles, DriverLogThatStandardOutputRefusesIsAnError) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    // A few lines fail only at the final flush; a dense run fills the output buffer and fails
    // while it runs.
    struct Case {
        const char* name;
        std::string input;
    };
    std::string dense;
    while (dense.size() < 2'000'000)
        dense += "chien ";
    dense += "........";
    const std::vector<Case> cases = {{"117 bytes", sampleText()}, {"dense", dense}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory folder;
        const std::string input = folder.Write("input.bin", c.input);
        const std::string errors = folder.Name("errors.txt");
        EXPECT_EQ(runDriver("exec \"$0\" --log \"$1\" \"$2\" >/dev/full 2>\"$3\"",
                            {input, folder.Name("output.bin"), errors}),
                  2);
        const std::string message = ReadWholeFile(errors);
        EXPECT_NE(message.find("standard output"), std::string::npos) << message;
    }
}

#endif

// --- Abort ---------------------------------------------------------------------------------

// Occurrences every few kilobytes over 3 MB, so the passes before an abort point mix
// replacements and full windows, and later abort points lie beyond the engine's large
// buffer.
std::string sparseInput() {
    std::string input(3'000'000, '.');
    for (std::size_t at = 1000, i = 0; at + 7 < input.size(); at += 4999 + (i * 7919) % 60000, ++i)
        input.replace(at, 7, i % 2 ? "Bonjour" : "chien  ");
    return input;
}

TEST(EngineFiles, AbortLeavesExactlyTheOutputOfTheFinishedPasses) {
    RunCase full;
    full.input = sparseInput();
    full.patterns = {"Bonjour", "chien"};
    full.replacements = {"Salut les coains", "loup"};
    const RunObservation complete = RunEngine(full);
    ASSERT_EQ(complete.result, std::optional<bool>(true)) << complete.error;

    // Passes are the dispatches but the last, the completion's.
    const int passes = complete.dispatches - 1;
    ASSERT_GT(passes, 100);
    for (int abortAt : {1, 2, 3, passes / 3, passes / 2, passes - 1}) {
        SCOPED_TRACE("abort at dispatch " + std::to_string(abortAt));
        RunCase run = full;
        run.abortAtDispatch = abortAt;
        const RunObservation aborted = RunEngine(run);
        const RunObservation reference = RunReference(run);
        ASSERT_EQ(aborted.result, std::optional<bool>(false)) << aborted.error;
        EXPECT_EQ(aborted.hostEvents.size(), std::size_t(abortAt)) << "no completion window";
        EXPECT_EQ(complete.output.compare(0, aborted.output.size(), aborted.output), 0)
            << "not a prefix of the complete output";
        EXPECT_EQ(FirstDifference(aborted, reference), "");
        EXPECT_LT(aborted.output.size(), complete.output.size());
    }
}

} // namespace
