// Captions of buttons drawn in a face taller than the button's inside.
//
// The design sets "...", Replace and Abort in a large bold face on buttons of the ordinary
// height. Styles with wide frame margins (the native Windows styles) clip such a caption to
// the inside of the frame and cut its lower letters; the designed window showed them whole.
// These buttons keep their style and frame; only the caption may run over the margins.
#pragma once

#include <initializer_list>

class QPushButton;
class QWidget;

// The style is owned by `owner`, which must outlive the buttons' use of it.
void LetCaptionsUseMargins(QWidget* owner, std::initializer_list<QPushButton*> buttons);
