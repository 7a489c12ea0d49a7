// Lets an edit box take a file dropped on it from a file manager: the file's local name
// rather than the file:// address the edit box would insert as text. Other drops (text, a web
// address) keep the edit box's own behaviour.
#pragma once

#include <functional>

class QLineEdit;
class QString;

// dropped gets the local name of the first local file of a drop; the edit box is left to it.
void AcceptDroppedFiles(QLineEdit* edit, std::function<void(const QString& name)> dropped);
