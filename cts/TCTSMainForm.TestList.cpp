// The pages of the main window and the test list: the tab bar with the
// panels it switches, the list of the shown test group with its counters,
// the connection diagram of the HDCP tests and "Clear Results".
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "cts/TCTSMainForm.h"
#include "cts/catalogue/TestCatalogue.h"
#include "cts/catalogue/TestListCells.h"
#include "platform/MessageBox.h"
#include "platform/Windows1252.h"
#include "platform/gui/EarlyInputGuard.h"
#include "platform/gui/FormKit.h"

namespace {

using platform::Named;

// The same size is used for the blank picture in LV_TestListSelectItem, so the image area keeps
// its size whether or not a diagram is shown.
constexpr int kDiagramWidth = 192;
constexpr int kDiagramHeight = 200;

// One connection diagram: the boxes of a set-up from top to bottom, joined
// by DisplayPort links.
QPixmap Diagram(std::initializer_list<const char*> boxes) {
    QPixmap picture(kDiagramWidth, kDiagramHeight);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const int n = static_cast<int>(boxes.size());
    const int boxHeight = 36;
    // The free height is split into n + 1 equal gaps: two boxes give (200 - 72) / 3 = 42, four
    // give (200 - 144) / 5 = 11.
    const int gap = (kDiagramHeight - n * boxHeight) / (n + 1);
    int y = gap;
    int i = 0;
    for (const char* text : boxes) {
        const QRect box(16, y, kDiagramWidth - 32, boxHeight);
        p.setPen(QPen(Qt::black, 1));
        // The top box is filled light blue and the rest grey.
        p.setBrush(i == 0 ? QColor(0xD0, 0xE4, 0xFF) : QColor(0xE8, 0xE8, 0xE8));
        p.drawRoundedRect(box, 5, 5);
        p.drawText(box, Qt::AlignCenter, QString::fromLatin1(text));
        // Every box but the last gets a line down to the next box with two short strokes forming
        // an arrowhead where it meets that box.
        if (i + 1 < n) {
            const int x = kDiagramWidth / 2;
            p.setPen(QPen(Qt::darkBlue, 2));
            p.drawLine(x, y + boxHeight, x, y + boxHeight + gap);
            p.drawLine(x, y + boxHeight + gap, x - 4, y + boxHeight + gap - 6);
            p.drawLine(x, y + boxHeight + gap, x + 4, y + boxHeight + gap - 6);
        }
        y += boxHeight + gap;
        ++i;
    }
    return picture;
}

// ImgListing: transmitter with a receiver, transmitter with a repeater, the
// repeater under test with a receiver and with a repeater downstream.
const std::array<QPixmap, 4>& ImgListing() {
    // Built once, on the first call; the indexes returned by TestCatalogue::ConnectionImageIndex
    // pick from these four pictures in this order.
    static const std::array<QPixmap, 4> pictures = {
        Diagram({"Transmitter (DUT)", "TE as Receiver"}),
        Diagram({"Transmitter (DUT)", "TE as Repeater", "Receiver"}),
        Diagram({"TE as Transmitter", "Repeater (DUT)", "TE as Receiver"}),
        Diagram({"TE as Transmitter", "Repeater (DUT)", "TE as Repeater", "Receiver"}),
    };
    return pictures;
}

}  // namespace

QWidget* TCTSMainForm::BuildPagesArea() {
    // A tab bar above three stacked page panels, each starting hidden; TC_PagesChange later shows
    // the one that belongs to the current tab.
    auto* pages = platform::Panel(PNL_UpperContainer, "TC_Pages");
    auto* layout = new QVBoxLayout(pages);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    TC_PagesTabs = Named<QTabBar>(pages, "TC_PagesTabs");
    TC_PagesTabs->setExpanding(false);
    layout->addWidget(TC_PagesTabs);

    PNL_TestListPage = platform::Panel(pages, "PNL_TestListPage");
    PNL_LinkTraining = platform::Panel(pages, "PNL_LinkTraining");
    PNL_Edid = platform::Panel(pages, "PNL_Edid");
    PNL_Edid->installEventFilter(this);
    for (QFrame* panel : {PNL_TestListPage, PNL_LinkTraining, PNL_Edid}) {
        panel->setFrameShape(QFrame::StyledPanel);
        layout->addWidget(panel, 1);
        panel->hide();
    }
    BuildTestListPage();
    BuildLinkTrainingPage();

    connect(TC_PagesTabs, &QTabBar::currentChanged, this, [this](int index) {
        // A page change is refused while a run is in progress.
        if (run_.Running() && shownTab_ >= 0 && index != shownTab_) {
            const QSignalBlocker block(TC_PagesTabs);
            TC_PagesTabs->setCurrentIndex(shownTab_);
            return;
        }
        TC_PagesChange(index);
    });
    return pages;
}

