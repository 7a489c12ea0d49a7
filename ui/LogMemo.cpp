/*
 * Draws the log as rows of equal height and lets the user select, edit, copy and save them. Add
 * only stores a line; ShowNewLines publishes what was stored, and the model's notice leads through
 * rowsInserted to updateGeometries, which sets both scroll ranges. The vertical scroll bar counts
 * rows, not pixels, so its value is the top row, and painting, hit testing and selection work from
 * it and rowHeight. Copying and saving take the lines' bytes from the model without turning them
 * into QString.
 */
#include "LogMemo.h"

#include "LogLines.h"
#include "ProgramBox.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <utility>
#include <vector>

namespace {
// Remembers the line editor it made last, so typing can start at its caret.
class LineDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // An editor of another type leaves lastEditor null, and LogMemo::edit then forwards no key.
    // The QPointer also turns null by itself when the view deletes the editor.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        lastEditor = qobject_cast<QLineEdit*>(editor);
        return editor;
    }
    mutable QPointer<QLineEdit> lastEditor;
};
} // namespace

LogMemo::LogMemo(QWidget* parent) : QAbstractItemView(parent), lines(new LogLines(this)) {
    setModel(lines);
    setItemDelegate(new LineDelegate(this));
    auto* copy = new QAction(QStringLiteral("Copy"), this);
    connect(copy, &QAction::triggered, this, &LogMemo::CopySelection);
    auto* selectEverything = new QAction(QStringLiteral("Select all"), this);
    connect(selectEverything, &QAction::triggered, this, &LogMemo::selectAll);
    auto* save = new QAction(QStringLiteral("Save log..."), this);
    connect(save, &QAction::triggered, this, &LogMemo::SaveLog);
    addActions({copy, selectEverything, save});
    setContextMenuPolicy(Qt::ActionsContextMenu);
    setSelectionMode(ExtendedSelection);
    setSelectionBehavior(SelectRows);
    setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
    setTextElideMode(Qt::ElideNone);
    // Bars that came and went would change the viewport's size, from which the visible rows and
    // both scroll ranges are worked out.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Has to come before the first Publish, whose insertion notice reaches updateGeometries and
    // there divides by rowHeight.
    MeasureRows();
    // A fresh memo holds one empty line, the one the user types into first.
    lines->Append("");
    lines->Publish();
}

// A reset sends no insertion notice, so the scroll ranges are set here. The memo is left with no
// rows, not with one empty line.
void LogMemo::Clear() {
    lines->Clear();
    updateGeometries();
}

void LogMemo::Add(std::string_view line) {
    lines->Append(line);
}

void LogMemo::ShowNewLines() {
    QScrollBar* bar = verticalScrollBar();
    // Taken before Publish, which raises the maximum: with 100 rows and 20 visible the bar stands
    // at 80 of 80, and after 50 more rows at 80 of 130, which no longer looks like the end. A
    // slider being held does not follow.
    const bool following = bar->value() >= bar->maximum() && !bar->isSliderDown();
    lines->Publish();
    // Rows removed from the middle (a store that keeps only its newest lines) move no
    // insertion notice.
    if (!lines->Store().Complete()) updateGeometries();
    // While a line is edited the view stays put, so that the editor is not scrolled away from the
    // user.
    if (following && state() != EditingState) bar->setValue(bar->maximum());
    viewport()->update();
}

bool LogMemo::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (trigger != AnyKeyPressed || event == nullptr)
        return QAbstractItemView::edit(index, trigger, event);
    // The view selects the whole line in a new editor; a key typed on a line goes in at the
    // caret instead, at the end of the line, as in an edit box.
    auto* delegate = static_cast<LineDelegate*>(itemDelegate());
    // Cleared so that an editor left from an earlier edit is not taken for the one opened now.
    delegate->lastEditor = nullptr;
    // The key is held back from the base class, which would send it to the editor while all its
    // text is selected and so replace the line. Sent after end(false) instead, a "d" typed on
    // "abc" gives "abcd".
    if (!QAbstractItemView::edit(index, trigger, nullptr)) return false;
    if (QLineEdit* editor = delegate->lastEditor) {
        editor->deselect();
        editor->end(false);
        QCoreApplication::sendEvent(editor, event);
    }
    return true;
}

int LogMemo::TopRow() const {
    return verticalScrollBar()->value();
}

// Counts whole rows: 205 pixels at 20 a row give 10, with part of an eleventh showing. At least 1,
// so that a tiny viewport still has a page to step by.
int LogMemo::VisibleRows() const {
    return std::max(1, viewport()->height() / rowHeight);
}

// Rounds down above the viewport too, as a drag can go there: at 20 pixels a row, y = -1 gives
// -(20 / 20) = -1, where plain division would give 0. The row may lie outside the list; callers
// check or clamp it.
int LogMemo::RowAt(int y) const {
    const int rowsDown = y >= 0 ? y / rowHeight : -((-y + rowHeight - 1) / rowHeight);
    return TopRow() + rowsDown;
}

int LogMemo::TextMargin() const {
    return style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
}

