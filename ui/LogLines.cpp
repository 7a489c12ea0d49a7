#include "LogLines.h"

#include <QByteArray>

LogLines::LogLines(QObject* parent) : QAbstractListModel(parent) {}

int LogLines::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : published;
}

QVariant LogLines::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= published) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) return Text(index.row());
    return {};
}

bool LogLines::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= published || role != Qt::EditRole) return false;
    const QByteArray bytes = value.toString().toLocal8Bit();
    store.Replace(static_cast<std::size_t>(index.row()),
                  std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags LogLines::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

bool LogLines::Publish() {
    const int total = static_cast<int>(store.Count());
    if (total == published) return false;
    beginInsertRows(QModelIndex(), published, total - 1);
    published = total;
    endInsertRows();
    return true;
}

void LogLines::Clear() {
    beginResetModel();
    store.Clear();
    published = 0;
    endResetModel();
}

QString LogLines::Text(int row) const {
    const std::string_view line = store.Line(static_cast<std::size_t>(row));
    return QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size()));
}

int LogLines::LongestRow() const {
    const auto row = static_cast<int>(store.LongestLine());
    return row < published ? row : -1;
}
