// The log memo: a list of text lines that grows at the bottom and follows its newest line,
// with lines that can be selected, copied (Ctrl+C) and edited one at a time. Rows all have
// the height of one text line, so the view never lays rows out one by one: showing, scrolling
// and appending cost the same with ten lines or ten million.
#pragma once

#include <QAbstractItemView>

#include <string_view>

class LogLines;

class LogMemo : public QAbstractItemView {
  public:
    explicit LogMemo(QWidget* parent = nullptr);

    // Remove every line.
    void Clear();
    // Append a line (bytes in the locale's encoding); it shows at the next ShowNewLines.
    void Add(std::string_view line);
    // Show the lines appended so far, scroll to the newest one (unless the user is typing in
    // a line) and repaint now.
    void ShowNewLines();

    LogLines* Lines() const { return lines; }
    QString Text() const; // every line, joined by line breaks

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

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
    int RowAt(int y) const;
    void CopySelection() const;
    void MeasureRows();

    LogLines* lines;
    int rowHeight = 1;
    int editedRow = -1;
};
