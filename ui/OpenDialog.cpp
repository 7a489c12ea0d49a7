#include "OpenDialog.h"

#include <QFileDialog>

OpenDialog::OpenDialog(QWidget* owner) : QObject(owner), owner(owner) {}

bool OpenDialog::Execute() {
    QFileDialog dialog(owner);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!fileName.isEmpty()) dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.constFirst().isEmpty()) return false;
    fileName = chosen.constFirst();
    return true;
}
