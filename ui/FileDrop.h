// Lets a window take files dropped anywhere on it from a file manager: on its background and
// on every control, the edit boxes and memos included, as local names rather than the
// file:// addresses those would insert as text. Other drops (text, a web address) keep each
// control's own behaviour.
#pragma once

#include <QStringList>

#include <functional>

class QWidget;

// dropped gets the local names of a drop's local files, in their order, at least one.
void AcceptDroppedFiles(QWidget* window, std::function<void(const QStringList& names)> dropped);
