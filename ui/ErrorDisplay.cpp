#include "ErrorDisplay.h"

#include "Exceptions.h"
#include "ProgramBox.h"

#include <QGuiApplication>

#include <exception>
#include <new>

void ShowErrorBox(const QString& message) {
    ProgramBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), message,
                   QMessageBox::Ok);
    box.exec();
}

bool RunShowingErrors(const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const Exception& error) {
        ShowErrorBox(QString::fromLocal8Bit(error.Message()));
    } catch (const std::bad_alloc&) {
        // Where nothing more precise was said: a box, not the end of the program.
        ShowErrorBox(QStringLiteral("Not enough memory for this command"));
    } catch (const std::exception& error) {
        ShowErrorBox(QString::fromLocal8Bit(error.what()));
    }
    return false;
}
