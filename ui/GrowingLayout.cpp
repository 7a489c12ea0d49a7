#include "GrowingLayout.h"

#include <QEvent>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

class GrowingFilter : public QObject {
  public:
    GrowingFilter(QWidget* window, QSize designedOuter, std::vector<GrowingControl> controls)
        : QObject(window), window(window), designedOuter(designedOuter),
          controls(std::move(controls)) {
        // Reads the member, since the parameter of the same name has been moved from. The controls
        // must already stand at their designed places here.
        for (const GrowingControl& grown : this->controls)
            designed.push_back(grown.control->geometry());
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            place();
        return false;
    }

  private:
    void place() {
        // The frame is known once the window manager has framed the window; before that the
        // frame geometry is the client's.
        const QSize outer = window->frameGeometry().size();
        const int extraWidth = std::max(0, outer.width() - designedOuter.width());
        const int extraHeight = std::max(0, outer.height() - designedOuter.height());
        const auto share = [extraWidth](double part) {
            return static_cast<int>(std::lround(part * extraWidth));
        };
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const GrowingControl& grown = controls[i];
            QRect rect = designed[i];
            rect.translate(share(grown.moveRight), 0);
            rect.setWidth(rect.width() + share(grown.growRight));
            if (grown.growDown) rect.setHeight(rect.height() + extraHeight);
            if (grown.moveDown) rect.translate(0, extraHeight);
            if (grown.control->geometry() != rect) grown.control->setGeometry(rect);
        }
    }

    QWidget* window;
    QSize designedOuter;
    std::vector<GrowingControl> controls;
    std::vector<QRect> designed;
};

} // namespace

void GrowWithWindow(QWidget* window, QSize designedOuter, std::vector<GrowingControl> controls) {
    window->installEventFilter(new GrowingFilter(window, designedOuter, std::move(controls)));
}
