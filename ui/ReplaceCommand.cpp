#include "ReplaceCommand.h"

#include "ArrayObject.h"
#include "DesignedText.h"
#include "FileNameRules.h"
#include "FileNames.h"
#include "MemoValues.h"
#include "MessageBoxes.h"
#include "ReplaceEngine.h"
#include "StdioFile.h"
#include "StreamInput.h"
#include "TableChecks.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <optional>

namespace {

QString displayName(const std::string& name) {
    return QFile::decodeName(QByteArray::fromStdString(name));
}

QString counted(std::size_t count, const char* what) {
    return QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(what)).arg(count == 1 ? "" : "s");
}

// The box for tables the engine would refuse (TableChecks.h): a line it cannot take on its
// own, or the whole table.
void showRefusal(const TablesRefusal& refusal) {
    const QString line = QString::number(refusal.pattern + 1);
    switch (refusal.reason) {
    case TablesRefusal::Reason::EmptyPattern:
        ShowMessage(QStringLiteral("Empty pattern in line %1 !").arg(line));
        return;
    case TablesRefusal::Reason::PatternTooLong:
        ShowMessage(QStringLiteral("Pattern in line %1 is too long !").arg(line));
        return;
    case TablesRefusal::Reason::NoPattern:
        ShowMessage(DesignedText(DesignedTexts::failed),
                    QStringLiteral("No pattern: \"%1\" takes one pattern a line.")
                        .arg(DesignedText(DesignedTexts::patternsLabel)));
        return;
    case TablesRefusal::Reason::CountsDiffer:
        ShowMessage(DesignedText(DesignedTexts::failed),
                    QStringLiteral("%1, %2: each pattern needs one replacement (the last line of "
                                   "a memo ends without a line break).")
                        .arg(counted(refusal.patterns, "pattern"),
                             counted(refusal.replacements, "replacement")));
        return;
    }
}

// Remembers where the run's bar stood, for the box that tells where a stopped run stopped.
// The engine sets the position and asks for an update at every pass, while the bar moves
// once per thousand bytes: only a change, and an update after one, go on to the bar.
class ProgressWatch : public ProgressDisplay {
  public:
    explicit ProgressWatch(ProgressDisplay* shown) : shown(shown) {}

    void SetMin(int32_t value) override {
        changed = true;
        if (shown) shown->SetMin(value);
    }
    void SetMax(int32_t value) override {
        maximum = value;
        changed = true;
        if (shown) shown->SetMax(value);
    }
    void SetPosition(int32_t value) override {
        if (value == position && positionSet) return;
        position = value;
        positionSet = true;
        changed = true;
        if (shown) shown->SetPosition(value);
    }
    void Update() override {
        if (!changed) return;
        changed = false;
        if (shown) shown->Update();
    }

    // Rounded down: a stopped run never reads 100 %.
    int64_t Percent() const { return maximum > 0 ? int64_t{position} * 100 / maximum : 0; }

  private:
    ProgressDisplay* shown;
    int32_t maximum = 0;
    int32_t position = 0;
    bool positionSet = false;
    bool changed = false; // since the last update
};

// What a stopped run did to its output: a file that had the name keeps it, a free name takes
// the finished part.
QString stopNote(int64_t percent, const ReplaceRequest& request, bool outputExisted) {
    const QString stopped = QStringLiteral("Stopped at %1 %; ").arg(percent);
    if (request.countOnly) return stopped + QStringLiteral("nothing was written.");
    const QString output =
        QStringLiteral("\"%1\"").arg(QFileInfo(displayName(request.outputName)).fileName());
    return stopped + output +
           (outputExisted ? QStringLiteral(" is left as it was.")
                          : QStringLiteral(" holds the result up to the stop."));
}

// Reports the end of the run from its destructor, so running(false) also comes when the engine
// throws. It holds a reference: the function must outlive the scope. An empty function is skipped.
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
        ShowMessage(DesignedText(DesignedTexts::missingInput));
        return;
    }
    if (!FileExists(request.inputName)) {
        ShowMessage(DesignedText(DesignedTexts::inputNotFound),
                    FolderExists(request.inputName)
                        ? QStringLiteral("\"%1\" is a folder, not a file.")
                              .arg(displayName(request.inputName))
                        : QString());
        return;
    }
    if (request.outputName.empty()) {
        ShowMessage(DesignedText(DesignedTexts::missingOutput));
        return;
    }
    // One file under two names (another spelling, a relative name, a link) is the same file.
    if (SameFileName(request.inputName, request.outputName) ||
        SameFile(request.inputName, request.outputName)) {
        ShowMessage(DesignedText(DesignedTexts::sameFiles));
        return;
    }
    std::vector<std::string> patternValues = request.patternLines;
    std::vector<std::string> replacementValues = request.replacementLines;
    if (request.escapes) {
        QString problem =
            DecodeMemoValues(patternValues, DesignedText(DesignedTexts::patternsLabel));
        if (problem.isEmpty())
            problem =
                DecodeMemoValues(replacementValues, DesignedText(DesignedTexts::replacementsLabel));
        if (!problem.isEmpty()) {
            ShowMessage(problem);
            return;
        }
    }
    // The lines first, each as if it had its replacement, then the counts: a bad line is named
    // before the memos' line counts are compared.
    const auto patternLength = [&](std::size_t i) { return patternValues[i].size(); };
    std::optional<TablesRefusal> refusal =
        CheckTables(patternValues.size(), patternValues.size(), patternLength);
    if (!refusal)
        refusal = CheckTables(patternValues.size(), replacementValues.size(), patternLength);
    if (refusal) {
        showRefusal(*refusal);
        return;
    }
    // A count-only run writes nowhere: nothing to ask about.
    const std::string outputName = request.countOnly ? NullDeviceName() : request.outputName;
    if (!request.countOnly && FileExists(outputName) &&
        MessageDlg(DesignedText(DesignedTexts::replaceOutput)) != DialogAnswer::Ok)
        return;
    // A stopped run leaves a file that had the output's name as it was.
    const bool outputExisted = RegularFileExists(outputName);

    *targets.abortFlag = false;
    *targets.traceFlag = false;

    TByteArray patterns;
    LoadPatternTable(patterns, patternValues);
    TStringArray replacements;
    replacements.LoadFromStrings(replacementValues);

    // The window copies files: a stream (a FIFO, a device) is refused as the engine's file
    // stream refuses it, never waited for.
    if (IsStreamInput(request.inputName)) throw StreamRefusal(request.inputName);

    bool finished = false;
    ProgressWatch progress(targets.progress);
    {
        RunningScope scope(targets.running);
        finished =
            ReplacePatterns(&progress, request.inputName, outputName, patterns, replacements,
                            targets.log, targets.abortFlag, targets.traceFlag, request.modes);
    }
    if (targets.closing && targets.closing()) return;
    if (finished)
        ShowMessage(DesignedText(DesignedTexts::finished));
    else
        ShowMessage(DesignedText(DesignedTexts::failed),
                    *targets.abortFlag ? stopNote(progress.Percent(), request, outputExisted)
                                       : QString());
}
