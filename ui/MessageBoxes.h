// The message boxes of the window's commands: a plain notice, the error-style OK/Cancel
// question and a Yes/No question.
#pragma once

#include <QString>

// Modal: the application's title as caption, no icon, one OK button; the informative text,
// when given, says more under the message.
void ShowMessage(const QString& message, const QString& informative = {});

enum class DialogAnswer { Ok, Cancel };

// Modal error box (error icon, caption "Error") with OK and Cancel; OK is the default and
// Esc or closing the box answers Cancel.
DialogAnswer MessageDlg(const QString& message);

// Modal question box (question icon, the application's title as caption) with Yes and No;
// No is the default, and Esc or closing the box answers No. True for Yes.
bool AskYesNo(const QString& message);
