/*
 * Fits a wanted outer frame into a screen's available area and turns it into the position and
 * inner size that Qt takes. PlaceOnScreen keeps one event filter per window and hands it the
 * frame. The filter places the window at once with the margins known so far, and again when a
 * show, move or resize event first finds real margins; then it leaves the window alone until
 * another frame is wanted.
 */
#include "ScreenPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

class PlacementFilter : public QObject {
  public:
    static constexpr const char* name = "screenPlacement";

    explicit PlacementFilter(QWidget* window) : QObject(window), window(window) {
        setObjectName(QLatin1String(name));
        window->installEventFilter(this);
    }

    void SetWanted(QRect frame) {
        wanted = frame;
        framed = false;
        place(window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins());
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched != window || framed || !window->windowHandle()) return false;
        if (type == QEvent::Show) place(window->windowHandle()->frameMargins());
        if (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize) {
            const QMargins frame = window->windowHandle()->frameMargins();
            if (!frame.isNull()) {
                // Set before placing: resize and move can send events back into this filter, which
                // would otherwise place the window again from inside.
                framed = true;
                place(frame);
            }
        }
        return false;
    }

  private:
    void place(const QMargins& frame) {
        QScreen* screen = QGuiApplication::screenAt(wanted.center());
        if (!screen) screen = window->screen();
        if (!screen) screen = QGuiApplication::primaryScreen();
        const QRect outer = screen ? FitInside(wanted, screen->availableGeometry()) : wanted;
        // resize takes the size without the frame, move the frame's corner. An outer 928 by 480
        // with margins of 8 and a title bar of 31 leaves 912 by 441.
        const QSize client(outer.width() - frame.left() - frame.right(),
                           outer.height() - frame.top() - frame.bottom());
        if (window->size() != client) window->resize(client);
        if (window->pos() != outer.topLeft()) window->move(outer.topLeft());
    }

    QWidget* window;
    QRect wanted;
    bool framed = false;
};

} // namespace

QRect FitInside(QRect wanted, QRect area) {
    if (area.isEmpty()) return wanted;
    // Shrinking first keeps each clamp's upper bound from falling below its lower one, as
    // std::clamp requires. QRect's right is left + width - 1, hence the + 1: 928 wide at 198 in an
    // area from 0 to 1023 moves to 96.
    QRect fitted(wanted.topLeft(), wanted.size().boundedTo(area.size()));
    fitted.moveLeft(std::clamp(fitted.left(), area.left(), area.right() + 1 - fitted.width()));
    fitted.moveTop(std::clamp(fitted.top(), area.top(), area.bottom() + 1 - fitted.height()));
    return fitted;
}

void PlaceOnScreen(QWidget* window, QRect wantedFrame) {
    // Without a meta-object of its own the filter is found by its name.
    auto* filter = dynamic_cast<PlacementFilter*>(window->findChild<QObject*>(
        QLatin1String(PlacementFilter::name), Qt::FindDirectChildrenOnly));
    if (!filter) filter = new PlacementFilter(window);
    filter->SetWanted(wantedFrame);
}
