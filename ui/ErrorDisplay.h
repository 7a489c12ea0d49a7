// The error box: how an error that ended a handler is shown to the user.
#pragma once

#include <QString>

// Modal: the message, an error icon, the application's title as caption, one OK button.
void ShowErrorBox(const QString& message);
