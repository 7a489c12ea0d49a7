// The log memo: a list of text lines that grows at the bottom and follows its newest line
// while the view is at the bottom, with lines that can be selected, copied (Ctrl+C: the
// selected rows, or the current row when none is selected), saved to a file and edited one
// at a time. Rows all have the height of one text line, so the view
// never lays rows out one by one: showing, scrolling and appending cost the same with ten
// lines or ten million. The lines live in a store that keeps its memory flat (LineStore.h).
#pragma once

#include <QAbstractItemView>

#include <cstdint>
#include <string_view>

class LogLines;

class LogMemo : public QAbstractItemView {
  public:
    explicit LogMemo(QWidget* parent = nullptr);

    // Remove every line.
    void Clear();
    // Append a line (bytes in the locale's encoding); it shows at the next ShowNewLines.
    void Add(std::string_view line);
    // Show the lines appended so far, painted at Qt's next event processing. A view at the bottom
    // scrolls on to the newest line (unless the user is typing in a line); one the user scrolled up
    // stays.
    void ShowNewLines();

    LogLines* Lines() const { return lines; }

    // A copy larger than this is refused with the offer to save the log instead: the
    // clipboard holds its text in memory.
    static constexpr uint64_t defaultCopyLimit = uint64_t{128} << 20;
    void SetCopyLimit(uint64_t bytes) { copyLimit = bytes; }
    // Writes every line, each ended by a line break; false with the reason on failure.
    bool SaveLogTo(const QString& fileName, QString& error) const;
    // "Save log...": asks for a file name, then saves.
    void SaveLog();

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

    using QAbstractItemView::edit;

  protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

  protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;

    void updateGeometries() override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;

  private:
    int RowHeight() const { return rowHeight; }
    int TopRow() const;
    int VisibleRows() const; // rows that fit whole in the viewport, at least 1
    int ContentsWidth() const;
    int TextMargin() const; // before a row's text
    int RowAt(int y) const;
    void CopySelection();
    void MeasureRows();

    LogLines* lines;
    int rowHeight = 1;
    uint64_t copyLimit = defaultCopyLimit;
};
