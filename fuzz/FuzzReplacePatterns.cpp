// Differential fuzz target: runs ReplacePatterns on a temporary file and the literal reference
// model in memory on the same decoded case, with the same clicks at the same dispatches, and
// aborts on any difference in the result, the output bytes, the log calls, the progress calls
// or the dispatches and completion window.
#include "ArrayObject.h"
#include "FuzzCase.h"
#include "ModeModel.h"
#include "RecordingDisplays.h"
#include "RecordingHost.h"
#include "ReferenceModel.h"
#include "ReplaceEngine.h"
#include "ShortPatternSearch.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string folderPrefix = "bytereplace-fuzz-";

// A trap or a mismatch ends the process without its clean-up at exit, and libFuzzer's fork
// mode kills its workers: folders whose process is gone are removed by the next one.
void removeStaleFolders(const std::filesystem::path& base) {
    // With an error code, a folder that cannot be listed gives an empty loop instead of an
    // exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(folderPrefix, 0) != 0) continue;
        const std::string digits = name.substr(folderPrefix.size());
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t owner = static_cast<pid_t>(std::stol(digits));
        // Signal 0 delivers nothing and only tests whether the process exists. Only ESRCH proves
        // that it is gone; a refusal for lack of permission means it is alive, and its folder
        // stays. A folder with this process's own number is a leftover too, since the call comes
        // before this process makes its folder.
        if (owner == getpid() || (kill(owner, 0) != 0 && errno == ESRCH))
            std::filesystem::remove_all(entry.path(), ec);
    }
}

// One folder per process, on tmpfs when there is one: every run ends with an fsync.
const std::string& scratchFolder() {
    // The lambda runs once, on the first call; later calls return the stored path.
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        const std::filesystem::path base =
            access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (tmp ? tmp : "/tmp");
        removeStaleFolders(base);
        const std::filesystem::path path = base / (folderPrefix + std::to_string(getpid()));
        // mkdir also fails when the name exists, so a leftover with the same process number has to
        // be removed first.
        if (mkdir(path.c_str(), 0700) != 0) std::abort();
        // Static because atexit takes a plain function, which cannot capture a local. It is
        // constructed before the handler is registered, so it is destroyed only after the handler
        // has run.
        static std::filesystem::path removeAtExit = path;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removeAtExit, ec);
        });
        return path.string();
    }();
    return folder;
}

// Copies the raw byte, because an assignment to a bool would turn 0x80 into 1 and the case's odd
// true value would be lost.
void storeFlag(bool& flag, uint8_t value) {
    std::memcpy(&flag, &value, 1);
}
// Reads the byte without going through bool, whose value is not defined when the storage holds
// something other than 0 or 1.
uint8_t loadFlag(const bool& flag) {
    uint8_t value;
    std::memcpy(&value, &flag, 1);
    return value;
}

// The window's Abort and Trace handlers, run at the case's dispatches.
void clickAt(RecordingHost& host, const FuzzCase& c, bool& abortFlag, bool& traceFlag) {
    // The actions keep references to the flags and the case, so these must outlive the run that
    // triggers them.
    if (c.abortAt > 0) host.OnDispatch(c.abortAt, [&] { storeFlag(abortFlag, c.trueByte); });
    for (int at : c.traceAt)
        if (at > 0)
            host.OnDispatch(at,
                            [&] { storeFlag(traceFlag, loadFlag(traceFlag) ? 0 : c.trueByte); });
}

void fillTables(const FuzzCase& c, TByteArray& patterns, TStringArray& replacements) {
    LoadPatternTable(patterns, c.patterns);
    replacements.LoadFromStrings(c.replacements);
}

// What one run leaves behind for the comparison. The log starts with a line in it, so that the
// treatment of earlier content is compared as well.
struct Run {
    bool result = false;
    bool outputExists = false;
    std::string output;
    RecordingProgress progress;
    RecordingLog log{{"line left by an earlier run"}};
    RecordingHost host;
};

// Ends by abort, which libFuzzer reports as a crash and for which it keeps the input.
[[noreturn]] void mismatch(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "MISMATCH: %s %s\n", what, detail.c_str());
    std::abort();
}

