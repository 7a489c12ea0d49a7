// bytereplace-cli: the replacement engine of the window program, as a command-line tool.
#include "ArrayObject.h"
#include "BackupFile.h"
#include "CommandLine.h"
#include "Console.h"
#include "Exceptions.h"
#include "ExitStatus.h"
#include "FileNames.h"
#include "LogFile.h"
#include "LogOutput.h"
#include "Messages.h"
#include "PatternsFile.h"
#include "ProgressLine.h"
#include "ReplaceEngine.h"
#include "RunLog.h"
#include "RunTables.h"
#include "Signals.h"
#include "StdioFile.h"
#include "StopSignals.h"
#include "StreamInput.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

namespace {

// A dry run writes to a device that takes every byte and keeps none.
const char* const nowhere = NullDeviceName();
// Patterns shown in the summary are cut to this many bytes.
constexpr std::size_t shownPatternLength = 40;

std::string outputShown(const std::string& name) {
    return name == standardStreamName ? "standard output" : Quoted(name);
}

std::string plural(int64_t count, const char* one, const char* many) {
    return std::to_string(count) + (count == 1 ? one : many);
}

std::string patternShown(const std::string& pattern) {
    if (pattern.size() <= shownPatternLength) return Quoted(pattern);
    return Quoted(pattern.substr(0, shownPatternLength)) + "...";
}

// What one run of the engine did.
struct RunOutcome {
    int status = exitDone;
    std::vector<int64_t> counts;
    int64_t replacements = 0;
    int64_t bytesRead = 0;
    int64_t bytesWritten = 0;
};

// Everything the runs of one command line share.
struct Session {
    const CommandLine& settings;
    const RunTables& tables;
    std::vector<int64_t> lengthChanges;
    LogOutput* logOutput;
    bool abortFlag = false;
};

void printCounts(const Session& session, const std::vector<int64_t>& counts) {
    if (counts.size() < 2) return;
    for (std::size_t i = 0; i < counts.size(); ++i)
        PrintMessage("  pattern " + std::to_string(i) + " " +
                     patternShown(session.tables.patterns[i]) + ": " + std::to_string(counts[i]));
}

void reportStop(const Session& session, const std::string& where) {
    if (!session.settings.quiet)
        PrintMessage(std::string("stopped by ") + StopSignalName(StopSignal()) + " " + where);
}

int stopStatus() {
    return StopSignal() == SIGTERM ? exitTerminated : exitInterrupted;
}

// One run of the engine from input to output, as the user named them ("-" for the standard
// streams).
RunOutcome runEngine(Session& session, const std::string& input, const std::string& output,
                     bool inPlace = false) {
    const CommandLine& settings = session.settings;
    RunOutcome outcome;
    // Not over a log that shares the terminal: the two would break each other's lines.
    const bool showProgress =
        settings.progress && !settings.quiet && IsTerminalStream(stderr) &&
        !(session.logOutput && session.logOutput->ToStandardOutput() && IsTerminalStream(stdout));

    std::string inputName = input == standardStreamName ? StandardInputName() : input;
    std::string outputName = settings.dryRun                ? nowhere
                             : output == standardStreamName ? StandardOutputName()
                                                            : output;
    const bool rewrite = inPlace && !settings.dryRun;
    const std::vector<std::string> runFiles{
        input == standardStreamName ? "" : input,
        settings.dryRun || output == standardStreamName ? "" : output};
    try {
        if (session.logOutput) session.logOutput->Check(runFiles);
        if (inPlace && IsStreamInput(inputName))
            throw EFCreateError("Cannot rewrite file " + Quoted(input) +
                                " in place. Not a regular file");
    } catch (const Exception& error) {
        PrintMessage(error.Message());
        outcome.status = exitError;
        return outcome;
    }
    // A stream's size, and that of a file that does not know its own, is known only at its end:
    // the progress line shows the bytes and the rate.
    const bool measured =
        input != standardStreamName && !IsStreamInput(inputName) && ReportsItsSize(inputName);
    const int64_t size = measured ? NamedFileSize(inputName) : 0;

    RunLog log(session.lengthChanges, settings.logFormat, session.logOutput);
    log.SetRunFiles(runFiles);
    if (inPlace && settings.files.size() > 1) log.SetFileHeader(input);
    ProgressLine progress(stderr, size);

    TByteArray patternTable;
    LoadPatternTable(patternTable, session.tables.patterns);
    TStringArray replacementTable;
    replacementTable.LoadFromStrings(session.tables.replacements);
    const bool traceFlag = settings.trace;
    StopSignalDispatch dispatch(session.abortFlag);
    SetApplication(&dispatch);

    // Quiet and without a log nothing reads the lines: the engine is spared building them.
    RunLog* const engineLog = session.logOutput || !settings.quiet ? &log : nullptr;
    bool done = false;
    try {
        done = rewrite ? ReplacePatternsInPlace(showProgress ? &progress : nullptr, inputName,
                                                patternTable, replacementTable, engineLog,
                                                &session.abortFlag, &traceFlag)
                       : ReplacePatterns(showProgress ? &progress : nullptr, inputName, outputName,
                                         patternTable, replacementTable, engineLog,
                                         &session.abortFlag, &traceFlag);
    } catch (const EWriteError& error) {
        progress.Finish();
        PrintMessage(error.Message());
        outcome.status = exitError;
        return outcome;
    } catch (const Exception& error) {
        progress.Finish();
        PrintMessage(error.Message());
        outcome.status = exitError;
        return outcome;
    } catch (const std::exception& error) {
        progress.Finish();
        PrintMessage(error.what());
        outcome.status = exitError;
        return outcome;
    }
    progress.Finish();
    SetApplication(nullptr);

    outcome.counts = log.Counts();
    outcome.replacements = log.Replacements();
    outcome.bytesRead = log.BytesRead();
    outcome.bytesWritten = outcome.bytesRead + log.OutputShift();
    if (!done && session.abortFlag) {
        reportStop(session,
                   "at input offset " + std::to_string(log.AbortedAt().value_or(0)) +
                       (settings.dryRun ? ""
                        : rewrite       ? "; " + Quoted(input) + " is left as it was"
                                  : "; " + outputShown(output) + " holds the result before it"));
        outcome.status = stopStatus();
        return outcome;
    }
    if (!done) {
        PrintMessage("the tables do not fit: " + TablesProblem(session.tables));
        outcome.status = exitTablesDoNotFit;
    }
    return outcome;
}

// The worse of two statuses of runs that went on: an error before tables that do not fit.
int worse(int a, int b) {
    auto rank = [](int status) {
        return status == exitError ? 2 : status == exitTablesDoNotFit ? 1 : 0;
    };
    return rank(b) > rank(a) ? b : a;
}

std::string countsText(const Session& session, const std::vector<int64_t>& counts) {
    std::string text;
    if (counts.size() < 2) return text;
    for (std::size_t i = 0; i < counts.size(); ++i)
        text += std::string(i == 0 ? " (" : ", ") + patternShown(session.tables.patterns[i]) +
                ": " + std::to_string(counts[i]);
    return text + ")";
}

// -i: each FILE on its own, through the same engine run; a failure is named and the next file
// goes on, a stop signal ends the whole command with the current file as it was.
int runInPlace(Session& session) {
    const CommandLine& settings = session.settings;
    int status = exitDone;
    std::vector<int64_t> totals(session.tables.patterns.size(), 0);
    int64_t totalReplacements = 0;
    int changedFiles = 0;
    for (const std::string& file : settings.files) {
        std::unique_ptr<BackupFile> backup;
        RunOutcome outcome;
        try {
            if (!settings.dryRun && !settings.backupSuffix.empty() && !IsStreamInput(file) &&
                FileExists(file))
                backup = std::make_unique<BackupFile>(file, file + settings.backupSuffix);
            outcome = runEngine(session, file, file, true);
        } catch (const Exception& error) {
            PrintMessage(error.Message());
            outcome.status = exitError;
        }
        bool backupKept = backup != nullptr;
        if (outcome.status == exitDone && backup) {
            try {
                backup->Keep();
            } catch (const Exception& error) {
                // The file has its new content; only its backup is missing.
                PrintMessage(error.Message());
                status = worse(status, exitError);
                backupKept = false;
            }
        }
        if (outcome.status == exitInterrupted || outcome.status == exitTerminated)
            return outcome.status;
        if (outcome.status != exitDone) {
            PrintMessage(Quoted(file) + " is left as it was");
            status = worse(status, outcome.status);
            continue;
        }
        for (std::size_t i = 0; i < totals.size() && i < outcome.counts.size(); ++i)
            totals[i] += outcome.counts[i];
        totalReplacements += outcome.replacements;
        if (outcome.replacements > 0) ++changedFiles;
        if (settings.quiet) continue;
        if (settings.dryRun)
            PrintMessage(Quoted(file) + ": " +
                         (outcome.replacements == 0
                              ? std::string("no change")
                              : "would change: " +
                                    plural(outcome.replacements, " replacement", " replacements") +
                                    countsText(session, outcome.counts) + ", " +
                                    std::to_string(outcome.bytesRead) + " bytes to " +
                                    std::to_string(outcome.bytesWritten)));
        else
            PrintMessage(
                Quoted(file) + ": " +
                plural(outcome.replacements, " replacement", " replacements") +
                countsText(session, outcome.counts) + "; " + std::to_string(outcome.bytesRead) +
                " bytes read, " + std::to_string(outcome.bytesWritten) + " bytes written" +
                (backupKept ? ", the original kept as " + Quoted(file + settings.backupSuffix)
                            : ""));
    }
    if (!settings.quiet && settings.files.size() > 1)
        PrintMessage(std::string("total: ") +
                     plural(totalReplacements, " replacement", " replacements") +
                     countsText(session, totals) + " in " + std::to_string(changedFiles) + " of " +
                     std::to_string(settings.files.size()) + " files" +
                     (settings.dryRun ? " would change" : ""));
    return status;
}

int run(const CommandLine& settings) {
    RunTables tables;
    try {
        tables = BuildRunTables(settings);
    } catch (const BadCommandLineValue& bad) {
        PrintMessage(bad.what());
        return exitUsage;
    } catch (const BadPatternsLine& bad) {
        PrintMessage(bad.what());
        return exitUsage;
    } catch (const PatternsFileError& error) {
        PrintMessage(error.what());
        return exitError;
    }
    // Before anything is opened: a refused run leaves every file, the log too, as it was.
    const std::string problem = TablesProblem(tables);
    if (!problem.empty()) {
        PrintMessage("the tables do not fit: " + problem);
        return exitTablesDoNotFit;
    }

    std::unique_ptr<LogOutput> logOutput;
    if (settings.log) logOutput = std::make_unique<LogOutput>(*settings.log);
    Session session{settings, tables, {}, logOutput.get()};
    for (std::size_t i = 0; i < tables.patterns.size(); ++i)
        session.lengthChanges.push_back(static_cast<int64_t>(tables.replacements[i].size()) -
                                        static_cast<int64_t>(tables.patterns[i].size()));
    InstallStopHandlers();

    if (settings.inPlace) {
        int status = runInPlace(session);
        try {
            if (logOutput) logOutput->Finish();
        } catch (const Exception& error) {
            PrintMessage(error.Message());
            status = worse(status, exitError);
        }
        return status;
    }
    RunOutcome outcome = runEngine(session, settings.input, settings.output);
    try {
        if (logOutput) logOutput->Finish();
    } catch (const Exception& error) {
        PrintMessage(error.Message());
        if (outcome.status == exitDone) outcome.status = exitError;
    }
    if (outcome.status != exitDone || settings.quiet) return outcome.status;
    PrintMessage(std::string(settings.dryRun ? "dry run: " : "") +
                 plural(outcome.replacements, " replacement; ", " replacements; ") +
                 std::to_string(outcome.bytesRead) + " bytes read, " +
                 std::to_string(outcome.bytesWritten) +
                 (settings.dryRun ? " bytes would be written"
                                  : " bytes written to " + outputShown(settings.output)));
    printCounts(session, outcome.counts);
    return exitDone;
}

} // namespace

int main(int argc, char** argv) {
    IgnoreFileSizeLimitSignal();
    // A closed pipe is a write error on that stream: the log stops quietly, a lost output
    // byte is an error with its message and status 2.
    IgnoreBrokenPipeSignal();
    SetBinaryStandardStreams();
    const std::vector<std::string> arguments = CommandLineArguments(argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    const ParsedCommandLine parsed =
        ParseCommandLine(static_cast<int>(pointers.size()), pointers.data());
    if (!parsed.settings) return parsed.exitStatus;
    return run(*parsed.settings);
}
