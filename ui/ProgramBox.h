// The message box every notice, question and error of the program is shown in: owned by the
// main window while it exists, so that it is centred on it and kept in front of it whatever
// window was active just before, and wide enough for the window manager to show its caption
// in full.
#pragma once

#include <QMessageBox>

class ProgramBox : public QMessageBox {
  public:
    // The informative text, when given, says more under the text.
    ProgramBox(Icon icon, const QString& title, const QString& text, StandardButtons buttons,
               const QString& informative = {});
};