// Measures one line, the longest in bytes, so the cost does not grow with the number of lines.
int LogMemo::ContentsWidth() const {
    const int row = lines->LongestRow();
    if (row < 0) return 0;
    return fontMetrics().horizontalAdvance(lines->Text(row)) + 4 * TextMargin();
}

// The two extra pixels are one above and one below the text; paintEvent's baseline counts on the
// one above. The minimum of 1 keeps rowHeight usable as a divisor.
void LogMemo::MeasureRows() {
    rowHeight = std::max(1, fontMetrics().height() + 2);
}

// In viewport pixels: with row 50 on top and 20 pixels a row, row 52 starts at y = 40, and rows
// above the top have a negative y. At least the viewport's width, so the highlight fills the line.
QRect LogMemo::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != lines) return {};
    const int y = (index.row() - TopRow()) * rowHeight;
    return QRect(-horizontalOffset(), y, std::max(viewport()->width(), ContentsWidth()), rowHeight);
}

// With top 50 and 10 visible rows, EnsureVisible on row 60 gives 60 - 10 + 1 = 51. A newTop
// outside the list needs no check, as the scroll bar clamps it to its range.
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
    // Left and right scroll sideways and keep the current line.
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

// The base class expects pixels here, while the scroll bar counts rows.
int LogMemo::verticalOffset() const {
    return TopRow() * rowHeight;
}

bool LogMemo::isIndexHidden(const QModelIndex&) const {
    return false;
}

// Only the rectangle's height matters, since whole rows are selected. Clamping lets a drag beyond
// either end of the list reach its first or last row.
void LogMemo::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    const int rows = lines->rowCount();
    if (rows == 0) return;
    const QRect area = rect.normalized();
    const int first = std::clamp(RowAt(area.top()), 0, rows - 1);
    const int last = std::clamp(RowAt(area.bottom()), 0, rows - 1);
    selectionModel()->select(QItemSelection(lines->index(first), lines->index(last)), command);
}

// Each range is cut to the rows in view, so a selection of the whole log costs one rectangle, not
// one per row.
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
    // 100 rows with 20 visible give 0 to 80: at 80 the last row sits at the bottom.
    vertical->setRange(0, std::max(0, lines->rowCount() - visible));
    vertical->setPageStep(visible);
    vertical->setSingleStep(1);
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, ContentsWidth() - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 2));
    // Comes last because it places open editors by visualRect, which reads the scroll bars set
    // above.
    QAbstractItemView::updateGeometries();
}

void LogMemo::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    updateGeometries();
    // Rows added below the view change nothing on screen. The row at TopRow() + VisibleRows()
    // counts as in view, as it may show in part.
    if (end >= TopRow() && start <= TopRow() + VisibleRows()) viewport()->update();
}

void LogMemo::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (hint == QAbstractItemDelegate::EditNextItem ||
        hint == QAbstractItemDelegate::EditPreviousItem) {
        // Tab in a line leaves the log, as it leaves a memo that takes no tabs; the view
        // would otherwise open the next line (or the same last line, all of it selected).
        QAbstractItemView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        if (hint == QAbstractItemDelegate::EditNextItem)
            focusNextChild();
        else
            focusPreviousChild();
        return;
    }
    const QModelIndex edited = currentIndex();
    QAbstractItemView::closeEditor(editor, hint);
    // Return on the last line opens a new line below it, as in a text memo; the log only
    // ever grows at its end, so this is the one place a new line can go.
    if (hint == QAbstractItemDelegate::SubmitModelCache && edited.isValid() &&
        edited.row() == lines->rowCount() - 1) {
        lines->Append("");
        // The new line has no row until it is published. Lines stored earlier but not yet shown
        // appear with it, so its row is asked for afterwards.
        lines->Publish();
        const QModelIndex added = lines->index(lines->rowCount() - 1);
        setCurrentIndex(added);
        scrollTo(added);
        edit(added);
    }
}

// Rows are drawn here rather than by the item delegate: the style's item drawing lays each
// row's text out anew and costs over a millisecond a frame, which a dense run pays sixty
// times a second. A row is one line of plain text; selected rows take the highlight.
void LogMemo::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QPalette& colours = palette();
    const QPalette::ColorGroup group =
        isEnabled() ? (hasFocus() ? QPalette::Active : QPalette::Inactive) : QPalette::Disabled;
    const QColor text = colours.color(group, QPalette::Text);
    const QColor highlightedText = colours.color(group, QPalette::HighlightedText);
    const QBrush highlight = colours.brush(group, QPalette::Highlight);
    const int margin = TextMargin();
    const int baseline = 1 + fontMetrics().ascent();
    const int rows = lines->rowCount();
    const int top = TopRow();
    // One row past the whole ones, for the row cut off at the bottom. The cost of a frame thus
    // depends on the viewport's height, not on the log's length.
    const int last = std::min(rows - 1, top + VisibleRows());
    const QModelIndex current = currentIndex();
    QItemSelectionModel* selection = selectionModel();
    for (int row = top; row <= last; ++row) {
        const QModelIndex index = lines->index(row);
        const QRect rect = visualRect(index);
        const bool selected = selection->isSelected(index);
        if (selected) painter.fillRect(rect, highlight);
        painter.setPen(selected ? highlightedText : text);
        painter.drawText(QPoint(rect.left() + margin, rect.top() + baseline), lines->Text(row));
        if (index == current && hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = rect;
            focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            focus.backgroundColor =
                selected ? highlight.color() : colours.color(group, QPalette::Base);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }
}

