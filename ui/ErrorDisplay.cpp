#include "ErrorDisplay.h"

#include "Exceptions.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>

void ShowErrorBox(const QString& message) {
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), message,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

bool RunShowingErrors(const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const Exception& error) {
        ShowErrorBox(QString::fromLocal8Bit(error.Message()));
    } catch (const std::exception& error) {
        ShowErrorBox(QString::fromLocal8Bit(error.what()));
    }
    return false;
}
