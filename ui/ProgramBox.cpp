#include "ProgramBox.h"

#include "Unit1.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>

namespace {

// Right after another modal window has closed (the overwrite question, the "Please wait ..."
// window) no window may be active yet, so the active window is only the fallback.
QWidget* boxOwner() {
    if (Form1) return Form1;
    return QApplication::activeWindow();
}

// Qt sizes a box to its text and leaves the caption a little room only; the window manager
// needs room for the caption in its title font, often bold, beside the window icon and the
// title bar's buttons.
int captionWidth(const QString& title) {
    QFont font = QApplication::font();
    font.setBold(true);
    constexpr int titleBarControls = 4 * 24 + 24; // icon, three buttons, margins
    return QFontMetrics(font).horizontalAdvance(title) + titleBarControls;
}

} // namespace

ProgramBox::ProgramBox(Icon icon, const QString& title, const QString& text,
                       StandardButtons buttons, const QString& informative)
    : QMessageBox(icon, title, text, buttons, boxOwner()) {
    // Setting it lays the box out anew, so it comes before the spacer.
    if (!informative.isEmpty()) setInformativeText(informative);
    // A spacer beside the buttons widens the layout, which the box's own sizing follows.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        grid->addItem(new QSpacerItem(captionWidth(title), 0, QSizePolicy::Fixed),
                      grid->rowCount() - 1, 0, 1, grid->columnCount());
    }
}
