#include "OutputChecks.h"

#include "ExitStatus.h"
#include "LogFile.h"
#include "Messages.h"
#include "OutputName.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// The answer read from standard input: y or yes, in either case, is a yes; anything else, an
// empty line and the end of the input too, is a no.
bool answeredYes() {
    char line[64];
    if (std::fgets(line, sizeof line, stdin) == nullptr) {
        std::fputc('\n', stderr);
        return false;
    }
    std::string answer(line);
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r' ||
                               answer.back() == ' ' || answer.back() == '\t'))
        answer.pop_back();
    std::transform(answer.begin(), answer.end(), answer.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return answer == "y" || answer == "yes";
}

// Standard input can carry the answer: a terminal that no data is read from.
bool canAsk(const CommandLine& settings) {
    const bool dataOnStandardInput =
        settings.input == standardStreamName ||
        std::find(settings.patternFiles.begin(), settings.patternFiles.end(), standardStreamName) !=
            settings.patternFiles.end();
    return !dataOnStandardInput && IsTerminalStream(stdin);
}

} // namespace

bool OutputReplacesAFile(const CommandLine& settings) {
    return !settings.inPlace && !settings.output.empty() && settings.output != standardStreamName &&
           LookAtOutputName(settings.output) == OutputNameKind::ExistingFile;
}

int CheckOutputBeforeRun(const CommandLine& settings) {
    if (settings.inPlace || settings.output.empty() || settings.output == standardStreamName)
        return exitDone;
    // A missing input is the engine's to report, before it creates anything.
    if (settings.input != standardStreamName &&
        LookAtOutputName(settings.input) == OutputNameKind::Free)
        return exitDone;
    const std::string shown = Quoted(settings.output);
    // Only a regular file: a terminal can be both the input and where the output goes.
    if (settings.input != standardStreamName &&
        LookAtOutputName(settings.input) == OutputNameKind::ExistingFile &&
        NamesSameFile(settings.input, settings.output)) {
        PrintMessage("OUTPUT " + shown + " is the input file; use -i to rewrite it in place");
        return exitError;
    }
    if (settings.dryRun) {
        const std::string problem = OutputCreationProblem(settings.output);
        if (!problem.empty()) {
            PrintMessage(problem);
            return exitError;
        }
    }
    if (settings.yes || !OutputReplacesAFile(settings)) return exitDone;
    if (settings.dryRun) {
        if (canAsk(settings)) {
            PrintMessage("dry run: " + shown + " exists; the run would ask before replacing it");
            return exitDone;
        }
        PrintMessage("dry run: " + shown +
                     " exists; the run would ask before replacing it, and without a terminal "
                     "it writes nothing: add --yes to replace it");
        return exitUsage;
    }
    if (!canAsk(settings)) {
        PrintMessage("OUTPUT " + shown + " exists; nothing written: add --yes (-y) to replace it");
        return exitUsage;
    }
    const std::string question = "bytereplace-cli: " + shown + " exists; replace it? [y/N] ";
    std::fwrite(question.data(), 1, question.size(), stderr);
    std::fflush(stderr);
    if (answeredYes()) return exitDone;
    PrintMessage(shown + " is left as it was; nothing written");
    return exitUsage;
}
