/*
 * Builds a ProgramBox on the stack for each message, runs it until it is closed, and turns the
 * pressed button into the answer where the caller gets one.
 */
#include "MessageBoxes.h"

#include "ProgramBox.h"

#include <QGuiApplication>

void ShowMessage(const QString& message, const QString& informative) {
    ProgramBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), message,
                   QMessageBox::Ok, informative);
    box.exec();
}

DialogAnswer MessageDlg(const QString& message) {
    ProgramBox box(QMessageBox::Critical, QStringLiteral("Error"), message,
                   QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    // Closing the box or pressing Esc makes exec return the escape button, so testing for Ok alone
    // covers every way out.
    return box.exec() == QMessageBox::Ok ? DialogAnswer::Ok : DialogAnswer::Cancel;
}

bool AskYesNo(const QString& message) {
    ProgramBox box(QMessageBox::Question, QGuiApplication::applicationDisplayName(), message,
                   QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
