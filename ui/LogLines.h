// The log's lines as a list model. Appending only stores a line; the views hear of new
// lines when they are published, so a burst of lines costs one insertion notice.
//
// Rows are the store's rows as they stood at the last publication: once the store keeps
// only its newest lines after a marker, lines it drops between two publications read as
// empty until the next one removes their rows.
#pragma once

#include "LineStore.h"

#include <QAbstractListModel>

#include <cstdint>
#include <functional>
#include <string_view>

class LogLines : public QAbstractListModel {
  public:
    explicit LogLines(QObject* parent = nullptr);
    // For tests and benchmarks: empty the log and give its store other limits or another
    // temporary file.
    void Configure(LineStore::Limits limits, LineStore::OpenScratch openScratch);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // A line of text, bytes in the locale's encoding.
    void Append(std::string_view line) { store.Append(line); }
    // A run's event, its text made when it is shown.
    void Append(const LogEvent& event) { store.Append(event); }
    void AppendReplacements(const LogReplacement* replacements, std::size_t count) {
        store.AppendReplacements(replacements, count);
    }
    // The size of the input of the run that fills the log (see LineStore::ExpectInput).
    void ExpectInput(int64_t inputBytes) { store.ExpectInput(inputBytes); }
    // Tell the views about every line appended since the last call; false when none was.
    bool Publish();
    void Clear();

    QString Text(int row) const;
    int LongestRow() const;
    // Bytes of text of rows first to last, line breaks not counted.
    uint64_t TextBytes(int first, int last) const;
    // Visits the bytes of rows first to last in order.
    void ForEach(int first, int last, const std::function<void(std::string_view)>& visit) const;

    const LineStore& Store() const { return store; }
    std::size_t MemoryUsed() const { return store.MemoryUsed(); }

  private:
    // What a published row stands for: a line id, or the marker.
    static constexpr uint64_t markerRow = UINT64_MAX;
    uint64_t IdOfRow(int row) const;
    int Rows() const;

    LineStore store;
    // Lines published: ids below publishedEnd; once incomplete, the marker after
    // store.MarkerRow() lines and then the ids from publishedTailFirst.
    uint64_t publishedEnd = 0;
    bool publishedIncomplete = false;
    uint64_t publishedTailFirst = 0;
};