// Reports the first call that differs. When one list is the start of the other, the shorter side
// shows "(none)": 3 engine calls that agree with the first 3 of 5 model calls give "call 3: engine
// (none)".
template <class Event>
void compareEvents(const char* what, const std::vector<Event>& engine,
                   const std::vector<Event>& model) {
    if (engine == model) return;
    std::size_t i = 0;
    while (i < engine.size() && i < model.size() && engine[i] == model[i])
        ++i;
    const std::string e = i < engine.size() ? Describe(engine[i]) : "(none)";
    const std::string m = i < model.size() ? Describe(model[i]) : "(none)";
    mismatch(what, "call " + std::to_string(i) + ": engine " + e + ", model " + m + "; " +
                       std::to_string(engine.size()) + " calls against " +
                       std::to_string(model.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const FuzzCase c = DecodeFuzzCase(data, size);
    // By the input's size, the short-pattern search's vectors test what suits the table, or the
    // fingerprint whatever the table (with byte shuffles alone, too), so every test of theirs
    // meets every case.
    const ShortPatternSearch::Kernel kernels[] = {
        ShortPatternSearch::Kernel::Chosen, ShortPatternSearch::Kernel::Fingerprint,
        ShortPatternSearch::Kernel::FingerprintByShuffles};
    ShortPatternSearch::UseKernel(kernels[size % 3]);
    const std::string inputName = scratchFolder() + "/input";
    const std::string outputName = scratchFolder() + "/output";
    {
        std::ofstream input(inputName, std::ios::binary | std::ios::trunc);
        input.write(c.content.data(), static_cast<std::streamsize>(c.content.size()));
        if (!input) std::abort();
    }
    std::remove(outputName.c_str());

    Run engine;
    {
        TByteArray patterns;
        TStringArray replacements;
        fillTables(c, patterns, replacements);
        bool abortFlag = false, traceFlag = false;
        storeFlag(traceFlag, c.traceByte);
        clickAt(engine.host, c, abortFlag, traceFlag);
        ScopedApplication app(&engine.host);
        try {
            engine.result = ReplacePatterns(&engine.progress, inputName, outputName, patterns,
                                            replacements, &engine.log, &abortFlag, &traceFlag);
        } catch (const std::exception& e) {
            mismatch("engine raised", e.what());
        }
        struct stat info {};
        engine.outputExists = stat(outputName.c_str(), &info) == 0;
        std::ifstream output(outputName, std::ios::binary);
        engine.output.assign(std::istreambuf_iterator<char>(output), {});
    }

    Run model;
    ReferenceOutput modelOutput;
    {
        TByteArray patterns;
        TStringArray replacements;
        fillTables(c, patterns, replacements);
        bool abortFlag = false, traceFlag = false;
        storeFlag(traceFlag, c.traceByte);
        clickAt(model.host, c, abortFlag, traceFlag);
        model.result =
            ReferenceReplacePatterns(&model.progress, c.content, modelOutput, patterns,
                                     replacements, &model.log, &abortFlag, &traceFlag, &model.host);
    }

    if (engine.result != model.result)
        mismatch("result",
                 std::to_string(engine.result) + " against " + std::to_string(model.result));
    if (engine.outputExists != modelOutput.created) mismatch("output created");
    if (engine.output != modelOutput.bytes) {
        std::size_t i = 0;
        while (i < engine.output.size() && i < modelOutput.bytes.size() &&
               engine.output[i] == modelOutput.bytes[i])
            ++i;
        mismatch("output bytes", "first difference at " + std::to_string(i) + "; sizes " +
                                     std::to_string(engine.output.size()) + " and " +
                                     std::to_string(modelOutput.bytes.size()));
    }
    compareEvents("log", engine.log.Events(), model.log.Events());
    if (engine.log.Lines() != model.log.Lines()) mismatch("log lines");
    if (engine.log.UpdatedAt() != model.log.UpdatedAt()) mismatch("log repaint moments");
    compareEvents("progress", engine.progress.Events(), model.progress.Events());
    if (engine.host.Events() != model.host.Events()) {
        std::string detail;
        for (const auto* events : {&engine.host.Events(), &model.host.Events()}) {
            detail += events == &engine.host.Events() ? "engine:" : " model:";
            for (std::size_t i = events->size() > 6 ? events->size() - 6 : 0; i < events->size();
                 ++i)
                detail += " [" + (*events)[i] + "]";
        }
        mismatch("dispatches and completion window", detail);
    }

    // The matching modes: a second run, headless, whose output is held against the plain rule
    // of the modes (when the tables fit and nothing stops the run).
    if ((c.modes.ignoreCase || c.modes.wholeWords) && model.result && c.abortAt == 0) {
        TByteArray patterns;
        TStringArray replacements;
        fillTables(c, patterns, replacements);
        const bool off = false;
        try {
            if (!ReplacePatterns(nullptr, inputName, outputName, patterns, replacements, nullptr,
                                 &off, &off, c.modes))
                mismatch("modes: result");
        } catch (const std::exception& e) {
            mismatch("modes: engine raised", e.what());
        }
        std::ifstream output(outputName, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(output), {}};
        if (bytes != ModeReplace(c.content, c.patterns, c.replacements, c.modes).second)
            mismatch("modes: output bytes");
    }
    return 0;
}
