/*
 * Filters the drag and drop events of an edit box: one that carries a local file is consumed
 * before the box sees it, and the drop itself passes the file's name to the callback.
 */
#include "FileDrop.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QObject>
#include <QUrl>

namespace {

QString firstLocalFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) return url.toLocalFile();
    return {};
}

class FileDropFilter : public QObject {
  public:
    // The edit box is the parent and so deletes the filter with itself.
    FileDropFilter(QLineEdit* edit, std::function<void(const QString&)> dropped)
        : QObject(edit), dropped(std::move(dropped)) {}

    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return false;
        // Qt's drag enter and drag move events derive from QDropEvent, so this cast fits all three
        // types.
        auto* drop = static_cast<QDropEvent*>(event);
        const QString name = firstLocalFile(drop->mimeData());
        if (name.isEmpty()) return false;
        drop->acceptProposedAction();
        if (type == QEvent::Drop) dropped(name);
        return true;
    }

  private:
    std::function<void(const QString&)> dropped;
};

} // namespace

void AcceptDroppedFiles(QLineEdit* edit, std::function<void(const QString& name)> dropped) {
    edit->setAcceptDrops(true);
    edit->installEventFilter(new FileDropFilter(edit, std::move(dropped)));
}