void TCTSMainForm::BuildTestListPage() {
    auto* row = new QHBoxLayout(PNL_TestListPage);
    row->setContentsMargins(4, 4, 4, 4);
    auto* left = new QVBoxLayout;
    row->addLayout(left, 1);

    LV_TestList = Named<QTreeWidget>(PNL_TestListPage, "LV_TestList");
    LV_TestList->setRootIsDecorated(false);
    LV_TestList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LV_TestList->setSelectionBehavior(QAbstractItemView::SelectRows);
    LV_TestList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV_TestList->setUniformRowHeights(true);
    LV_TestList->setAllColumnsShowFocus(true);
    QStringList headers;
    for (const TestListColumn& column : TestListCells::Columns()) headers << QString::fromLatin1(column.caption);
    LV_TestList->setHeaderLabels(headers);
    QHeaderView* header = LV_TestList->header();
    header->setStretchLastSection(false);
    // kWidthFill columns stretch to the free width, kWidthDefault columns take the header's
    // default width, and any other value is a fixed width in pixels.
    for (int c = 0; c < TestListCells::kColumnCount; ++c) {
        const int width = TestListCells::Columns()[static_cast<size_t>(c)].width;
        if (width == TestListCells::kWidthFill) {
            header->setSectionResizeMode(c, QHeaderView::Stretch);
        } else {
            header->setSectionResizeMode(c, QHeaderView::Fixed);
            header->resizeSection(c, width == TestListCells::kWidthDefault ? header->defaultSectionSize() : width);
        }
    }
    // The timeout column is set to 55 pixels after the loop, whatever the column table gives it.
    header->resizeSection(TestListCells::kTimeout, 55);
    left->addWidget(LV_TestList, 1);

    auto* runRow = new QHBoxLayout;
    LBL_IterationCount = platform::PlainLabel(PNL_TestListPage, "LBL_IterationCount", QStringLiteral("Test Runs:"));
    ED_IterationCount = Named<QLineEdit>(PNL_TestListPage, "ED_IterationCount", QStringLiteral("1"));
    // The edit cannot be typed into; its text follows the up-down through the valueChanged
    // connection below, and ReadRunChoice falls back to 1 when the text is not a number.
    ED_IterationCount->setReadOnly(true);
    ED_IterationCount->setToolTip(QStringLiteral("Number of times to repeat selected tests"));
    ED_IterationCount->setFixedWidth(60);
    ED_IterationCount->installEventFilter(this);
    UD_IterationCount = Named<QSpinBox>(PNL_TestListPage, "UD_IterationCount");
    UD_IterationCount->setRange(ParameterEdits::kIterationCountRange.min, ParameterEdits::kIterationCountRange.max);
    UD_IterationCount->setValue(ParameterEdits::kIterationCountRange.start);
    UD_IterationCount->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    UD_IterationCount->setFixedWidth(20);
    connect(UD_IterationCount, &QSpinBox::valueChanged, this,
            [this](int v) { ED_IterationCount->setText(QString::number(v)); });
    BTN_RunTests = platform::Button(PNL_TestListPage, "BTN_RunTests", QStringLiteral("Run Tests"));
    // Enabled by LV_TestListSelectItem once at least one row is selected.
    BTN_RunTests->setEnabled(false);
    BTN_Abort = platform::Button(PNL_TestListPage, "BTN_Abort", QStringLiteral("Abort"));
    // Stays hidden until SetRunningState(true) shows it in place of "Run Tests".
    BTN_Abort->hide();
    // "Abort" takes the place of "Run Tests": the second click of a double
    // click on "Run Tests", or its key held down, must not abort the run it
    // has just started.
    auto* abortGuard = new platform::EarlyInputGuard(BTN_Abort);
    abortGuard->Guard(BTN_Abort);
    abortGuard->FollowShowing(BTN_Abort);
    BTN_ClearTestResults = platform::Button(PNL_TestListPage, "BTN_ClearTestResults", QStringLiteral("Clear Results"));
    runRow->addWidget(LBL_IterationCount);
    runRow->addWidget(ED_IterationCount);
    runRow->addWidget(UD_IterationCount);
    runRow->addSpacing(12);
    runRow->addWidget(BTN_RunTests);
    runRow->addWidget(BTN_Abort);
    runRow->addStretch(1);
    runRow->addWidget(BTN_ClearTestResults);
    left->addLayout(runRow);

    auto* side = new QVBoxLayout;
    side->setContentsMargins(0, 0, 0, 0);
    row->addLayout(side);
    BuildSourceSidePanel(PNL_TestListPage);
    BuildAudioSidePanel(PNL_TestListPage);
    BuildHdcpSidePanel(PNL_TestListPage);
    // All three side panels share the right column at a fixed width; TC_PagesChange shows at most
    // one of them.
    for (QFrame* panel : {PNL_DUTCaps_SourceTest, PNL_AudioDutCaps, PNL_DUTCaps_HDCPTest}) {
        panel->setFixedWidth(280);
        panel->hide();
        side->addWidget(panel);
    }
    ConnectParameterHandlers();

    connect(LV_TestList, &QTreeWidget::itemSelectionChanged, this, [this] { LV_TestListSelectItem(); });
    // The click connection runs the handler even when a click leaves the selection as it was.
    connect(LV_TestList, &QTreeWidget::itemClicked, this, [this] { LV_TestListSelectItem(); });
    connect(BTN_RunTests, &QPushButton::clicked, this, [this] { BTN_RunTestsClick(); });
    connect(BTN_Abort, &QPushButton::clicked, this, [this] { BTN_AbortClick(); });
    connect(BTN_ClearTestResults, &QPushButton::clicked, this, [this] { BTN_ClearTestResultsClick(); });
}

