// bytereplace-cli: the replacement engine of the window program, as a command-line tool.
#include "ArrayObject.h"
#include "CommandLine.h"
#include "Console.h"
#include "Exceptions.h"
#include "ExitStatus.h"
#include "LogFile.h"
#include "LogOutput.h"
#include "PatternsFile.h"
#include "ProgressLine.h"
#include "ReplaceEngine.h"
#include "RunLog.h"
#include "RunTables.h"
#include "Signals.h"
#include "StdioFile.h"
#include "StopSignals.h"

#include <csignal>
#include <iostream>
#include <memory>

namespace {

// A dry run writes to a device that takes every byte and keeps none.
const char* const nowhere = NullDeviceName();

void fail(const std::string& message) {
    std::cerr << "bytereplace-cli: " << message << "\n";
}

void printSummary(const CommandLine& settings, const RunLog& log, int64_t size) {
    std::cerr << "bytereplace-cli: " << (settings.dryRun ? "dry run: " : "") << log.Replacements()
              << (log.Replacements() == 1 ? " replacement; " : " replacements; ") << size
              << " bytes read, " << size + log.OutputShift()
              << (settings.dryRun ? " bytes would be written\n"
                                  : " bytes written to " + settings.output + "\n");
}

int run(const CommandLine& settings) {
    RunTables tables;
    try {
        tables = BuildRunTables(settings);
    } catch (const BadCommandLineValue& bad) {
        fail(bad.what());
        return exitUsage;
    } catch (const BadPatternsLine& bad) {
        fail(bad.what());
        return exitUsage;
    } catch (const PatternsFileError& error) {
        fail(error.what());
        return exitError;
    }

    std::vector<int64_t> lengthChanges(tables.patterns.size(), 0);
    for (std::size_t i = 0; i < lengthChanges.size() && i < tables.replacements.size(); ++i)
        lengthChanges[i] = static_cast<int64_t>(tables.replacements[i].size()) -
                           static_cast<int64_t>(tables.patterns[i].size());

    std::unique_ptr<LogOutput> logOutput;
    try {
        if (settings.log)
            logOutput = std::make_unique<LogOutput>(*settings.log, settings.input,
                                                    settings.dryRun ? "" : settings.output);
    } catch (const Exception& error) {
        fail(error.Message());
        return exitError;
    }
    RunLog log(lengthChanges, settings.logFormat, logOutput.get());

    const int64_t size = NamedFileSize(settings.input);
    // Not over a log that shares the terminal: the two would break each other's lines.
    const bool showProgress = settings.progress && !settings.quiet && IsTerminalStream(stderr) &&
                              !(logOutput && logOutput->IsTerminal());
    ProgressLine progress(stderr, size);

    TByteArray patternTable;
    LoadPatternTable(patternTable, tables.patterns);
    TStringArray replacementTable;
    replacementTable.LoadFromStrings(tables.replacements);

    bool abortFlag = false;
    const bool traceFlag = settings.trace;
    StopSignalDispatch dispatch(abortFlag);
    SetApplication(&dispatch);
    InstallStopHandlers();

    // Quiet and without a log nothing reads the lines: the engine is spared building them.
    RunLog* const engineLog = logOutput || !settings.quiet ? &log : nullptr;
    bool done = false;
    try {
        done = ReplacePatterns(showProgress ? &progress : nullptr, settings.input,
                               settings.dryRun ? nowhere : settings.output, patternTable,
                               replacementTable, engineLog, &abortFlag, &traceFlag);
        if (logOutput) logOutput->Finish();
    } catch (const Exception& error) {
        progress.Finish();
        fail(error.Message());
        return exitError;
    } catch (const std::exception& error) {
        progress.Finish();
        fail(error.what());
        return exitError;
    }
    progress.Finish();

    if (!done && abortFlag) {
        const bool terminated = StopSignal() == SIGTERM;
        if (!settings.quiet)
            fail(std::string("stopped by ") + StopSignalName(StopSignal()) + " at input offset " +
                 std::to_string(log.AbortedAt().value_or(0)) +
                 (settings.dryRun ? "" : "; " + settings.output + " holds the result before it"));
        return terminated ? exitTerminated : exitInterrupted;
    }
    if (!done) {
        fail("the tables do not fit: " + TablesProblem(tables));
        return exitTablesDoNotFit;
    }
    if (!settings.quiet) printSummary(settings, log, size);
    return exitDone;
}

} // namespace

int main(int argc, char** argv) {
    IgnoreFileSizeLimitSignal();
    // A log piped into a reader that quits is a write error with its message and status 2.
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
