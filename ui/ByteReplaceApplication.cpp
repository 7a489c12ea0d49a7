#include "ByteReplaceApplication.h"

#include "ErrorDisplay.h"
#include "Exceptions.h"

#include <QFont>
#include <QFontDatabase>

#include <exception>

ByteReplaceApplication::ByteReplaceApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The form asks for the classic Windows dialog face; here the desktop's own sans-serif
    // face stands in for it rather than whatever fontconfig finds closest by name.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"),
                              QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
}

bool ByteReplaceApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const Exception& error) {
        ShowErrorBox(QString::fromLocal8Bit(error.Message()));
    } catch (const std::exception& error) {
        ShowErrorBox(QString::fromLocal8Bit(error.what()));
    }
    return false;
}
