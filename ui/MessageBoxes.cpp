#include "MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

void ShowMessage(const QString& message) {
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), message,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

DialogAnswer MessageDlg(const QString& message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), message,
                    QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok ? DialogAnswer::Ok : DialogAnswer::Cancel;
}
