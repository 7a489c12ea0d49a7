#include "ErrorDisplay.h"

#include <QApplication>
#include <QMessageBox>

void ShowErrorBox(const QString& message) {
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), message,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}
