// bytereplace-cli: the replacement engine of the window program, as a command-line tool.
#include "ArrayObject.h"
#include "BackupFile.h"
#include "CommandLine.h"
#include "Console.h"
#include "Exceptions.h"
#include "ExitStatus.h"
#include "FileNames.h"
#include "FileStream.h"
#include "FolderFiles.h"
#include "InPlaceBatch.h"
#include "LogFile.h"
#include "LogOutput.h"
#include "Messages.h"
#include "OutputChecks.h"
#include "PatternsFile.h"
#include "ProgressLine.h"
#include "ReplaceEngine.h"
#include "RunLog.h"
#include "RunTables.h"
#include "Signals.h"
#include "StdioFile.h"
#include "StopSignals.h"
#include "StreamInput.h"
#include "TableChecks.h"
#include "UnreachablePatterns.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>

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

// The cut counts bytes: a pattern of 40 is shown whole, one of 41 as its first 40, quoted, with
// the dots after the quotes.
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
    // In place: the stop's line, which the caller prints once the files before are done.
    std::string stopReport;
};

// Everything the runs of one command line share.
struct Session {
    const CommandLine& settings;
    // The tables every run hands the engine, built once: the packed lists they were read into
    // are given back before the first run, so that the two are never held through it.
    TByteArray& patterns;
    TStringArray& replacements;
    LogOutput* logOutput;
    bool abortFlag = false;
    // -i on more than one file, or on a folder: the log names each file before its lines.
    bool severalFiles = false;
};

void printCounts(const Session& session, const std::vector<int64_t>& counts) {
    if (counts.size() < 2) return;
    for (std::size_t i = 0; i < counts.size(); ++i)
        PrintMessage("  pattern " + std::to_string(i) + " " +
                     patternShown(session.patterns.GetItem(static_cast<int32_t>(i))) + ": " +
                     std::to_string(counts[i]));
}

// The stop's message, where is where the run stood and what became of its files.
std::string stopLine(const std::string& where) {
    return std::string("stopped by ") + StopSignalName(StopSignal()) + " " + where;
}

// 128 + the signal, as a shell reports a process the signal ended.
int stopStatus() {
    return 128 + StopSignal();
}

bool isStopStatus(int status) {
    return status == exitInterrupted || status == exitTerminated || status == exitHangUp;
}

// Before the run: the patterns an earlier one hides. Shown with -q too: the table is not
// what its author meant. A word list with its forms in the wrong order can hide most of its
// patterns; past the first few, one line gives their number rather than a screen per second.
void warnUnreachablePatterns(const RunTables& tables, const MatchModes& modes) {
    constexpr std::size_t namedAtMost = 10;
    const std::vector<UnreachablePattern> unreachable =
        FindUnreachablePatterns(tables.patterns, modes);
    for (std::size_t i = 0; i < unreachable.size(); ++i) {
        if (i == namedAtMost) {
            const std::size_t more = unreachable.size() - namedAtMost;
            PrintMessage("and " + std::to_string(more) + " more pattern" + (more == 1 ? "" : "s") +
                         " can never match, each for an earlier one that comes first");
            break;
        }
        const UnreachablePattern& hidden = unreachable[i];
        const std::string& pattern = tables.patterns[hidden.index];
        const std::string& earlier = tables.patterns[hidden.shadowedBy];
        const bool sameBytes = pattern.compare(0, earlier.size(), earlier) == 0;
        PrintMessage("pattern " + std::to_string(hidden.index) + " " + patternShown(pattern) +
                     " can never match: pattern " + std::to_string(hidden.shadowedBy) + " " +
                     patternShown(earlier) + " comes first and " +
                     (earlier.size() == pattern.size() ? "is the same" : "starts it") +
                     (sameBytes ? "" : " ignoring case"));
    }
}

// The files the log must not be: the input and the output a run opens by name.
std::vector<std::string> runFilesOf(const CommandLine& settings, const std::string& input,
                                    const std::string& output) {
    return {input == standardStreamName ? "" : input,
            settings.dryRun || output == standardStreamName ? "" : output};
}

