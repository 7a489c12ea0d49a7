#include "ByteReplaceApplication.h"

#include "ErrorDisplay.h"

#include <QFont>
#include <QFontDatabase>

ByteReplaceApplication::ByteReplaceApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The form asks for the classic Windows dialog face; here the desktop's own sans-serif
    // face stands in for it rather than whatever fontconfig finds closest by name.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"),
                              QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
}

bool ByteReplaceApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    RunShowingErrors([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
