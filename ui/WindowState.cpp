/*
 * Copies the window's fields to and from the "window" group of the caller's QSettings. The two
 * functions share nothing but the key names, so a key renamed in one must be renamed in the other.
 * Each ends the group it began, leaving the caller's settings at their former level.
 */
#include "WindowState.h"

#include "OpenDialog.h"
#include "Unit1.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>

namespace {

// Tests for the key, not for empty text: a field saved empty comes back empty, while a missing key
// keeps the designed text.
void restoreText(QSettings& settings, const char* key, QLineEdit* edit) {
    if (settings.contains(key)) edit->setText(settings.value(key).toString());
}

void restoreText(QSettings& settings, const char* key, QPlainTextEdit* memo) {
    if (settings.contains(key)) memo->setPlainText(settings.value(key).toString());
}

} // namespace

void RestoreWindowState(TForm1& window, QSettings& settings) {
    settings.beginGroup(QStringLiteral("window"));
    restoreText(settings, "oldPatterns", window.OldMemo);
    restoreText(settings, "newPatterns", window.NewMemo);
    if (settings.contains("escapes"))
        window.EscapesBox->setChecked(settings.value("escapes").toBool());
    restoreText(settings, "inputFile", window.InputFile);
    restoreText(settings, "outputFile", window.OutputFile);
    if (settings.contains("folder"))
        window.OpenDialog1->SetFolder(settings.value("folder").toString());
    settings.endGroup();
}

void SaveWindowState(const TForm1& window, QSettings& settings) {
    settings.beginGroup(QStringLiteral("window"));
    settings.setValue("oldPatterns", window.OldMemo->toPlainText());
    settings.setValue("newPatterns", window.NewMemo->toPlainText());
    settings.setValue("escapes", window.EscapesBox->isChecked());
    settings.setValue("inputFile", window.InputFile->text());
    settings.setValue("outputFile", window.OutputFile->text());
    settings.setValue("folder", window.OpenDialog1->Folder());
    settings.endGroup();
    // Writes the values out now instead of leaving it to QSettings' own later moment.
    settings.sync();
}
