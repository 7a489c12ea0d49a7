/*
 * Runs Qt's file dialog modally and remembers the confirmed name; cancelling leaves the stored
 * name and folder untouched.
 */
#include "OpenDialog.h"

#include <QFileDialog>
#include <QFileInfo>

OpenDialog::OpenDialog(QWidget* owner) : QObject(owner), owner(owner) {}

bool OpenDialog::Execute() {
    QFileDialog dialog(owner);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A remembered name takes precedence; the folder counts only while there is none.
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    else if (!folder.isEmpty())
        dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.constFirst().isEmpty()) return false;
    SetFileName(chosen.constFirst());
    return true;
}

void OpenDialog::SetFileName(const QString& name) {
    fileName = name;
    // Makes the folder absolute even when a relative name was passed in.
    folder = QFileInfo(name).absolutePath();
}