void TCTSMainForm::TC_PagesChange(int index) {
    // A negative index (no current tab, e.g. after the last tab is removed) changes nothing, and
    // shownTab_ keeps the last page.
    if (index < 0) return;
    shownTab_ = index;
    const QString caption = TC_PagesTabs->tabText(index);
    const auto only = [](std::initializer_list<QWidget*> hide, std::initializer_list<QWidget*> show) {
        for (QWidget* w : hide) w->hide();
        for (QWidget* w : show) w->show();
    };
    // A caption that names a test group shows the test list with one side panel: the audio group
    // gets the audio capabilities, the link layer group the source capabilities, and any other
    // group the HDCP panel.
    if (const TestGroup* group = TestCatalogue::GroupByCaption(caption)) {
        if (group->idOffset == TestCatalogue::kAudioOffset) {
            only({PNL_DUTCaps_SourceTest, PNL_DUTCaps_HDCPTest, PNL_Edid, PNL_LinkTraining},
                 {PNL_AudioDutCaps, PNL_TestListPage});
        } else if (group->idOffset == TestCatalogue::kLinkLayerOffset) {
            only({PNL_AudioDutCaps, PNL_DUTCaps_HDCPTest, PNL_Edid, PNL_LinkTraining},
                 {PNL_DUTCaps_SourceTest, PNL_TestListPage});
        } else {
            only({PNL_AudioDutCaps, PNL_DUTCaps_SourceTest, PNL_Edid, PNL_LinkTraining},
                 {PNL_DUTCaps_HDCPTest, PNL_TestListPage});
        }
        FillTestList(*group);
        return;
    }
    if (caption == QStringLiteral("Link Training")) {
        only({PNL_AudioDutCaps, PNL_Edid, PNL_TestListPage}, {PNL_LinkTraining});
    } else if (caption == QStringLiteral("E-EDID")) {
        only({PNL_AudioDutCaps, PNL_TestListPage, PNL_LinkTraining}, {PNL_Edid});
        PNL_EdidResize();
    }
}

