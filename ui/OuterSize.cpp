/*
 * Sizes the window without its frame first, then lets an event filter shrink the client area once
 * the frame margins are known. The filter is a child of the window and deletes itself after the
 * correction or a time limit.
 */
#include "OuterSize.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

class OuterSizeFilter : public QObject {
  public:
    OuterSizeFilter(QWidget* window, QSize outer) : QObject(window), window(window), outer(outer) {
        // A window manager that never frames the window leaves the client size as it is.
        QTimer::singleShot(3000, this, [this] { deleteLater(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == window && window->windowHandle() &&
            (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize)) {
            const QMargins frame = window->windowHandle()->frameMargins();
            if (!frame.isNull()) {
                // Must precede the resize, whose own Resize event would otherwise enter this
                // filter again.
                window->removeEventFilter(this);
                // For an outer 400 × 120 with margins 1, 1, 30 and 1, the client area becomes 398
                // × 89.
                window->resize(outer.width() - frame.left() - frame.right(),
                               outer.height() - frame.top() - frame.bottom());
                deleteLater();
            }
        }
        return false;
    }

  private:
    QWidget* window;
    QSize outer;
};

} // namespace

void KeepOuterSize(QWidget* window, QSize outer) {
    window->resize(outer);
    window->installEventFilter(new OuterSizeFilter(window, outer));
}
