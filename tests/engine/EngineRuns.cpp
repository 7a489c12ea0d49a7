/*
 * Turns a run case into an observation by two routes and names the first point where two
 * observations part. Both routes build their tables and a fresh harness from the same case, make
 * one call, then gather what the recorders hold, so nothing carries over from one run to the next.
 * The engine route goes through real files and catches the engine's exceptions, while the
 * reference route passes byte strings and hands its host over directly. The remaining functions
 * print cases and bytes for failure messages or build cases and expected values for tests.
 */
#include "EngineRuns.h"

#include "ArrayObject.h"
#include "Exceptions.h"
#include "RecordingHost.h"
#include "ReferenceModel.h"
#include "ReplaceEngine.h"
#include "TempDirectory.h"

#include <filesystem>
#include <functional>
#include <sstream>

namespace {

struct Tables {
    TByteArray patterns;
    TStringArray replacements;
};

void fillTables(const RunCase& run, Tables& tables) {
    LoadPatternTable(tables.patterns, run.patterns);
    // With no replacements the table keeps its default-constructed state instead of being loaded
    // from an empty list.
    if (!run.replacements.empty()) tables.replacements.LoadFromStrings(run.replacements);
}

// The displays, flags and host of one run, wired as the window wires them.
struct Harness {
    RecordingProgress progress;
    RecordingLog log;
    RecordingHost host;
    // The run gets the addresses of both flags and the host's callbacks capture this, so a harness
    // must stay where it was built until the run is over.
    bool abortFlag = false;
    bool traceFlag = false;

    explicit Harness(const RunCase& run) : log(run.logBefore) {
        abortFlag = run.abortAtStart;
        traceFlag = run.traceAtStart;
        // Zero or a negative number registers no abort.
        if (run.abortAtDispatch > 0)
            host.OnDispatch(run.abortAtDispatch, [this] { abortFlag = true; });
        for (int at : run.traceToggles)
            host.OnDispatch(at, [this] { traceFlag = !traceFlag; });
    }
    // A display that is switched off reaches the run as null, yet its recorder still exists, so
    // Collect can read all three in every case.
    ProgressDisplay* Progress(const RunCase& run) { return run.withProgress ? &progress : nullptr; }
    RecordingLog* Log(const RunCase& run) { return run.withLog ? &log : nullptr; }
    ApplicationHost* Host(const RunCase& run) { return run.withApplication ? &host : nullptr; }

    void Collect(RunObservation& seen) const {
        seen.progress = progress.Events();
        seen.log = log.Events();
        seen.logLines = log.Lines();
        seen.logUpdatedAt = log.UpdatedAt();
        seen.dispatches = host.Dispatches();
        seen.hostEvents = host.Events();
    }
};

template <typename T, typename F>
std::string firstDifferenceIn(const char* what, const std::vector<T>& a, const std::vector<T>& b,
                              F describe) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (!(a[i] == b[i]))
            return std::string(what) + "[" + std::to_string(i) + "]: engine " + describe(a[i]) +
                   ", reference " + describe(b[i]);
    }
    // Reached only when the common part agrees. With 3 entries against 5, common is 3 and
    // longer[3] is the first extra one, so the index is always valid.
    if (a.size() != b.size()) {
        const auto& longer = a.size() > b.size() ? a : b;
        return std::string(what) + ": engine has " + std::to_string(a.size()) +
               " entries, reference " + std::to_string(b.size()) +
               "; first extra: " + describe(longer[common]);
    }
    return {};
}

std::string quoted(const std::string& s) {
    return "'" + s + "'";
}
std::string number(std::size_t n) {
    return std::to_string(n);
}

// The optional is tested before its value: an empty result means an exception ended the run, which
// is different from a returned false.
std::string resultText(const RunObservation& seen) {
    if (!seen.result) return "error " + seen.error;
    return *seen.result ? "true" : "false";
}

} // namespace

RunObservation RunEngine(const RunCase& run) {
    // Declared first and so destroyed last: the output has to be read back before the folder
    // object goes.
    TempDirectory folder;
    const std::string inputName = folder.Write("input.bin", run.input);
    const std::string outputName = folder.Name("output.bin");
    Tables tables;
    fillTables(run, tables);
    Harness harness(run);
    RunObservation seen;
    {
        // ReplacePatterns has no host parameter, so the host is put in place for this block only
        // and is withdrawn before the recordings are collected.
        ScopedApplication application(harness.Host(run));
        try {
            seen.result = ReplacePatterns(harness.Progress(run), inputName, outputName,
                                          tables.patterns, tables.replacements, harness.Log(run),
                                          &harness.abortFlag, &harness.traceFlag);
        } catch (const Exception& error) {
            // The result stays empty here. Exceptions of types not derived from Exception pass
            // through to the caller.
            seen.error = error.Message();
        }
    }
    harness.Collect(seen);
    seen.outputExists = std::filesystem::exists(outputName);
    // Whatever an aborted or failed run left is read too. A missing file and an empty one both
    // give empty output, so only outputExists tells them apart.
    if (seen.outputExists) seen.output = ReadWholeFile(outputName);
    return seen;
}

// Nothing here catches exceptions or fills the error, so an engine run that recorded a message
// already differs at the first check of FirstDifference.
RunObservation RunReference(const RunCase& run) {
    Tables tables;
    fillTables(run, tables);
    Harness harness(run);
    RunObservation seen;
    ReferenceOutput output;
    seen.result = ReferenceReplacePatterns(
        harness.Progress(run), run.input, output, tables.patterns, tables.replacements,
        harness.Log(run), &harness.abortFlag, &harness.traceFlag, harness.Host(run));
    harness.Collect(seen);
    seen.outputExists = output.created;
    seen.output = output.bytes;
    return seen;
}