void TCTSMainForm::FillTestList(const TestGroup& group) {
    // The old rows are removed and fresh ones made, so counters and status come only from
    // RefreshTestCounters.
    LV_TestList->clear();
    QList<QTreeWidgetItem*> rows;
    for (int row = 0; row < group.TestCount(); ++row) rows << new QTreeWidgetItem(TestListCells::FreshRow(group, row));
    LV_TestList->addTopLevelItems(rows);
    // groupOffset_ must be set before RefreshTestCounters, which uses it to match records to rows.
    groupOffset_ = group.idOffset;
    RefreshTestCounters();
    // The new rows start unselected, so this disables "Run Tests" and blanks the diagram.
    LV_TestListSelectItem();
}

void TCTSMainForm::RefreshTestCounters() {
    const int rowCount = LV_TestList->topLevelItemCount();
    // One set of counter cells per row, in the five columns from kPass on; the loop stops at
    // whichever is shorter, the list or the cells.
    const auto cells = TestListCells::CounterCells(tests_, groupOffset_, rowCount);
    // Updates are held off so the list repaints once after all the cells have been set.
    LV_TestList->setUpdatesEnabled(false);
    for (int row = 0; row < rowCount && row < static_cast<int>(cells.size()); ++row) {
        QTreeWidgetItem* item = LV_TestList->topLevelItem(row);
        for (int i = 0; i < 5; ++i) item->setText(TestListCells::kPass + i, cells[static_cast<size_t>(row)][i]);
    }
    LV_TestList->setUpdatesEnabled(true);
}

// All rows first lose the running mark; a row in range is then selected on its own and marked,
// while -1 (as RunView::Ended passes) only clears the marks.
void TCTSMainForm::ShowRunningRow(int row) {
    LV_TestList->setUpdatesEnabled(false);
    const int rowCount = LV_TestList->topLevelItemCount();
    for (int r = 0; r < rowCount; ++r)
        LV_TestList->topLevelItem(r)->setText(TestListCells::kStatus, TestListCells::StatusText(false));
    if (row >= 0 && row < rowCount) {
        LV_TestList->clearSelection();
        LV_TestList->topLevelItem(row)->setSelected(true);
        LV_TestList->topLevelItem(row)->setText(TestListCells::kStatus, TestListCells::StatusText(true));
    }
    LV_TestList->setUpdatesEnabled(true);
}

int TCTSMainForm::ConnectionImageIndex() const {
    const QList<QTreeWidgetItem*> selected = LV_TestList->selectedItems();
    if (selected.size() != 1) return -1;
    // Row index + 1 + groupOffset_ gives the test id, the same numbering that ReadRunChoice and
    // ShowRunningRow use, e.g. the first row is test groupOffset_ + 1; anything but exactly one
    // selected row gives -1.
    return TestCatalogue::ConnectionImageIndex(LV_TestList->indexOfTopLevelItem(selected[0]) + 1 + groupOffset_);
}

void TCTSMainForm::LV_TestListSelectItem() {
    const int selected = static_cast<int>(LV_TestList->selectedItems().size());
    SetRunTestsEnabled(selected >= 1);
    const int picture = selected == 1 ? ConnectionImageIndex() : -1;
    // A result of -1 (no single row, or a test without a diagram) shows a blank picture filled
    // with the palette's button colour instead.
    if (picture >= 0) {
        IMG_Connections->setPixmap(ImgListing()[static_cast<size_t>(picture)]);
    } else {
        QPixmap blank(kDiagramWidth, kDiagramHeight);
        blank.fill(palette().color(QPalette::Button));
        IMG_Connections->setPixmap(blank);
    }
}

// Asks only while the last run's report is unsaved: Yes saves first and clears only when that save
// returns true, No clears without saving, and Cancel or closing the box clears nothing.
void TCTSMainForm::BTN_ClearTestResultsClick() {
    if (!reportSaved_) {
        const auto answer = platform::ShowMessageBox(
            "Report not saved.\r\n\r\nWould you like to save the report of the previous test run before clearing "
            "results?",
            windowTitle().toStdString(), platform::MsgIcon::Question, platform::MsgButtons::YesNoCancel, this);
        // Yes clears only when the report was written.
        if (answer == platform::MsgResult::Yes && !MENU_SaveReportClick()) return;
        if (answer != platform::MsgResult::Yes && answer != platform::MsgResult::No) return;
    }
    // Set to true so the next clear does not ask again until another run ends and sets it back to
    // false.
    reportSaved_ = true;
    tests_.clear();
    RefreshTestCounters();
}
