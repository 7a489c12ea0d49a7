// The two message boxes of the window's commands: a plain notice and the error-style
// OK/Cancel question.
#pragma once

#include <QString>

// Modal: the application's title as caption, no icon, one OK button.
void ShowMessage(const QString& message);

enum class DialogAnswer { Ok, Cancel };

// Modal error box (error icon, caption "Error") with OK and Cancel; OK is the default and
// Esc or closing the box answers Cancel.
DialogAnswer MessageDlg(const QString& message);
