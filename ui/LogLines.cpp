/*
 * Presents the store's lines as list rows, as they stood at the last publication. The three
 * published fields hold that state: they fix the row count and, through IdOfRow, the line id or
 * marker a row stands for. Publish compares them with the store, which may have grown or dropped
 * lines since, and moves them forward between the begin and end notices Qt requires.
 */
#include "LogLines.h"

#include <QByteArray>
#include <QDir>

#include <algorithm>

LogLines::LogLines(QObject* parent)
    : QAbstractListModel(parent), store(QFile::encodeName(QDir::tempPath()).toStdString()) {}

void LogLines::Configure(LineStore::Limits limits, LineStore::OpenScratch openScratch) {
    beginResetModel();
    store.Configure(limits, std::move(openScratch));
    publishedEnd = 0;
    publishedIncomplete = false;
    publishedTailFirst = 0;
    endResetModel();
}

// Once incomplete, the rows are the lines before the marker, the marker, and the published newest
// lines. With the marker at row 100, publishedTailFirst 5000 and publishedEnd 5040 that is 100 + 1
// + 40 = 141.
int LogLines::Rows() const {
    if (!publishedIncomplete) return static_cast<int>(publishedEnd);
    return static_cast<int>(store.MarkerRow() + 1 + (publishedEnd - publishedTailFirst));
}

// With the same numbers row 99 is id 99, row 100 the marker and row 101 id 5000 + (101 - 100 - 1)
// = 5000. Callers pass a row within Rows().
uint64_t LogLines::IdOfRow(int row) const {
    const auto r = static_cast<uint64_t>(row);
    if (!publishedIncomplete || r < store.MarkerRow()) return r;
    if (r == store.MarkerRow()) return markerRow;
    return publishedTailFirst + (r - store.MarkerRow() - 1);
}

int LogLines::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Rows();
}

QVariant LogLines::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Rows()) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) return Text(index.row());
    return {};
}

bool LogLines::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= Rows() || role != Qt::EditRole) return false;
    const uint64_t id = IdOfRow(index.row());
    // The marker is no stored line, and a line dropped since the last publication still has a row
    // but takes no edit.
    if (id == markerRow || !store.Kept(id)) return false;
    const QByteArray bytes = value.toString().toLocal8Bit();
    store.ReplaceById(id,
                      std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags LogLines::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    const Qt::ItemFlags shown = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    return IdOfRow(index.row()) == markerRow ? shown : shown | Qt::ItemIsEditable;
}

bool LogLines::Publish() {
    const uint64_t appended = store.Appended();
    if (store.Complete()) {
        if (appended == publishedEnd) return false;
        // While complete, a row and its id are the same number. Qt's last row is inclusive: 10
        // published and 14 appended announce rows 10 to 13.
        beginInsertRows(QModelIndex(), Rows(), static_cast<int>(appended) - 1);
        publishedEnd = appended;
        endInsertRows();
        return true;
    }
    const int marker = static_cast<int>(store.MarkerRow());
    if (!publishedIncomplete) {
        // The rows so far all lie before the marker; the marker and the newest lines follow.
        beginInsertRows(QModelIndex(), Rows(), static_cast<int>(store.Count()) - 1);
        // Rows() changes its formula with this flag, so all three fields are set before
        // endInsertRows.
        publishedIncomplete = true;
        publishedTailFirst = store.FirstTailId();
        publishedEnd = appended;
        endInsertRows();
        return true;
    }
    const uint64_t tailFirst = store.FirstTailId();
    bool changed = false;
    if (tailFirst > publishedTailFirst) {
        // Lines dropped since the last publication: their rows go, and those never shown
        // are never added.
        const uint64_t gone = std::min(tailFirst, publishedEnd) - publishedTailFirst;
        // With ids 5000 to 5039 shown, a tail now starting at 5010 gives gone = 10, rows 101 to
        // 110; one starting at 6000 takes all 40. With none shown gone is 0, and Qt accepts no
        // empty range.
        if (gone > 0) {
            beginRemoveRows(QModelIndex(), marker + 1, marker + static_cast<int>(gone));
            publishedTailFirst += gone;
            endRemoveRows();
        }
        // When the tail starts past the lines shown, both bounds move to tailFirst; no tail row is
        // left by then, so Rows() stays the same and needs no notice.
        publishedTailFirst = tailFirst;
        publishedEnd = std::max(publishedEnd, tailFirst);
        changed = true;
    }
    if (appended > publishedEnd) {
        const int first = Rows();
        beginInsertRows(QModelIndex(), first,
                        first + static_cast<int>(appended - publishedEnd) - 1);
        publishedEnd = appended;
        endInsertRows();
        changed = true;
    }
    // The marker counts the lines missing.
    if (changed) emit dataChanged(index(marker), index(marker), {Qt::DisplayRole});
    return changed;
}

