#include "platform/gui/MessageListLines.h"

#include <algorithm>

namespace platform {

QString MessageListLines::EarlierLinesRemovedText() { return QStringLiteral("... earlier lines removed"); }

MessageListLines::MessageListLines(QObject* parent) : QAbstractListModel(parent) {}

int MessageListLines::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QVariant MessageListLines::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return Line(index.row());
}

QString MessageListLines::Line(int row) const {
    if (noted_) {
        if (row == 0) return EarlierLinesRemovedText();
        --row;
    }
    if (row < 0 || row >= static_cast<int>(lines_.size())) return {};
    return lines_[static_cast<size_t>(row)];
}

void MessageListLines::SetMaxLines(int maxLines) {
    maxLines_ = std::max(1, maxLines);
    if (static_cast<int>(lines_.size()) > maxLines_) DropOldest(static_cast<int>(lines_.size()) - maxLines_);
}

void MessageListLines::Append(const QString& line) {
    // Lines go a stretch at a time (a 64th of the bound), so that a full
    // list pays for a removal once in many lines, not with every one.
    if (static_cast<int>(lines_.size()) >= maxLines_) DropOldest(std::max(1, maxLines_ / kDropDivisor));
    const int row = Count();
    beginInsertRows(QModelIndex(), row, row);
    lines_.push_back(line);
    endInsertRows();
}

// The first drop turns the oldest lines' rows into the note; later ones
// remove the rows after the note.
void MessageListLines::DropOldest(int n) {
    n = std::min(n, static_cast<int>(lines_.size()));
    if (n <= 0) return;
    const int row = noted_ ? 1 : 0;
    beginRemoveRows(QModelIndex(), row, row + n - 1);
    lines_.erase(lines_.begin(), lines_.begin() + n);
    endRemoveRows();
    if (!noted_) {
        beginInsertRows(QModelIndex(), 0, 0);
        noted_ = true;
        endInsertRows();
    }
}

void MessageListLines::ReplaceLast(const QString& line) {
    if (lines_.empty()) return;
    lines_.back() = line;
    const QModelIndex last = index(Count() - 1);
    emit dataChanged(last, last, {Qt::DisplayRole});
}

void MessageListLines::RemoveFirst() {
    if (Count() == 0) return;
    beginRemoveRows(QModelIndex(), 0, 0);
    if (noted_) noted_ = false;
    else lines_.pop_front();
    endRemoveRows();
}

void MessageListLines::Clear() {
    if (Count() == 0) return;
    beginResetModel();
    std::deque<QString>().swap(lines_);
    noted_ = false;
    endResetModel();
}

}  // namespace platform
