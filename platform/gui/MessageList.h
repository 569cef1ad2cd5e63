#pragma once
// MessageList: a list of message lines, one plain-text row per line, as the
// windows keep their logs. The lines can be copied to the clipboard as one
// text.
//
// A whole shift of lines costs no more per line than the first: the list
// holds at most MaxLines() of the newest lines (the first row then says
// "... earlier lines removed"), every row is one text line high, and adding,
// scrolling and painting touch only the line added and the rows in view,
// never the whole list (a view that lays out all its rows for each new one
// slows down with every line held).

#include <QAbstractItemView>
#include <QString>

#include "platform/gui/MessageListLines.h"

namespace platform {

class MessageList : public QAbstractItemView {
public:
    static constexpr int kDefaultMaxLines = MessageListLines::kDefaultMaxLines;

    explicit MessageList(QWidget* parent = nullptr);

    // The bound: at most this many of the newest lines, beside the note.
    void SetMaxLines(int maxLines) { lines_.SetMaxLines(maxLines); }
    int MaxLines() const { return lines_.MaxLines(); }

    // Appends the line as it is; the list shows it as plain text. The rows in
    // view stay where they are.
    void AddLine(const QString& line);
    // Appends the line and scrolls it into view. It is painted when the
    // event loop turns, once for every line added meanwhile: for a line that
    // arrives in a turn of its own (a flood of them costs one paint a turn,
    // not one each).
    void ShowLine(const QString& line);
    // ShowLine, painted at once: for a line added inside a handler that
    // blocks afterwards (the event loop paints nothing until it returns).
    void ShowLineNow(const QString& line);
    // Replaces the text of the last line (nothing when the list is empty).
    void ReplaceLastLine(const QString& line);
    // Removes the first row.
    void RemoveFirstLine();
    // Paints the visible lines now, changed ones too (a repaint of the list's
    // window alone leaves a changed line unpainted until the event loop turns).
    void PaintNow();
    // Removes every line.
    void clear();

    // The rows held, the note included.
    int count() const { return lines_.Count(); }
    // The text of row `row`; empty beyond the end.
    QString Line(int row) const { return lines_.Line(row); }
    // Every line, each ended by a line break.
    QString AllLines() const;
    // The selected lines in list order, each followed by `ending`.
    QString SelectedLines(const QString& ending) const;
    // Puts AllLines() on the clipboard.
    void CopyAllLines() const;
    // Makes row `row` the current one, selected alone, and scrolls it into view.
    void SetCurrentLine(int row);

    // QAbstractItemView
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
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int RowHeight() const;
    int TopRow() const;
    int VisibleRows() const;  // rows that fit whole, at least 1
    int RowAt(int y) const;   // the row at viewport height y (may be out of range)
    void ScrollToEnd();
    // Widens the content to the texts of the rows in view; true when it grew.
    bool MeasureRowsInView();

    MessageListLines lines_;
    mutable int rowHeight_ = 0;  // 0: to be measured
    int contentWidth_ = 0;       // widest text in view so far
};

}  // namespace platform
