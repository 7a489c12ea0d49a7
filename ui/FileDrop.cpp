#include "FileDrop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QWidget>

namespace {

QStringList localFiles(const QMimeData* data) {
    QStringList names;
    if (!data || !data->hasUrls()) return names;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) names.append(url.toLocalFile());
    return names;
}

class FileDropFilter : public QObject {
  public:
    FileDropFilter(QWidget* window, std::function<void(const QStringList&)> dropped)
        : QObject(window), dropped(std::move(dropped)) {}

    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return false;
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList names = localFiles(drop->mimeData());
        if (names.isEmpty()) return false;
        drop->acceptProposedAction();
        if (type == QEvent::Drop) dropped(names);
        return true;
    }

  private:
    std::function<void(const QStringList&)> dropped;
};

} // namespace

void AcceptDroppedFiles(QWidget* window, std::function<void(const QStringList& names)> dropped) {
    // A drop goes to the control under the pointer when it takes drops (edit boxes, the
    // memos' viewports), else to the nearest one around it that does: the window itself.
    auto* filter = new FileDropFilter(window, std::move(dropped));
    window->setAcceptDrops(true);
    window->installEventFilter(filter);
    for (QWidget* control : window->findChildren<QWidget*>())
        if (control->acceptDrops()) control->installEventFilter(filter);
}
