#include "ReplaceCommand.h"

#include "ArrayObject.h"
#include "FileNameRules.h"
#include "FileNames.h"
#include "MemoValues.h"
#include "MessageBoxes.h"
#include "ReplaceEngine.h"

#include <QString>

namespace {

// The engine handles patterns shorter than its window of 32768 bytes.
constexpr std::size_t patternLimit = 32768;

// The message for the first pattern line the engine cannot take, or an empty string.
QString patternProblem(const std::vector<std::string>& patternLines) {
    for (std::size_t i = 0; i < patternLines.size(); ++i) {
        const QString line = QString::number(i + 1);
        if (patternLines[i].empty()) return QStringLiteral("Empty pattern in line %1 !").arg(line);
        if (patternLines[i].size() >= patternLimit)
            return QStringLiteral("Pattern in line %1 is too long !").arg(line);
    }
    return {};
}

class RunningScope {
  public:
    explicit RunningScope(const std::function<void(bool)>& running) : running(running) {
        if (running) running(true);
    }
    ~RunningScope() {
        if (running) running(false);
    }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;

  private:
    const std::function<void(bool)>& running;
};

} // namespace

void ReplaceCommand(const ReplaceRequest& request, const ReplaceTargets& targets) {
    if (request.inputName.empty()) {
        ShowMessage(QStringLiteral("Missing input file !"));
        return;
    }
    if (!FileExists(request.inputName)) {
        ShowMessage(QStringLiteral("Input file not found !"));
        return;
    }
    if (request.outputName.empty()) {
        ShowMessage(QStringLiteral("Missing output file !"));
        return;
    }
    if (SameFileName(request.inputName, request.outputName)) {
        ShowMessage(QStringLiteral("Unput and output files CANNOT be identical !"));
        return;
    }
    std::vector<std::string> patternValues = request.patternLines;
    std::vector<std::string> replacementValues = request.replacementLines;
    if (request.escapes) {
        QString problem = DecodeMemoValues(patternValues, QStringLiteral("Old patters:"));
        if (problem.isEmpty())
            problem = DecodeMemoValues(replacementValues, QStringLiteral("New patterns:"));
        if (!problem.isEmpty()) {
            ShowMessage(problem);
            return;
        }
    }
    if (const QString problem = patternProblem(patternValues); !problem.isEmpty()) {
        ShowMessage(problem);
        return;
    }
    if (FileExists(request.outputName) &&
        MessageDlg(QStringLiteral("Output file already exists ! Replace it ?")) != DialogAnswer::Ok)
        return;

    *targets.abortFlag = false;
    *targets.traceFlag = false;

    TByteArray patterns;
    LoadPatternTable(patterns, patternValues);
    TStringArray replacements;
    replacements.LoadFromStrings(replacementValues);

    bool finished = false;
    {
        RunningScope scope(targets.running);
        finished =
            ReplacePatterns(targets.progress, request.inputName, request.outputName, patterns,
                            replacements, targets.log, targets.abortFlag, targets.traceFlag);
    }
    if (targets.closing && targets.closing()) return;
    ShowMessage(finished ? QStringLiteral("Correctly finished")
                         : QStringLiteral("Error during operation"));
}
