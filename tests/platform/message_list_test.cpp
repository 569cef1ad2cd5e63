// The message list's bound and its note, Copy of what is held, selection by
// the mouse, and the rows in view while lines come and go.
#include <gtest/gtest.h>

#include "platform/gui/MessageList.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

#include <string>
#include <vector>

namespace {

using platform::MessageList;

const QString kNote = QStringLiteral("... earlier lines removed");

QString L(int n) { return QStringLiteral("line %1").arg(n); }

// Reads every row through Line(i), not only the added lines. The expected lists must therefore
// include the note whenever the list shows one.
QStringList Rows(const MessageList& list) {
    QStringList rows;
    for (int i = 0; i < list.count(); ++i) rows << list.Line(i);
    return rows;
}

// bound goes to SetMaxLines, added lines L(1)..L(added) are appended, and rows is the exact
// content expected afterwards, note included.
struct BoundCase {
    std::string name;
    int bound;
    int added;
    QStringList rows;
};

class MessageListBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(MessageListBound, KeepsTheNewestLinesBehindOneNote) {
    const BoundCase& c = GetParam();
    MessageList list;
    list.SetMaxLines(c.bound);
    for (int n = 1; n <= c.added; ++n) list.AddLine(L(n));
    EXPECT_EQ(Rows(list), c.rows);
    EXPECT_EQ(list.model()->rowCount(), c.rows.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, MessageListBound,
                         ::testing::Values(BoundCase{"below_the_bound", 3, 2, {L(1), L(2)}},
                                           BoundCase{"at_the_bound", 3, 3, {L(1), L(2), L(3)}},
                                           BoundCase{"one_beyond", 3, 4, {kNote, L(2), L(3), L(4)}},
                                           BoundCase{"far_beyond_one_note", 3, 50, {kNote, L(48), L(49), L(50)}},
                                           BoundCase{"bound_of_one", 1, 5, {kNote, L(5)}}),
                         [](const ::testing::TestParamInfo<BoundCase>& info) { return info.param.name; });

TEST(MessageList, ClearTakesTheNoteAndALowerBoundDropsAtOnce) {
    MessageList list;
    list.SetMaxLines(2);
    for (int n = 1; n <= 5; ++n) list.ShowLine(L(n));
    ASSERT_EQ(Rows(list), (QStringList{kNote, L(4), L(5)}));
    list.clear();
    EXPECT_EQ(list.count(), 0);
    list.SetMaxLines(4);
    for (int n = 1; n <= 4; ++n) list.AddLine(L(n));
    EXPECT_EQ(Rows(list), (QStringList{L(1), L(2), L(3), L(4)}));  // no note until lines go again
    list.SetMaxLines(2);
    EXPECT_EQ(Rows(list), (QStringList{kNote, L(3), L(4)}));
}

// On an empty list both calls do nothing and the count stays 0. Later RemoveFirstLine takes
// whatever row is first, the note included, and the list then shows no note although lines were
// dropped.
TEST(MessageList, ReplacesTheLastLineAndRemovesTheFirstRow) {
    MessageList list;
    list.ReplaceLastLine(QStringLiteral("nothing to replace"));
    list.RemoveFirstLine();
    EXPECT_EQ(list.count(), 0);
    list.SetMaxLines(2);
    for (int n = 1; n <= 3; ++n) list.AddLine(L(n));
    list.ReplaceLastLine(QStringLiteral("line 3 OK"));
    EXPECT_EQ(Rows(list), (QStringList{kNote, L(2), QStringLiteral("line 3 OK")}));
    list.RemoveFirstLine();  // the note is the first row
    EXPECT_EQ(Rows(list), (QStringList{L(2), QStringLiteral("line 3 OK")}));
    list.RemoveFirstLine();
    EXPECT_EQ(Rows(list), (QStringList{QStringLiteral("line 3 OK")}));
}

TEST(MessageList, CopiesWhatIsHeldTheNoteLikeAnyLine) {
    MessageList list;
    list.SetMaxLines(3);
    for (int n = 1; n <= 7; ++n) list.ShowLine(L(n));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    list.CopyAllLines();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kNote + u'\n' + L(5) + u'\n' + L(6) + u'\n' + L(7) + u'\n');

