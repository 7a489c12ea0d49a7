// The log's lines as a list model. Appending only stores a line; the views hear of new
// lines when they are published, so a burst of lines costs one insertion notice.
#pragma once

#include "LineStore.h"

#include <QAbstractListModel>

#include <string_view>

class LogLines : public QAbstractListModel {
  public:
    explicit LogLines(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Bytes in the locale's encoding, as the engine writes them.
    void Append(std::string_view line) { store.Append(line); }
    // Tell the views about every line appended since the last call; false when none was.
    bool Publish();
    void Clear();

    QString Text(int row) const;
    int LongestRow() const;
    std::size_t MemoryUsed() const { return store.MemoryUsed(); }

  private:
    LineStore store;
    int published = 0;
};
