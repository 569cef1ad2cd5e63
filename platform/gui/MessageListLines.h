#pragma once
// MessageListLines: the lines of a MessageList as a list model, one row per
// line, at most a set number of the newest. When a line beyond the bound
// comes, the oldest go (a 64th of the bound at a time, at least one), and the
// first row says once that earlier lines were removed (a plain line of its
// own, copied like any other). Adding a line and dropping the oldest cost the
// same however many lines are held.

#include <QAbstractListModel>
#include <QString>

#include <deque>

namespace platform {

class MessageListLines : public QAbstractListModel {
public:
    // The lines a list keeps by default: a shift's worth of scrolling back at
    // a few lines a second, about 10 MB of 40-character lines.
    static constexpr int kDefaultMaxLines = 100000;
    // The first row once older lines have gone.
    static QString EarlierLinesRemovedText();

    explicit MessageListLines(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The number of lines held beside the note (at least 1).
    void SetMaxLines(int maxLines);
    int MaxLines() const { return maxLines_; }

    void Append(const QString& line);
    // The text of row `row` (the note counts as a row), empty beyond the end.
    QString Line(int row) const;
    int Count() const { return static_cast<int>(lines_.size()) + (noted_ ? 1 : 0); }
    // Replaces the last line's text (nothing when the list is empty).
    void ReplaceLast(const QString& line);
    // Removes the first row (the note too, when it is the first row).
    void RemoveFirst();
    // Removes every line and the note.
    void Clear();

private:
    // Removes the n oldest lines and puts the note first.
    void DropOldest(int n);
    static constexpr int kDropDivisor = 64;

    std::deque<QString> lines_;  // the lines after the note, oldest first
    bool noted_ = false;         // the note is row 0
    int maxLines_ = kDefaultMaxLines;
};

}  // namespace platform
