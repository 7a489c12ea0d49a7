#include "LogMemo.h"

#include "LogLines.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <utility>
#include <vector>

LogMemo::LogMemo(QWidget* parent) : QAbstractItemView(parent), lines(new LogLines(this)) {
    setModel(lines);
    setSelectionMode(ExtendedSelection);
    setSelectionBehavior(SelectRows);
    setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MeasureRows();
    // A fresh memo holds one empty line, the one the user types into first.
    lines->Append("");
    lines->Publish();
}

void LogMemo::Clear() {
    lines->Clear();
    updateGeometries();
}

void LogMemo::Add(std::string_view line) {
    lines->Append(line);
}

void LogMemo::ShowNewLines() {
    lines->Publish();
    if (state() != EditingState) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->repaint();
}

QString LogMemo::Text() const {
    QStringList all;
    const int rows = lines->rowCount();
    all.reserve(rows);
    for (int row = 0; row < rows; ++row)
        all.append(lines->Text(row));
    return all.join(QLatin1Char('\n'));
}

int LogMemo::TopRow() const {
    return verticalScrollBar()->value();
}

int LogMemo::VisibleRows() const {
    return std::max(1, viewport()->height() / rowHeight);
}

int LogMemo::RowAt(int y) const {
    const int rowsDown = y >= 0 ? y / rowHeight : -((-y + rowHeight - 1) / rowHeight);
    return TopRow() + rowsDown;
}

int LogMemo::ContentsWidth() const {
    const int row = lines->LongestRow();
    if (row < 0) return 0;
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return fontMetrics().horizontalAdvance(lines->Text(row)) + 4 * margin;
}

void LogMemo::MeasureRows() {
    rowHeight = std::max(1, fontMetrics().height() + 2);
}

QRect LogMemo::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != lines) return {};
    const int y = (index.row() - TopRow()) * rowHeight;
    return QRect(-horizontalOffset(), y, std::max(viewport()->width(), ContentsWidth()), rowHeight);
}

void LogMemo::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid()) return;
    const int row = index.row();
    const int top = TopRow();
    const int visible = VisibleRows();
    int newTop = top;
    switch (hint) {
    case PositionAtTop:
        newTop = row;
        break;
    case PositionAtBottom:
        newTop = row - visible + 1;
        break;
    case PositionAtCenter:
        newTop = row - visible / 2;
        break;
    case EnsureVisible:
        if (row < top)
            newTop = row;
        else if (row >= top + visible)
            newTop = row - visible + 1;
        break;
    }
    verticalScrollBar()->setValue(newTop);
}

QModelIndex LogMemo::indexAt(const QPoint& point) const {
    if (point.y() < 0) return {};
    const int row = RowAt(point.y());
    return row < lines->rowCount() ? lines->index(row) : QModelIndex();
}

QModelIndex LogMemo::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
    const int rows = lines->rowCount();
    if (rows == 0) return {};
    const QModelIndex current = currentIndex();
    int row = current.isValid() ? current.row() : 0;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        --row;
        break;
    case MoveDown:
    case MoveNext:
        ++row;
        break;
    case MovePageUp:
        row -= VisibleRows();
        break;
    case MovePageDown:
        row += VisibleRows();
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        break;
    case MoveLeft:
    case MoveRight: {
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() + (cursorAction == MoveLeft ? -1 : 1) * bar->singleStep());
        return current;
    }
    }
    return lines->index(std::clamp(row, 0, rows - 1));
}

int LogMemo::horizontalOffset() const {
    return horizontalScrollBar()->value();
}

int LogMemo::verticalOffset() const {
    return TopRow() * rowHeight;
}

bool LogMemo::isIndexHidden(const QModelIndex&) const {
    return false;
}

void LogMemo::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    const int rows = lines->rowCount();
    if (rows == 0) return;
    const QRect area = rect.normalized();
    const int first = std::clamp(RowAt(area.top()), 0, rows - 1);
    const int last = std::clamp(RowAt(area.bottom()), 0, rows - 1);
    selectionModel()->select(QItemSelection(lines->index(first), lines->index(last)), command);
}

QRegion LogMemo::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    const int top = TopRow();
    const int bottom = top + VisibleRows();
    for (const QItemSelectionRange& range : selection) {
        const int first = std::max(range.top(), top);
        const int last = std::min(range.bottom(), bottom);
        if (first <= last)
            region += QRect(0, (first - top) * rowHeight, viewport()->width(),
                            (last - first + 1) * rowHeight);
    }
    return region;
}

void LogMemo::updateGeometries() {
    const int visible = VisibleRows();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, std::max(0, lines->rowCount() - visible));
    vertical->setPageStep(visible);
    vertical->setSingleStep(1);
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, ContentsWidth() - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 2));
    QAbstractItemView::updateGeometries();
}

void LogMemo::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    updateGeometries();
    if (end >= TopRow() && start <= TopRow() + VisibleRows()) viewport()->update();
}

void LogMemo::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    const QModelIndex edited = currentIndex();
    QAbstractItemView::closeEditor(editor, hint);
    // Return on the last line opens a new line below it, as in a text memo; the log only
    // ever grows at its end, so this is the one place a new line can go.
    if (hint == QAbstractItemDelegate::SubmitModelCache && edited.isValid() &&
        edited.row() == lines->rowCount() - 1) {
        lines->Append("");
        lines->Publish();
        const QModelIndex added = lines->index(lines->rowCount() - 1);
        setCurrentIndex(added);
        scrollTo(added);
        edit(added);
    }
}

void LogMemo::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    const int rows = lines->rowCount();
    const int top = TopRow();
    const int last = std::min(rows - 1, top + VisibleRows());
    const QModelIndex current = currentIndex();
    for (int row = top; row <= last; ++row) {
        const QModelIndex index = lines->index(row);
        QStyleOptionViewItem option = base;
        option.rect = visualRect(index);
        if (selectionModel()->isSelected(index)) option.state |= QStyle::State_Selected;
        if (index == current && hasFocus()) option.state |= QStyle::State_HasFocus;
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

void LogMemo::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        CopySelection();
        event->accept();
        return;
    }
    QAbstractItemView::keyPressEvent(event);
}

void LogMemo::scrollContentsBy(int, int) {
    viewport()->update();
    updateEditorGeometries();
}

void LogMemo::changeEvent(QEvent* event) {
    QAbstractItemView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        MeasureRows();
        updateGeometries();
    }
}

void LogMemo::CopySelection() const {
    std::vector<std::pair<int, int>> spans;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        spans.emplace_back(range.top(), range.bottom());
    if (spans.empty() && currentIndex().isValid())
        spans.emplace_back(currentIndex().row(), currentIndex().row());
    if (spans.empty()) return;
    std::sort(spans.begin(), spans.end());
    QStringList text;
    int next = 0; // first row not yet copied, so overlapping ranges copy a row once
    for (const auto& [first, last] : spans) {
        for (int row = std::max(first, next); row <= last; ++row)
            text.append(lines->Text(row));
        next = std::max(next, last + 1);
    }
    QGuiApplication::clipboard()->setText(text.join(QLatin1Char('\n')));
}
