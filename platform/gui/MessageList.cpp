/*
 * MessageList is an item view over its own MessageListLines model that lays out its rows itself:
 * every row is RowHeight() pixels high, and the vertical scroll bar's value is the top row's
 * number, not a pixel offset. updateGeometries sets both scroll ranges from the row count, the
 * viewport size and contentWidth_, which only grows, from the rows measured at each paint. The
 * model's insert and remove signals reach rowsInserted and rowsAboutToBeRemoved, which hold the
 * rows in view in place. paintEvent hands only the rows in the damaged area to the item delegate.
 */
#include "platform/gui/MessageList.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <utility>
#include <vector>

namespace platform {

namespace {
// Added to each measured text width, so that the widest line is not clipped at its end.
constexpr int kTextMargins = 8;  // the item's text margins, both sides together
constexpr int kHorizontalStep = 20;
}  // namespace

MessageList::MessageList(QWidget* parent) : QAbstractItemView(parent) {
    // The view's model is always this member; visualRect rejects an index of any other model.
    setModel(&lines_);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    // Per item, the scroll bar's value is a row number, which TopRow reads as it is.
    setVerticalScrollMode(ScrollPerItem);
    // A removal that no insertion follows (the editor's log drops its first
    // line, then adds) still resizes the scroll range.
    connect(&lines_, &QAbstractItemModel::rowsRemoved, this, [this] { updateGeometries(); });
}

void MessageList::AddLine(const QString& line) { lines_.Append(line); }

void MessageList::ShowLine(const QString& line) {
    lines_.Append(line);
    // Append has already passed through rowsInserted and updateGeometries, so the maximum already
    // counts the new row.
    ScrollToEnd();
}

void MessageList::ShowLineNow(const QString& line) {
    ShowLine(line);
    PaintNow();
}

void MessageList::ReplaceLastLine(const QString& line) { lines_.ReplaceLast(line); }

void MessageList::RemoveFirstLine() { lines_.RemoveFirst(); }

void MessageList::PaintNow() { viewport()->repaint(); }

void MessageList::clear() {
    lines_.Clear();
    // Reset so the horizontal range can shrink again; the next paint measures the rows in view
    // anew.
    contentWidth_ = 0;
    updateGeometries();
    viewport()->update();
}

QString MessageList::AllLines() const {
    QString text;
    for (int i = 0; i < count(); ++i) text += Line(i) + u'\n';
    return text;
}

QString MessageList::SelectedLines(const QString& ending) const {
    std::vector<std::pair<int, int>> ranges;
    // Ranges come in no set order and may overlap, so they are sorted by top row first.
    for (const QItemSelectionRange& r : selectionModel()->selection()) ranges.emplace_back(r.top(), r.bottom());
    std::sort(ranges.begin(), ranges.end());
    QString text;
    int next = 0;  // rows below it are taken (ranges may overlap)
    for (const auto& [top, bottom] : ranges) {
        // For ranges (2,5) and (4,7): rows 2 to 5 are taken, next becomes 6, and the second range
        // adds only rows 6 and 7.
        for (int row = std::max(top, next); row <= bottom; ++row) text += Line(row) + ending;
        next = std::max(next, bottom + 1);
    }
    return text;
}

void MessageList::CopyAllLines() const { QGuiApplication::clipboard()->setText(AllLines()); }

void MessageList::SetCurrentLine(int row) {
    const QModelIndex index = lines_.index(row);
    // A row outside the list gives an invalid index and changes nothing.
    if (!index.isValid()) return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

int MessageList::RowHeight() const {
    // Measured once and kept until a font or style change; at least 1, so the divisions by the
    // height never divide by zero.
    if (rowHeight_ == 0) rowHeight_ = std::max(1, fontMetrics().height() + 2);
    return rowHeight_;
}

int MessageList::TopRow() const { return verticalScrollBar()->value(); }

// With a 100-pixel viewport and 16-pixel rows: 6, the partly shown seventh row not counted.
int MessageList::VisibleRows() const { return std::max(1, viewport()->height() / RowHeight()); }

int MessageList::RowAt(int y) const {
    // Rounded down also above the viewport.
    const int h = RowHeight();
    // Plain division rounds towards zero: with h = 16, y = -1 gives -((1 + 15) / 16) = -1, so
    // TopRow() - 1 rather than TopRow().
    return TopRow() + (y >= 0 ? y / h : -((-y + h - 1) / h));
}

void MessageList::ScrollToEnd() { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); }

QRect MessageList::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != &lines_) return {};
    const int h = RowHeight();
    // The width is at least the viewport's, so a selected row is highlighted across the whole
    // view.
    return QRect(-horizontalScrollBar()->value(), (index.row() - TopRow()) * h,
                 std::max(viewport()->width(), contentWidth_), h);
}

void MessageList::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid()) return;
    const int row = index.row();
    const int top = TopRow();
    const int rows = VisibleRows();
    QScrollBar* bar = verticalScrollBar();
    switch (hint) {
        case EnsureVisible:
            // With top 10 and 6 rows in view, row 20 sets the value to 15, making it the last
            // whole row; the scroll bar clamps values outside its range.
            if (row < top) bar->setValue(row);
            else if (row >= top + rows) bar->setValue(row - rows + 1);
            break;
        case PositionAtTop:
            bar->setValue(row);
            break;
        case PositionAtBottom:
            bar->setValue(row - rows + 1);
            break;
        case PositionAtCenter:
            bar->setValue(row - rows / 2);
            break;
    }
}

