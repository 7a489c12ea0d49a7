// The error box: how an error that ended a handler is shown to the user.
#pragma once

#include <QString>

#include <functional>

// Modal: the message, an error icon, the application's title as caption, one OK button.
void ShowErrorBox(const QString& message);

// Runs an event handler and shows an error that leaves it in the error box. Qt's own code
// is built without exception support, so an error must never unwind through it: every
// click handler is connected through this, and the application's notify() uses it too.
// Returns false when an error was shown.
bool RunShowingErrors(const std::function<void()>& handler);
