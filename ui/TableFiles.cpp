/*
 * Carries the pattern table between a patterns file and the text of the two memos. Loading reads
 * pairs, splits them into two lists and turns each into memo text; saving goes the other way, from
 * lines through decoding and a count check to pairs. The dialogs only yield a name, so loading and
 * saving work without them.
 */
#include "TableFiles.h"

#include "DesignedText.h"
#include "MemoLines.h"
#include "MemoValues.h"
#include "MessageBoxes.h"
#include "PatternsFile.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace {

const QString fileTypes = QStringLiteral("Patterns files (*.tsv *.txt);;All files (*)");

QString localText(const std::string& bytes) {
    return QString::fromLocal8Bit(QByteArray::fromStdString(bytes));
}

QString askFile(QWidget* owner, QString& folder, QFileDialog::AcceptMode mode,
                const QString& caption) {
    QFileDialog dialog(owner, caption, folder, fileTypes);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const QString chosen = dialog.selectedFiles().constFirst();
    // Reached only with a file chosen, so a cancelled dialog leaves the caller's folder as it was.
    folder = QFileInfo(chosen).absolutePath();
    return chosen;
}

} // namespace

std::optional<MemoTable> LoadMemoTable(const QString& fileName, bool escapes) {
    std::vector<PatternPair> pairs;
    try {
        pairs = ReadPatternsFile(QFile::encodeName(fileName).toStdString(), false);
    } catch (const std::runtime_error& error) { // BadPatternsLine, PatternsFileError
        ShowMessage(localText(error.what()));
        return std::nullopt;
    }
    std::vector<std::string> patterns;
    std::vector<std::string> replacements;
    for (auto& [pattern, replacement] : pairs) {
        patterns.push_back(std::move(pattern));
        replacements.push_back(std::move(replacement));
    }
    MemoTable table;
    // One flag covers both memos, so a single value on either side that needs escapes turns them
    // on for both. A box already on stays on, whatever the file holds.
    table.escapes = escapes || ValuesNeedEscapes(patterns) || ValuesNeedEscapes(replacements);
    table.patterns = MemoText(patterns, table.escapes);
    table.replacements = MemoText(replacements, table.escapes);
    return table;
}

bool SaveMemoTable(const QString& fileName, const MemoTable& table) {
    std::vector<std::string> patterns = TextLines(table.patterns);
    std::vector<std::string> replacements = TextLines(table.replacements);
    if (table.escapes) {
        // Patterns are decoded first, so when both memos hold a bad value the box shows the
        // patterns' problem.
        QString problem = DecodeMemoValues(patterns, DesignedText(DesignedTexts::patternsLabel));
        if (problem.isEmpty())
            problem =
                DecodeMemoValues(replacements, DesignedText(DesignedTexts::replacementsLabel));
        if (!problem.isEmpty()) {
            ShowMessage(problem);
            return false;
        }
    }
    // Must come before the loop below, which indexes both lists by the patterns' count: with 3
    // patterns and 2 replacements it would read past the end of the second list.
    if (patterns.size() != replacements.size()) {
        ShowMessage(QStringLiteral("patterns: %1, replacements: %2; each pattern needs one "
                                   "replacement")
                        .arg(patterns.size())
                        .arg(replacements.size()));
        return false;
    }
    std::vector<PatternPair> pairs;
    for (std::size_t i = 0; i < patterns.size(); ++i)
        pairs.emplace_back(std::move(patterns[i]), std::move(replacements[i]));
    // Only a PatternsFileError becomes a box here; any other exception goes on to the caller.
    try {
        WritePatternsFile(QFile::encodeName(fileName).toStdString(), pairs);
    } catch (const PatternsFileError& error) {
        ShowMessage(localText(error.what()));
        return false;
    }
    return true;
}

QString AskTableToLoad(QWidget* owner, QString& folder) {
    return askFile(owner, folder, QFileDialog::AcceptOpen, QStringLiteral("Load table"));
}

QString AskTableToSave(QWidget* owner, QString& folder) {
    return askFile(owner, folder, QFileDialog::AcceptSave, QStringLiteral("Save table"));
}