void LogLines::Clear() {
    beginResetModel();
    store.Clear();
    publishedEnd = 0;
    publishedIncomplete = false;
    publishedTailFirst = 0;
    endResetModel();
}

QString LogLines::Text(int row) const {
    if (row < 0 || row >= Rows()) return {};
    const uint64_t id = IdOfRow(row);
    const std::string line = id == markerRow ? store.Marker() : store.LineById(id);
    return QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size()));
}

int LogLines::LongestRow() const {
    if (Rows() == 0) return -1;
    auto row = static_cast<int>(store.LongestLine());
    // The store also counts lines not yet published, so its longest may have no row here; the
    // answer is then -1, as for an empty list.
    if (row >= Rows()) return -1;
    // The marker is a row too, and over short lines the widest one.
    if (publishedIncomplete && IdOfRow(row) != markerRow &&
        store.Marker().size() > store.LineById(IdOfRow(row)).size())
        row = static_cast<int>(store.MarkerRow());
    return row;
}

// Rows are inclusive while the store's end is exclusive, hence each + 1. With the marker at 100
// and the tail from 5000, rows 98 to 103 are visited as ids 98 and 99, the marker, then ids 5000
// to 5002.
void LogLines::ForEach(int first, int last,
                       const std::function<void(std::string_view)>& visit) const {
    first = std::max(first, 0);
    last = std::min(last, Rows() - 1);
    if (first > last) return;
    if (!publishedIncomplete) {
        store.ForEach(static_cast<uint64_t>(first), static_cast<uint64_t>(last) + 1, visit);
        return;
    }
    const int marker = static_cast<int>(store.MarkerRow());
    if (first < marker)
        store.ForEach(static_cast<uint64_t>(first),
                      static_cast<uint64_t>(std::min(last, marker - 1)) + 1, visit);
    if (first <= marker && marker <= last) visit(store.Marker());
    if (last > marker)
        store.ForEach(IdOfRow(std::max(first, marker + 1)), IdOfRow(last) + 1, visit);
}

// Splits the rows as ForEach does, since LogMemo::CopySelection sizes its buffer by this sum
// before filling it through ForEach.
uint64_t LogLines::TextBytes(int first, int last) const {
    first = std::max(first, 0);
    last = std::min(last, Rows() - 1);
    if (first > last) return 0;
    if (!publishedIncomplete)
        return store.TextBytes(static_cast<uint64_t>(first), static_cast<uint64_t>(last) + 1);
    const int marker = static_cast<int>(store.MarkerRow());
    uint64_t bytes = 0;
    if (first < marker)
        bytes += store.TextBytes(static_cast<uint64_t>(first),
                                 static_cast<uint64_t>(std::min(last, marker - 1)) + 1);
    if (first <= marker && marker <= last) bytes += store.Marker().size();
    if (last > marker)
        bytes += store.TextBytes(IdOfRow(std::max(first, marker + 1)), IdOfRow(last) + 1);
    return bytes;
}