void LogMemo::keyPressEvent(QKeyEvent* event) {
    // Caught before the base class, whose own copy takes the current item alone instead of the
    // selection.
    if (event->matches(QKeySequence::Copy)) {
        CopySelection();
        event->accept();
        return;
    }
    QAbstractItemView::keyPressEvent(event);
}

// The distances come in the bars' units, rows when vertical, so the viewport is repainted rather
// than shifted by pixels.
void LogMemo::scrollContentsBy(int, int) {
    viewport()->update();
    updateEditorGeometries();
}

void LogMemo::changeEvent(QEvent* event) {
    QAbstractItemView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Measured first, as the scroll ranges depend on rowHeight.
        MeasureRows();
        updateGeometries();
    }
}

void LogMemo::CopySelection() {
    std::vector<std::pair<int, int>> ranges;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        ranges.emplace_back(range.top(), range.bottom());
    if (ranges.empty() && currentIndex().isValid())
        ranges.emplace_back(currentIndex().row(), currentIndex().row());
    if (ranges.empty()) return;
    // A selection lists its ranges in no fixed order; sorting puts the rows in log order and lets
    // one pass merge them.
    std::sort(ranges.begin(), ranges.end());
    // Overlapping ranges copy a row once.
    std::vector<std::pair<int, int>> spans;
    // Adjoining ranges merge as well: 2-5, 4-8, 9-9 and 12-12 become 2-9 and 12-12.
    for (const auto& [first, last] : ranges) {
        if (!spans.empty() && first <= spans.back().second + 1)
            spans.back().second = std::max(spans.back().second, last);
        else
            spans.emplace_back(first, last);
    }

    // The copy's size: the rows' text and a line break between each two rows.
    uint64_t bytes = 0;
    for (const auto& [first, last] : spans)
        bytes += lines->TextBytes(first, last) + static_cast<uint64_t>(last - first + 1);
    // One break was counted per row, but the last row gets none. There is at least one span here,
    // so this cannot wrap below zero.
    --bytes;
    if (bytes > copyLimit) {
        // The size is rounded up, so that 5 MiB and one byte reads as 6 MiB.
        const QString text =
            QStringLiteral("The selection is too large to copy (%1 MiB; at most %2 MiB can be "
                           "copied). Save the log to a file instead?")
                .arg((bytes + (1 << 20) - 1) >> 20)
                .arg(copyLimit >> 20);
        ProgramBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), text,
                       QMessageBox::Save | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Save);
        // Saves the whole log, not just the selection.
        if (box.exec() == QMessageBox::Save) SaveLog();
        return;
    }
    // The text goes to the clipboard as its bytes, once: no list of lines, no second copy.
    QByteArray text;
    text.reserve(static_cast<qsizetype>(bytes));
    bool firstLine = true;
    for (const auto& [first, last] : spans)
        lines->ForEach(first, last, [&](std::string_view line) {
            // The break goes before each line but the first, across spans too. A flag tells the
            // first line, as an empty text could also mean that the first line was empty.
            if (!firstLine) text.append('\n');
            firstLine = false;
            text.append(line.data(), static_cast<qsizetype>(line.size()));
        });
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/plain"), text);
    // The clipboard takes ownership of data.
    QGuiApplication::clipboard()->setMimeData(data);
}

bool LogMemo::SaveLogTo(const QString& fileName, QString& error) const {
    // Written beside the target and put in its place at the end: a failed save leaves an
    // existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    bool written = true;
    // Writes the published rows, marker included, each ended by a line break, the last one too. An
    // empty log visits nothing and gives an empty file.
    lines->ForEach(0, lines->rowCount() - 1, [&](std::string_view line) {
        // ForEach cannot be stopped midway, so after a failed write the remaining lines are passed
        // over.
        if (!written) return;
        written = file.write(line.data(), static_cast<qint64>(line.size())) ==
                      static_cast<qint64>(line.size()) &&
                  file.putChar('\n');
    });
    if (!written || !file.commit()) {
        error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

void LogMemo::SaveLog() {
    const QString fileName = QFileDialog::getSaveFileName(window(), QStringLiteral("Save log"));
    // An empty name means the user cancelled the dialog.
    if (fileName.isEmpty()) return;
    QString error;
    if (!SaveLogTo(fileName, error)) {
        ProgramBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                       QStringLiteral("The log could not be saved to %1: %2")
                           .arg(QDir::toNativeSeparators(fileName), error),
                       QMessageBox::Ok);
        box.exec();
    }
}