QModelIndex MessageList::indexAt(const QPoint& point) const {
    const int row = RowAt(point.y());
    // Rows above the first or past the last give an invalid index.
    return row >= 0 && row < count() ? lines_.index(row) : QModelIndex();
}

QModelIndex MessageList::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
    if (count() == 0) return {};
    const QModelIndex current = currentIndex();
    // With no current row, MoveDown and MoveNext stay on row 0, so the first row is picked.
    int row = current.isValid() ? current.row() : 0;
    switch (cursorAction) {
        case MoveUp:
        case MovePrevious:
            --row;
            break;
        case MoveDown:
        case MoveNext:
            if (current.isValid()) ++row;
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
            row = count() - 1;
            break;
        case MoveLeft:
        case MoveRight:
            break;
    }
    // The clamp keeps every move inside the rows; the empty list returned early.
    return lines_.index(std::clamp(row, 0, count() - 1));
}

int MessageList::horizontalOffset() const { return horizontalScrollBar()->value(); }

// In pixels, as the base view expects: rows times row height.
int MessageList::verticalOffset() const { return TopRow() * RowHeight(); }

bool MessageList::isIndexHidden(const QModelIndex&) const { return false; }

void MessageList::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    const QRect r = rect.normalized();
    int first = RowAt(r.top());
    int last = RowAt(r.bottom());
    QItemSelection selection;
    // A rectangle wholly above or below the rows selects nothing, yet the empty selection is still
    // passed on with the command.
    if (count() > 0 && last >= 0 && first < count()) {
        first = std::max(first, 0);
        last = std::min(last, count() - 1);
        selection.select(lines_.index(first), lines_.index(last));
    }
    selectionModel()->select(selection, command);
}

QRegion MessageList::visualRegionForSelection(const QItemSelection& selection) const {
    // Only the rows in view: the region is for painting.
    const int top = TopRow();
    // One row past the whole rows, so a partly shown last row is included.
    const int bottom = top + VisibleRows();
    QRegion region;
    for (const QItemSelectionRange& r : selection) {
        const int first = std::max(r.top(), top);
        const int last = std::min(r.bottom(), bottom);
        if (first > last) continue;
        const QRect a = visualRect(lines_.index(first));
        const QRect b = visualRect(lines_.index(last));
        region += a.united(b);
    }
    return region;
}

void MessageList::updateGeometries() {
    const int rows = VisibleRows();
    QScrollBar* v = verticalScrollBar();
    v->setSingleStep(1);
    v->setPageStep(rows);
    // The last row can reach the bottom of the view: 100 rows with 6 in view give values 0 to 94.
    v->setRange(0, std::max(0, count() - rows));
    QScrollBar* h = horizontalScrollBar();
    h->setSingleStep(kHorizontalStep);
    h->setPageStep(viewport()->width());
    h->setRange(0, std::max(0, contentWidth_ - viewport()->width()));
    QAbstractItemView::updateGeometries();
}

bool MessageList::MeasureRowsInView() {
    const QFontMetrics metrics = fontMetrics();
    // As in visualRegionForSelection, one partly shown row past the whole ones is measured too.
    const int last = std::min(count() - 1, TopRow() + VisibleRows());
    // Starting from the content width, the width can only grow here.
    int widest = contentWidth_;
    for (int row = TopRow(); row <= last; ++row)
        widest = std::max(widest, metrics.horizontalAdvance(Line(row)) + kTextMargins);
    if (widest == contentWidth_) return false;
    contentWidth_ = widest;
    return true;
}

void MessageList::paintEvent(QPaintEvent* event) {
    // Measuring before painting lets the horizontal range cover a newly seen wider line in the
    // same paint.
    if (MeasureRowsInView()) updateGeometries();
    QPainter painter(viewport());
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    const QRect area = event->rect();
    // Only the rows within the damaged rectangle that exist are painted.
    const int first = std::max(0, RowAt(area.top()));
    const int last = std::min(count() - 1, RowAt(area.bottom()));
    const QModelIndex current = currentIndex();
    QItemSelectionModel* selection = selectionModel();
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = lines_.index(row);
        QStyleOptionViewItem option = base;
        option.rect = visualRect(index);
        if (selection->isSelected(index)) option.state |= QStyle::State_Selected;
        if (index == current && hasFocus()) option.state |= QStyle::State_HasFocus;
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

void MessageList::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Zero makes RowHeight measure again with the new font.
        rowHeight_ = 0;
        contentWidth_ = 0;
        updateGeometries();
    }
    QAbstractItemView::changeEvent(event);
}

void MessageList::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    const int top = TopRow();
    updateGeometries();
    // Rows inserted above the view keep the lines in view where they are.
    if (start < top) verticalScrollBar()->setValue(top + (end - start + 1));
    // A row appended below the rows in view needs no paint now.
    if (start <= TopRow() + VisibleRows()) viewport()->update();
}

void MessageList::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    // Rows removed above the view keep the lines in view where they are.
    const int top = TopRow();
    // Called before the rows go, with the old range: top 10, rows 3 to 5 removed give 10 - 3 = 7;
    // rows 8 to 12 give 10 - (10 - 8) = 8. The range itself is updated after the removal through
    // the constructor's rowsRemoved connection.
    if (start < top) verticalScrollBar()->setValue(top - (std::min(end + 1, top) - start));
    else if (start <= top + VisibleRows()) viewport()->update();
}

// Rows are painted from TopRow, so any scroll repaints the whole viewport instead of shifting its
// pixels.
void MessageList::scrollContentsBy(int, int) { viewport()->update(); }

}  // namespace platform
