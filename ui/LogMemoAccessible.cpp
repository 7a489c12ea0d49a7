/*
 * Answers a screen reader's questions about the log memo as a list of lines. The factory gives Qt
 * a list interface for the memo; child() makes a line interface at the first request for its row,
 * registers it with Qt and keeps its id by row, and childAt() and focusChild() go through it too.
 * A line holds just the view and a row number. A model reset or a removal of rows deletes every
 * kept line, so readers get new ones for the rows as they then stand.
 */
#include "LogMemoAccessible.h"

#include "LogLines.h"
#include "LogMemo.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QItemSelectionModel>
#include <QPointer>
#include <QWindow>

namespace {

class LogListAccessible;

// One line of the log; it asks the view afresh for every answer, so a line removed since
// reads as empty rather than as another line.
class LogLineAccessible : public QAccessibleInterface {
  public:
    LogLineAccessible(LogMemo* view, int row) : view(view), row(row) {}

    // The guarded pointer turns null once the view is destroyed, so it is tested before the row
    // count. No lower bound is needed: child() refuses negative rows.
    bool isValid() const override { return view && row < view->Lines()->rowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view ? view->window()->windowHandle() : nullptr; }
    QVector<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation) const override {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return view ? QAccessible::queryAccessibleInterface(view) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        if (!isValid() || (t != QAccessible::Name && t != QAccessible::Value)) return {};
        return view->Lines()->Text(row);
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        // visualRect counts from the viewport's corner while accessibility wants screen
        // coordinates, so the corner is mapped and the size kept.
        const QRect shown = view->visualRect(view->Lines()->index(row));
        return QRect(view->viewport()->mapToGlobal(shown.topLeft()), shown.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.selectable = true;
        state.focusable = true;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const QModelIndex index = view->Lines()->index(row);
        state.selected = view->selectionModel() && view->selectionModel()->isSelected(index);
        state.focused = view->hasFocus() && view->currentIndex() == index;
        // A row scrolled out of sight has its rectangle outside the viewport: at y = 320 in a
        // viewport 300 high nothing intersects, and the line reads as invisible and offscreen.
        state.invisible = !view->viewport()->rect().intersects(view->visualRect(index));
        state.offscreen = state.invisible;
        return state;
    }

    int Row() const { return row; }

  private:
    QPointer<LogMemo> view;
    int row;
};

class LogListAccessible : public QAccessibleWidget {
  public:
    explicit LogListAccessible(LogMemo* view) : QAccessibleWidget(view, QAccessible::List) {
        // Lines made before a clear or a removal stand for rows that are gone.
        const auto forget = [this] { ForgetLines(); };
        // The view is the context object because this interface is no QObject: Qt would not drop
        // the connections when it dies, so both are kept for the destructor to cut.
        resetSeen = QObject::connect(view->Lines(), &QAbstractItemModel::modelReset, view, forget);
        removalSeen =
            QObject::connect(view->Lines(), &QAbstractItemModel::rowsRemoved, view, forget);
    }
    ~LogListAccessible() override {
        QObject::disconnect(resetSeen);
        QObject::disconnect(removalSeen);
        ForgetLines();
    }

    int childCount() const override { return memo()->Lines()->rowCount(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        const auto known = lines.constFind(index);
        // A row asked for again gets the interface it already has, so its identity holds until
        // ForgetLines().
        if (known != lines.constEnd()) return QAccessible::accessibleInterface(*known);
        auto* line = new LogLineAccessible(memo(), index);
        // Registering hands the line to Qt, which deletes it when its id is given to
        // deleteAccessibleInterface.
        lines.insert(index, QAccessible::registerAccessibleInterface(line));
        return line;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // These tests guard the cast below: only a list item whose parent is this very list is
        // taken for one of its lines.
        if (!child || child->role() != QAccessible::ListItem || child->parent() != this) return -1;
        return static_cast<const LogLineAccessible*>(child)->Row();
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at = memo()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = memo()->indexAt(at);
        return index.isValid() ? child(index.row()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        const QModelIndex current = memo()->currentIndex();
        return memo()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
    }

  private:
    LogMemo* memo() const { return static_cast<LogMemo*>(widget()); }
    void ForgetLines() {
        // Every line goes, not just those of removed rows: with three rows gone from the top, a
        // line kept for row 5 would read what was row 8.
        for (const QAccessible::Id id : std::as_const(lines))
            QAccessible::deleteAccessibleInterface(id);
        lines.clear();
    }

    mutable QHash<int, QAccessible::Id> lines;
    QMetaObject::Connection resetSeen;
    QMetaObject::Connection removalSeen;
};

// Null for any other object lets Qt go on to its other factories.
QAccessibleInterface* logMemoFactory(const QString&, QObject* object) {
    // LogMemo has no meta-object of its own: Qt asks under its base class's name.
    if (auto* memo = dynamic_cast<LogMemo*>(object)) return new LogListAccessible(memo);
    return nullptr;
}

} // namespace

void InstallLogMemoAccessibility() {
    // A local static is initialised once, so later calls install nothing.
    static const bool installed = [] {
        QAccessible::installFactory(logMemoFactory);
        return true;
    }();
    (void)installed;
}