    // Selected lines come in list order, however they were selected.
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Row 3 is selected before row 0, yet the result starts with the note. The separator also
    // follows the last line.
    auto* model = list.model();
    list.selectionModel()->select(model->index(3, 0), QItemSelectionModel::Select);
    list.selectionModel()->select(model->index(0, 0), QItemSelectionModel::Select);
    EXPECT_EQ(list.SelectedLines(QStringLiteral("\r\n")),
              kNote + QStringLiteral("\r\n") + L(7) + QStringLiteral("\r\n"));
    // A line that goes takes its selection with it.
    list.AddLine(L(8));
    EXPECT_EQ(list.SelectedLines(QStringLiteral("|")), kNote + u'|' + L(7) + u'|');
}

// The list is shown at 300 by 200 and the fixture waits until it is exposed, so visualRect and
// indexAt give real viewport geometry.
class MessageListShown : public ::testing::Test {
protected:
    void SetUp() override {
        list.resize(300, 200);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    // The item under point (2, 2) of the viewport is the topmost visible row.
    QString TopLine() { return list.indexAt(QPoint(2, 2)).data().toString(); }
    // Gives the centre of a row's rectangle in viewport coordinates, which is where the mouse
    // clicks are sent.
    QPoint RowCentre(int row) { return list.visualRect(list.model()->index(row, 0)).center(); }
    MessageList list;
};

// Lines are numbered from 0 here, so row n holds "line n". A click on row 1 and a shift-click on
// row 3 select rows 1 to 3, and a control-click on row 2 then deselects only that row.
TEST_F(MessageListShown, TheMouseSelectsTheRowsItPoints) {
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (int n = 0; n < 5; ++n) list.AddLine(L(n));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowCentre(1));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ShiftModifier, RowCentre(3));
    EXPECT_EQ(list.SelectedLines(QStringLiteral(";")), L(1) + u';' + L(2) + u';' + L(3) + u';');
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, RowCentre(2));
    EXPECT_EQ(list.SelectedLines(QStringLiteral(";")), L(1) + u';' + L(3) + u';');
    // Below the last row there is no line.
    EXPECT_FALSE(list.indexAt(RowCentre(4) + QPoint(0, 1000)).isValid());
}

// ShowLine keeps the view at the end, so after 60 lines the last row fits inside the viewport and
// the scroll bar sits at its maximum.
TEST_F(MessageListShown, ShownLinesFollowTheEndAndAListScrolledBackStaysOnItsLines) {
    list.SetMaxLines(100);
    for (int n = 1; n <= 60; ++n) list.ShowLine(L(n));
    EXPECT_TRUE(list.visualRect(list.model()->index(59, 0)).bottom() < list.viewport()->height());
    EXPECT_EQ(list.verticalScrollBar()->value(), list.verticalScrollBar()->maximum());

    list.verticalScrollBar()->setValue(10);
    ASSERT_EQ(TopLine(), L(11));
    for (int n = 61; n <= 120; ++n) list.AddLine(L(n));  // 20 old lines go, the note comes
    EXPECT_EQ(list.Line(0), kNote);
    EXPECT_EQ(TopLine(), L(21));  // line 11 went: the view shows the oldest line left, after the note
    list.verticalScrollBar()->setValue(50);
    const QString shown = TopLine();
    for (int n = 121; n <= 130; ++n) list.AddLine(L(n));
    EXPECT_EQ(TopLine(), shown);

    // Unlike AddLine, ShowLine scrolls back to the end even from a scrolled-back view.
    list.ShowLine(L(131));
    EXPECT_EQ(list.verticalScrollBar()->value(), list.verticalScrollBar()->maximum());
    EXPECT_LT(list.visualRect(list.model()->index(list.count() - 1, 0)).bottom(), list.viewport()->height());
}

}  // namespace
