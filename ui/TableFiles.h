// The two pattern memos as one patterns file of bytereplace-cli: "Load table..." and
// "Save table...". A problem is shown in a box naming the file (and the line), and then
// nothing changes.
#pragma once

#include <QString>

#include <optional>

class QWidget;

// What the two memos and the escapes box show.
struct MemoTable {
    QString patterns;
    QString replacements;
    bool escapes = false;
};

// The table in the file, as the memos show it: with escapes when the box is on already or
// when some value needs them. nullopt after a box.
std::optional<MemoTable> LoadMemoTable(const QString& fileName, bool escapes);

// Writes the memos' table (one pair a line; counts that differ are refused); false after a
// box.
bool SaveMemoTable(const QString& fileName, const MemoTable& table);

// The file dialogs behind the buttons, starting in folder and moving it to the chosen file's
// folder; an empty name when cancelled.
QString AskTableToLoad(QWidget* owner, QString& folder);
QString AskTableToSave(QWidget* owner, QString& folder);