std::string FirstDifference(const RunObservation& engine, const RunObservation& reference) {
    if (engine.result != reference.result || engine.error != reference.error)
        return "result: engine " + resultText(engine) + ", reference " + resultText(reference);
    if (engine.outputExists != reference.outputExists)
        return std::string("output file: engine ") + (engine.outputExists ? "created" : "none") +
               ", reference " + (reference.outputExists ? "created" : "none");
    // The scan stops at the first unequal byte or at the end of the shorter output. For "abcX"
    // against "abc" it stops at 3, where substr still accepts an offset equal to the size and
    // yields an empty string.
    if (engine.output != reference.output) {
        std::size_t at = 0;
        while (at < engine.output.size() && at < reference.output.size() &&
               engine.output[at] == reference.output[at])
            ++at;
        return "output bytes differ from offset " + number(at) + " (engine " +
               number(engine.output.size()) + " bytes, reference " +
               number(reference.output.size()) + "): engine " +
               Printable(engine.output.substr(at, 16)) + ", reference " +
               Printable(reference.output.substr(at, 16));
    }
    // Describe is overloaded, so its bare name could not be deduced as a template argument; the
    // lambdas pick the overload.
    auto describeProgress = [](const RecordingProgress::Event& e) { return Describe(e); };
    auto describeLog = [](const RecordingLog::Event& e) { return Describe(e); };
    std::string d = firstDifferenceIn("log call", engine.log, reference.log, describeLog);
    // Each later comparison runs only while d is empty, so the earliest difference is the one
    // reported.
    if (d.empty())
        d = firstDifferenceIn("progress call", engine.progress, reference.progress,
                              describeProgress);
    if (d.empty())
        d = firstDifferenceIn("host event", engine.hostEvents, reference.hostEvents, quoted);
    // Implied by the calls above; kept so a broken recorder cannot hide a difference.
    if (d.empty()) d = firstDifferenceIn("log line", engine.logLines, reference.logLines, quoted);
    if (d.empty())
        d = firstDifferenceIn("log update", engine.logUpdatedAt, reference.logUpdatedAt, number);
    if (d.empty() && engine.dispatches != reference.dispatches)
        d = "dispatches: engine " + std::to_string(engine.dispatches) + ", reference " +
            std::to_string(reference.dispatches);
    return d;
}

std::string Printable(const std::string& bytes, std::size_t limit) {
    std::ostringstream out;
    static const char* hex = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
        // Plain char may be signed, and a negative value would index outside hex. Byte 0xE9 gives
        // digits 14 and 9, printed as \xe9.
        const auto c = static_cast<unsigned char>(bytes[i]);
        // The backslash is escaped as well, as \x5c, so that a literal one cannot be mistaken for
        // the start of an escape.
        if (c >= 0x20 && c < 0x7f && c != '\\')
            out << c;
        else
            out << "\\x" << hex[c >> 4] << hex[c & 15];
    }
    // The limit counts input bytes, not printed characters: 70 bytes with a limit of 64 show the
    // first 64, then "...(70 bytes)".
    if (bytes.size() > limit) out << "...(" << bytes.size() << " bytes)";
    return out.str();
}

std::string Describe(const RunCase& run) {
    std::ostringstream out;
    out << "input " << run.input.size() << " bytes";
    // This bound equals Printable's default limit, so an input is shown whole or by its size
    // alone.
    if (run.input.size() <= 64) out << " '" << Printable(run.input) << "'";
    out << "; patterns";
    for (const auto& p : run.patterns)
        out << " '" << Printable(p) << "'";
    out << "; replacements";
    for (const auto& r : run.replacements)
        out << " '" << Printable(r) << "'";
    out << "; progress " << (run.withProgress ? "on" : "off") << ", log "
        << (run.withLog ? "on" : "off") << ", application " << (run.withApplication ? "on" : "off")
        << ", trace at start " << run.traceAtStart << ", abort at start " << run.abortAtStart;
    if (run.abortAtDispatch > 0) out << ", abort at dispatch " << run.abortAtDispatch;
    for (int t : run.traceToggles)
        out << ", trace flips at dispatch " << t;
    return out.str();
}

RunCase CaseOf(std::string input, std::vector<std::string> patterns,
               std::vector<std::string> replacements) {
    RunCase run;
    run.input = std::move(input);
    run.patterns = std::move(patterns);
    run.replacements = std::move(replacements);
    return run;
}

RunCase WindowPairs(std::string input) {
    return CaseOf(std::move(input), {"Bonjour", "chien"}, {"Salut les coains", "loup"});
}

// Overwrites rather than inserts: "......" with "ab" at 2 becomes "..ab..". Text running past the
// end lengthens the result, and a position beyond the end throws std::out_of_range.
std::string Placed(std::string into, std::size_t at, const std::string& what) {
    return into.replace(at, what.size(), what);
}

// Counts of 2 and 0 give " ", "Found occurences:", "2 pattern 0" and "0 pattern 1".
std::vector<std::string> Summary(std::vector<int> counts) {
    std::vector<std::string> lines = {" ", "Found occurences:"};
    for (std::size_t i = 0; i < counts.size(); ++i)
        lines.push_back(std::to_string(counts[i]) + " pattern " + std::to_string(i));
    return lines;
}

// Both operands are standard library types, so argument-dependent lookup does not search the
// global namespace; an operator+ declared in an enclosing namespace of the caller would hide this
// one.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