// One run of the engine from input to output, as the user named them ("-" for the standard
// streams). In place (`written` given), a run that changed the file hands its new content
// over unpublished.
RunOutcome runEngine(Session& session, const std::string& input, const std::string& output,
                     bool inPlace = false, std::unique_ptr<TFileStream>* written = nullptr) {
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
    // A stop never replaces a file that had the output's name: the message says which it is.
    const bool replacesFile = !inPlace && !settings.dryRun && OutputReplacesAFile(settings);
    const std::vector<std::string> runFiles = runFilesOf(settings, input, output);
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

    // Quiet and without a log nothing reads the lines: the engine is spared building them, and
    // no count is kept per pattern (for a table of millions, as much as the table's own index).
    const bool logged = session.logOutput || !settings.quiet;
    RunLog log(logged ? static_cast<std::size_t>(session.patterns.GetCount()) : 0,
               settings.logFormat, session.logOutput);
    log.SetRunFiles(runFiles);
    log.SetModes(settings.modes);
    if (inPlace && session.severalFiles) log.SetFileHeader(input);
    ProgressLine progress(stderr, size);

    TByteArray& patternTable = session.patterns;
    TStringArray& replacementTable = session.replacements;
    const bool traceFlag = settings.trace;
    StopSignalDispatch dispatch(session.abortFlag);
    const RunControl control{&session.abortFlag, &traceFlag, &dispatch, settings.modes};

    RunLog* const engineLog = logged ? &log : nullptr;
    ProgressLine* const shownProgress = showProgress ? &progress : nullptr;
    ReplaceOutcome result;
    try {
        result = rewrite ? RunReplacementInPlace(control, shownProgress, inputName, patternTable,
                                                 replacementTable, engineLog, *written)
                         : RunReplacement(control, shownProgress, inputName, outputName,
                                          patternTable, replacementTable, engineLog);
    } catch (const EWriteError& error) {
        progress.Finish();
        // A reader that closed the output's pipe (| head) has what it wanted: the run ends
        // quietly, as SIGPIPE ends sed or cat.
        if (error.ClosedPipe() && !rewrite) {
            outcome.status = exitBrokenPipe;
            return outcome;
        }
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

    outcome.counts = log.Counts();
    outcome.replacements = log.Replacements();
    outcome.bytesRead = log.BytesRead();
    outcome.bytesWritten = log.BytesWritten();
    if (result.kind == ReplaceOutcome::Kind::Stopped) {
        const std::string where =
            "at input offset " + std::to_string(log.AbortedAt().value_or(0)) +
            (settings.dryRun ? ""
             : rewrite       ? "; " + Quoted(input) + " is left as it was"
             : replacesFile  ? "; " + outputShown(output) + " is kept as it was"
                             : "; " + outputShown(output) + " holds the result up to the stop");
        // In place the line waits until the files finished before are published.
        if (!settings.quiet) {
            if (rewrite)
                outcome.stopReport = stopLine(where);
            else
                PrintMessage(stopLine(where));
        }
        outcome.status = stopStatus();
        return outcome;
    }
    if (result.kind == ReplaceOutcome::Kind::Refused) {
        PrintMessage("the tables do not fit: " + result.refusal->Text());
        outcome.status = exitTablesDoNotFit;
    }
    return outcome;
}

// The worse of two statuses of runs that went on: an error before tables that do not fit.
int worse(int a, int b) {
    // Ranked explicitly so that the order does not depend on the numeric values of the exit
    // statuses.
    auto rank = [](int status) {
        return status == exitError ? 2 : status == exitTablesDoNotFit ? 1 : 0;
    };
    // On a tie the first status stays: exitDone against exitTablesDoNotFit gives the latter, and a
    // following exitError replaces it.
    return rank(b) > rank(a) ? b : a;
}

std::string countsText(const Session& session, const std::vector<int64_t>& counts) {
    std::string text;
    if (counts.size() < 2) return text;
    for (std::size_t i = 0; i < counts.size(); ++i)
        text += std::string(i == 0 ? " (" : ", ") +
                patternShown(session.patterns.GetItem(static_cast<int32_t>(i))) + ": " +
                std::to_string(counts[i]);
    return text + ")";
}

// A file of -i whose run went to its end, waiting for its new content to be published
// (changed), or left untouched without an occurrence.
struct FinishedFile {
    std::string name;
    RunOutcome outcome;
    bool changed = false;
    std::string backupName;
};

// The per-pattern counts kept for the files that wait to be published, at most.
constexpr std::size_t waitingCountsLimit = std::size_t(1) << 20;

// What -i reports over all its files.
struct InPlaceTotals {
    int status = exitDone;
    std::vector<int64_t> counts;
    int64_t replacements = 0;
    int changed = 0;
    int unchanged = 0;
};

// The line of one file whose run went to its end (and, changed, whose new content has its name).
void reportFinished(const Session& session, const FinishedFile& file) {
    const RunOutcome& outcome = file.outcome;
    if (session.settings.dryRun) {
        PrintMessage(Quoted(file.name) + ": " +
                     (outcome.replacements == 0
                          ? std::string("no change")
                          : "would change: " +
                                plural(outcome.replacements, " replacement", " replacements") +
                                countsText(session, outcome.counts) + ", " +
                                std::to_string(outcome.bytesRead) + " bytes to " +
                                std::to_string(outcome.bytesWritten)));
        return;
    }
    if (!file.changed) {
        PrintMessage(Quoted(file.name) + ": unchanged, no occurrence; " +
                     std::to_string(outcome.bytesRead) + " bytes read");
        return;
    }
    PrintMessage(
        Quoted(file.name) + ": " + plural(outcome.replacements, " replacement", " replacements") +
        countsText(session, outcome.counts) + "; " + std::to_string(outcome.bytesRead) +
        " bytes read, " + std::to_string(outcome.bytesWritten) + " bytes written" +
        (file.backupName.empty() ? "" : ", the original kept as " + Quoted(file.backupName)));
}

void countFinished(const FinishedFile& file, InPlaceTotals& totals) {
    for (std::size_t i = 0; i < totals.counts.size() && i < file.outcome.counts.size(); ++i)
        totals.counts[i] += file.outcome.counts[i];
    totals.replacements += file.outcome.replacements;
    if (file.changed || file.outcome.replacements > 0) ++totals.changed;
    if (!file.changed && !file.outcome.replacements) ++totals.unchanged;
}

// Publishes the new contents waiting in the batch, then reports each finished file in the
// order of the command line.
void publishFinished(const Session& session, InPlaceBatch& batch,
                     std::vector<FinishedFile>& finished, InPlaceTotals& totals) {
    const std::vector<InPlaceBatch::Outcome> outcomes = batch.PublishAll();
    std::size_t next = 0;
    for (const FinishedFile& file : finished) {
        if (file.changed) {
            const InPlaceBatch::Outcome& outcome = outcomes[next++];
            if (!outcome.error.empty()) {
                PrintMessage(outcome.error);
                totals.status = worse(totals.status, exitError);
            }
            if (!outcome.published) {
                PrintMessage(Quoted(file.name) + " is left as it was");
                continue;
            }
        }
        countFinished(file, totals);
        if (!session.settings.quiet) reportFinished(session, file);
    }
    finished.clear();
}

// The names of -i, each file once, with the later names that reach it (f and ./f, a link,
// overlapping globs, a hard link): left out of the runs, so that no file gets the table twice.
struct NamedFile {
    std::string name;
    std::vector<std::string> otherNames;
};

std::vector<NamedFile> distinctFiles(const Session& session,
                                     const std::vector<std::string>& names) {
    std::vector<NamedFile> files;
    std::map<std::pair<uint64_t, uint64_t>, std::size_t> firstName;
    for (const std::string& file : names) {
        const std::optional<std::pair<uint64_t, uint64_t>> id =
            IsStreamInput(file) ? std::nullopt : FileIdentity(file);
        if (id) {
            const auto [at, isNew] = firstName.emplace(*id, files.size());
            if (!isNew) {
                NamedFile& first = files[at->second];
                if (!session.settings.quiet)
                    PrintMessage(
                        Quoted(file) + " is the same file as " + Quoted(first.name) +
                        (session.settings.dryRun ? ", looked at once" : ", rewritten once"));
                first.otherNames.push_back(file);
                continue;
            }
        }
        files.push_back(NamedFile{file, {}});
    }
    return files;
}

// The names -i rewrites: the files given, and with -R the files found in each folder given.
struct InPlaceNames {
    std::vector<std::string> files;
    int status = exitDone;
    int folders = 0;
    std::size_t walked = 0;
};

InPlaceNames inPlaceNames(const CommandLine& settings) {
    InPlaceNames names;
    const NameGlobs globs(settings.globs);
    for (const std::string& file : settings.files) {
        if (file == standardStreamName || !FolderExists(file)) {
            names.files.push_back(file);
            continue;
        }
        if (!settings.recursive) {
            PrintMessage(Quoted(file) + " is a folder: -R walks it, rewriting its files; it is "
                                        "left as it was");
            names.status = exitError;
            continue;
        }
        // The whole tree before the first run: the backups and the files a run writes beside
        // its input are never walked.
        FolderFiles found = WalkFolder(file, globs, settings.hidden);
        for (const std::string& error : found.errors) {
            PrintMessage(error);
            names.status = exitError;
        }
        ++names.folders;
        names.walked += found.files.size();
        names.files.insert(names.files.end(), std::make_move_iterator(found.files.begin()),
                           std::make_move_iterator(found.files.end()));
    }
    return names;
}

// -i: each FILE on its own, through the same engine run; a failure is named and the next file
// goes on, a stop signal ends the whole command with the current file as it was. The new
// contents wait in a batch and are published together (InPlaceBatch.h): the files finished
// before a stop still get theirs.
int runInPlace(Session& session) {
    const CommandLine& settings = session.settings;
    InPlaceTotals totals;
    totals.counts.assign(static_cast<std::size_t>(session.patterns.GetCount()), 0);
    InPlaceBatch batch;
    std::vector<FinishedFile> finished;
    const InPlaceNames names = inPlaceNames(settings);
    totals.status = names.status;
    const std::vector<NamedFile> files = distinctFiles(session, names.files);
    session.severalFiles = settings.files.size() > 1 || names.folders > 0;
    for (const auto& [file, otherNames] : files) {
        std::unique_ptr<BackupFile> backup;
        std::unique_ptr<TFileStream> written;
        RunOutcome outcome;
        try {
            if (!settings.dryRun && !settings.backupSuffix.empty() && !IsStreamInput(file) &&
                FileExists(file))
                backup = std::make_unique<BackupFile>(file, file + settings.backupSuffix);
            outcome = runEngine(session, file, file, true, &written);
        } catch (const Exception& error) {
            PrintMessage(error.Message());
            outcome.status = exitError;
        }
        if (isStopStatus(outcome.status)) {
            publishFinished(session, batch, finished, totals);
            if (!outcome.stopReport.empty()) PrintMessage(outcome.stopReport);
            return outcome.status;
        }
        if (outcome.status != exitDone) {
            PrintMessage(Quoted(file) + " is left as it was");
            totals.status = worse(totals.status, outcome.status);
            continue;
        }
        FinishedFile done{file, std::move(outcome), written != nullptr,
                          written && backup ? backup->Name() : std::string()};
        if (written) batch.Add(std::move(written), std::move(backup), otherNames);
        finished.push_back(std::move(done));
        // Nothing waiting (a dry run, files without occurrences): reported at once. The counts
        // kept for the waiting files stay within a few MiB whatever the table's size.
        if (batch.Size() == 0 || batch.Full() ||
            finished.size() * totals.counts.size() >= waitingCountsLimit)
            publishFinished(session, batch, finished, totals);
    }
    publishFinished(session, batch, finished, totals);
    if (!settings.quiet && (files.size() > 1 || names.folders > 0))
        PrintMessage(
            std::string("total: ") + plural(totals.replacements, " replacement", " replacements") +
            countsText(session, totals.counts) + " in " + std::to_string(totals.changed) + " of " +
            std::to_string(files.size()) + " files" +
            (names.folders > 0
                 ? " (" + plural(static_cast<int64_t>(names.walked), " file", " files") +
                       " walked in " + plural(names.folders, " folder)", " folders)")
                 : "") +
            (settings.dryRun        ? " would change"
             : totals.unchanged > 0 ? ", " + std::to_string(totals.unchanged) + " unchanged"
                                    : ""));
    return totals.status;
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
    if (const std::optional<TablesRefusal> refusal =
            CheckTables(tables.patterns.size(), tables.replacements.size(),
                        [&](std::size_t i) { return tables.patterns.View(i).size(); })) {
        PrintMessage("the tables do not fit: " + refusal->Text());
        return exitTablesDoNotFit;
    }
    warnUnreachablePatterns(tables, settings.modes);
    TByteArray patternTable;
    TStringArray replacementTable;
    const auto patternCount = static_cast<int64_t>(tables.patterns.size());
    try {
        // Each list given back once its table holds it: never both lists and both tables.
        LoadPatternTable(patternTable, tables.patterns);
        tables.patterns = PackedStrings();
        replacementTable.LoadFromStrings(tables.replacements);
    } catch (const std::bad_alloc&) {
        PrintMessage("not enough memory for the tables of " +
                     plural(patternCount, " pattern", " patterns"));
        return exitError;
    }
    tables = RunTables();

    std::unique_ptr<LogOutput> logOutput;
    if (settings.log) logOutput = std::make_unique<LogOutput>(*settings.log);
    if (!settings.inPlace) {
        try {
            if (logOutput) logOutput->Check(runFilesOf(settings, settings.input, settings.output));
        } catch (const Exception& error) {
            PrintMessage(error.Message());
            return exitError;
        }
        const int status = CheckOutputBeforeRun(settings);
        if (status != exitDone) return status;
    }
    Session session{settings, patternTable, replacementTable, logOutput.get()};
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
    // A closed pipe is a write error on that stream, so that every file is closed on the way
    // out: the log stops quietly and the run goes on; on OUTPUT's pipe the run ends quietly
    // with the status SIGPIPE would have given (141).
    IgnoreBrokenPipeSignal();
    SetBinaryStandardStreams();
    const std::vector<std::string> arguments = CommandLineArguments(argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    const ParsedCommandLine parsed =
        ParseCommandLine(static_cast<int>(pointers.size()), pointers.data());
    if (!parsed.settings) return parsed.exitStatus;
    // Memory that runs out where nothing more precise is said: every file the run opened is
    // closed by then, an output that was not whole discarded.
    try {
        return run(*parsed.settings);
    } catch (const std::bad_alloc&) {
        PrintMessage("not enough memory");
        return exitError;
    }
}
