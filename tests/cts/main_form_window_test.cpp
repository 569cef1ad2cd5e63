// The main window's own behaviour: the pages and their pictures, the
// geometry switches and the settings round trip, the splitter's limits, the
// status list's popup, the single-instance hook and the parameter block that
// "Run Tests" builds.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

#include "MainFormFixture.h"
#include "cts/catalogue/TestCatalogue.h"
#include "platform/MessageBoxInterceptor.h"
#include "platform/Windows1252.h"
#include "platform/gui/MessageList.h"

namespace {

using cts_test::MainFormFixture;
using test_support::Probe;

// Whether the part of the picture under `control` shows more than one colour
// (something is drawn there, not an empty area).
bool ShowsSomething(const QImage& shot, QWidget* window, QWidget* control) {
    const QRect r(control->mapTo(window, QPoint(0, 0)), control->size());
    const QRect inside = r.intersected(shot.rect());
    if (inside.width() < 4 || inside.height() < 4) return false;
    const QRgb first = shot.pixel(inside.topLeft());
    // Every second pixel in both directions is compared with the top-left one; any difference
    // counts as drawn, so a single-colour area (or one under 4 x 4 pixels on the shot) yields
    // false.
    for (int y = inside.top(); y <= inside.bottom(); y += 2)
        for (int x = inside.left(); x <= inside.right(); x += 2)
            if (shot.pixel(x, y) != first) return true;
    return false;
}

// One tab page of the main window: its caption, a control that must become visible on it, its
// expected row count and the group offset the form reports for it.
struct PageCase {
    const char* caption;
    const char* control;  // a control the page shows
    int rows;             // test rows, -1 for the other pages
    // The first row's name is the catalogue entry at offset + 1, e.g. offset 128 gives test 129 as
    // row "1".
    int32_t offset;
};

TEST_F(MainFormFixture, EveryPageShowsItsControlsInTheScreenshot) {
    TCTSMainForm* form = OpenConnected();
    ASSERT_TRUE(form->TC_Pages->isVisible());
    // The array order matches the tab indexes 0..5, which the loop below sets directly.
    const PageCase pages[] = {
        {"Link Layer Tests", "CB_SupportTXLanes", 35, 0},
        {"HDCP Tests (for Transmitters)", "ED_AuthenticationStartTO", 16, 128},
        {"HDCP Tests (for Repeaters)", "CH_HDCP_0", 9, 144},
        {"Audio Tests", "Button1", 5, 64},
        {"Link Training", "PNL_LinkTraining", -1, 64},
        {"E-EDID", "PNL_Edid", -1, 64},
    };
    for (int i = 0; i < 6; ++i) {
        const PageCase& page = pages[i];
        SCOPED_TRACE(page.caption);
        form->TC_PagesTabs->setCurrentIndex(i);
        auto* control = Probe<QWidget>(form, page.control);
        EXPECT_TRUE(WaitFor([&] { return control->isVisible(); }));
        EXPECT_EQ(form->TC_PagesTabs->tabText(form->TC_PagesTabs->currentIndex()).toStdString(), page.caption);
        EXPECT_EQ(form->CurrentGroupOffset(), page.offset);
        // Pages without test rows (negative rows) must hide the test list page instead.
        if (page.rows >= 0) {
            ASSERT_EQ(form->LV_TestList->topLevelItemCount(), page.rows);
            EXPECT_EQ(form->LV_TestList->topLevelItem(0)->text(0), QStringLiteral("1"));
            EXPECT_EQ(form->LV_TestList->topLevelItem(0)->text(1),
                      platform::FromWindows1252(TestCatalogue::TestName(page.offset + 1)));
        } else {
            EXPECT_FALSE(form->PNL_TestListPage->isVisible());
        }
        const QImage shot = form->grab().toImage();
        // Each page's picture is also saved, numbered from 1, into the screenshot directory.
        const QString file = QStringLiteral(CTS_SCREENSHOT_DIR "/vardeko-page-%1.png").arg(i + 1);
        EXPECT_TRUE(shot.save(file));
        EXPECT_TRUE(ShowsSomething(shot, form, form->TC_PagesTabs));
        EXPECT_TRUE(ShowsSomething(shot, form, control)) << "nothing drawn where " << page.control << " is";
    }
    // The E-EDID page holds the embedded editor.
    EXPECT_FALSE(form->PNL_Edid->findChildren<QWidget*>().isEmpty());
}

TEST_F(MainFormFixture, HdcpRowShowsItsConnectionDiagramAndTwoRowsNone) {
    TCTSMainForm* form = OpenConnected();
    form->TC_PagesTabs->setCurrentIndex(1);                 // transmitters, offset 128
    // Row 9 on the page with offset 128 is test 138 (128 + 9 + 1), which has connection diagram 1.
    form->LV_TestList->topLevelItem(9)->setSelected(true);  // ID 138
    EXPECT_EQ(form->ConnectionImageIndex(), 1);
    EXPECT_TRUE(form->BTN_RunTests->isEnabled());
    const QImage one = form->IMG_Connections->pixmap().toImage();
    form->LV_TestList->topLevelItem(0)->setSelected(true);
    // Row 0 (test 129) has no diagram (-1), yet a selected row still enables "Run Tests".
    EXPECT_EQ(form->ConnectionImageIndex(), -1);
    EXPECT_TRUE(form->BTN_RunTests->isEnabled());
    const QImage blank = form->IMG_Connections->pixmap().toImage();
    EXPECT_NE(one, blank);
    // Two far-apart pixels of the same colour show the picture is blank rather than a diagram.
    EXPECT_EQ(blank.pixel(5, 5), blank.pixel(150, 150));
    form->LV_TestList->clearSelection();
    EXPECT_FALSE(form->BTN_RunTests->isEnabled());
}

// One command line and the geometry the window must then have, given the stored 40, 30, 800 x 700.
struct GeometryCase {
    const char* name;
    QStringList arguments;
    QRect expected;
};

class GeometrySwitches : public MainFormFixture, public ::testing::WithParamInterface<GeometryCase> {};

// The geometries fit the test platform's screen (800 x 800): a window as
// wide as its screen may lie partly beside it while its title bar is on it.
TEST_P(GeometrySwitches, SetTheStoredGeometry) {
    platform::RegistryIniFile ini = Settings();
    ini.WriteInteger("CTS", "Vardeko_Left", 40);
    ini.WriteInteger("CTS", "Vardeko_Top", 30);
    ini.WriteInteger("CTS", "Vardeko_Width", 800);
    ini.WriteInteger("CTS", "Vardeko_Height", 700);
    TCTSMainForm* form = Open(GetParam().arguments);
    EXPECT_EQ(form->geometry(), GetParam().expected);
}

// "AllFour" reads "$20" as hex 32, "0x320" as 800 and "7,50" as 750; "TooSmallIsRaised" lifts 500
// x 400 to the 800 x 600 minimum; in "BadNumberKeeps" "-h12a", a bare "-y" and a "-x" whose number
// is a separate argument all leave the stored values.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeometrySwitches,
    ::testing::Values(GeometryCase{"Stored", {"vardeko"}, QRect(40, 30, 800, 700)},
                      GeometryCase{
                          "AllFour", {"vardeko", "-x100", "-y$20", "-w0x320", "-h7,50"}, QRect(100, 32, 800, 750)},
                      GeometryCase{"UpperCaseCounts", {"vardeko", "-H650"}, QRect(40, 30, 800, 650)},
                      GeometryCase{"TooSmallIsRaised", {"vardeko", "-w500", "-h400"}, QRect(40, 30, 800, 600)},
                      GeometryCase{"BadNumberKeeps", {"vardeko", "-h12a", "-y", "-x", "77"}, QRect(40, 30, 800, 700)}),
    [](const auto& info) { return std::string(info.param.name); });

// A window stored (or switched) larger than its screen's available area
// opens shrunk to it, but not below its minimum size (800 x 600), its
// top-left corner on the screen; also when only a size is stored.
TEST_F(MainFormFixture, AWindowLargerThanTheScreenOpensShrunkToIt) {
    // The checks need a screen smaller than the 1400 x 1000 written below, or nothing would be
    // shrunk.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_LT(screen.width(), 1400);
    ASSERT_LT(screen.height(), 1000);
    // The size is clamped to the screen but never below 800 x 600, so on the 800 x 800 test screen
    // it is 800 x 800.
    const QSize expected(std::max(800, screen.width()), std::max(600, screen.height()));
    const struct {
        const char* what;
        bool positionStored;
        QStringList arguments;
    } cases[] = {
        {"stored with its position", true, {"vardeko"}},
        {"only a size stored", false, {"vardeko"}},
        {"switches", false, {"vardeko", "-x100", "-y50", "-w1400", "-h1000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::RegistryIniFile ini = Settings();
        // Both position keys are cleared first, so the "only a size stored" case really has no
        // position from an earlier pass.
        ini.DeleteKey("CTS", "Vardeko_Left");
        ini.DeleteKey("CTS", "Vardeko_Top");
        if (c.positionStored) {
            ini.WriteInteger("CTS", "Vardeko_Left", 100);
            ini.WriteInteger("CTS", "Vardeko_Top", 50);
        }
        ini.WriteInteger("CTS", "Vardeko_Width", 1400);
        ini.WriteInteger("CTS", "Vardeko_Height", 1000);
        // Each case builds and drops its own form, so settings written in the loop are read fresh
        // by FormCreate.
        form_ = std::make_unique<TCTSMainForm>();
        form_->FormCreate(c.arguments);
        EXPECT_EQ(form_->geometry(), QRect(screen.topLeft(), expected));
        form_.reset();
    }
}

TEST_F(MainFormFixture, SettingsRoundTripAndTheDividerKeptWhileStatusIsHidden) {
    platform::RegistryIniFile ini = Settings();
    ini.WriteInteger("CTS", "Vardeko_Timeout", 45);
    ini.WriteInteger("CTS", "Vardeko_TestDelay", 3);
    ini.WriteInteger("CTS", "Vardeko_WindowDiv", 500);
    {
        TCTSMainForm* form = Open({"vardeko", "-x10", "-y20", "-w1100", "-h800"});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        // The stored divider (WindowDiv) sets the upper pane's height when the window opens.
        EXPECT_EQ(form->PNL_UpperContainer->height(), 500);
        form->setGeometry(15, 25, 1050, 780);
        ASSERT_TRUE(WaitFor([&] { return form->size() == QSize(1050, 780); }));
        const int upper = form->PNL_UpperContainer->height();
        form->close();
        EXPECT_EQ(ini.ReadInteger("CTS", "Vardeko_Left", 0), 15);
        EXPECT_EQ(ini.ReadInteger("CTS", "Vardeko_Top", 0), 25);
        EXPECT_EQ(ini.ReadInteger("CTS", "Vardeko_Width", 0), 1050);
        EXPECT_EQ(ini.ReadInteger("CTS", "Vardeko_Height", 0), 780);
        // On close the divider is saved as the upper pane's current height, whatever the resize
        // made of it.
        EXPECT_EQ(ini.ReadInteger("CTS", "Vardeko_WindowDiv", 0), upper);
        EXPECT_EQ(ini.ReadInteger("CTS", "Vardeko_Timeout", 0), 45);
        EXPECT_EQ(ini.ReadInteger("CTS", "Vardeko_TestDelay", -1), 3);
    }
    form_.reset();
    // A second open with a new divider checks that hiding the status does not overwrite it.
    ini.WriteInteger("CTS", "Vardeko_WindowDiv", 470);
    TCTSMainForm* form = Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    QTest::mouseClick(form->BTN_ShowHideStatus, Qt::LeftButton);
    EXPECT_EQ(form->BTN_ShowHideStatus->text(), QStringLiteral("Show Status"));
    // While the status is hidden the lower pane keeps only 36 pixels, so the upper pane takes the
    // rest of the splitter.
    EXPECT_EQ(form->PNL_UpperContainer->height(),
              form->SPL_UpperLower->height() - 36 - form->SPL_UpperLower->handleWidth());
    form->close();
    // The divider stored on close is still 470, not the enlarged height shown while the status was
    // hidden.
    EXPECT_EQ(ini.ReadInteger("CTS", "Vardeko_WindowDiv", 0), 470);
}

TEST_F(MainFormFixture, SplitterKeepsItsLimitsAndTheStatusButtonRestoresTheHeight) {
    TCTSMainForm* form = Open({"vardeko", "-h800"});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    const int client = form->SPL_UpperLower->height();
    const int handle = form->SPL_UpperLower->handleWidth();
    // A requested height below 459 is raised to 459; a height within the limits comes back
    // unchanged.
    EXPECT_EQ(form->SPL_UpperLowerCanResize(300), 459);
    EXPECT_EQ(form->SPL_UpperLowerCanResize(500), 500);
    // A height leaving 80 pixels or fewer below the handle is refused with -1, while 81 pixels is
    // still allowed.
    EXPECT_EQ(form->SPL_UpperLowerCanResize(client - handle - 80), -1);
    EXPECT_EQ(form->SPL_UpperLowerCanResize(client - handle - 81), client - handle - 81);

    // The height before hiding is remembered so that showing the status again can be checked to
    // restore it.
    const int before = form->PNL_UpperContainer->height();
    QTest::mouseClick(form->BTN_ShowHideStatus, Qt::LeftButton);
    EXPECT_EQ(form->SPL_UpperLowerCanResize(500), -1);  // no dragging while hidden
    QTest::mouseClick(form->BTN_ShowHideStatus, Qt::LeftButton);
    EXPECT_EQ(form->BTN_ShowHideStatus->text(), QStringLiteral("Hide Status"));
    EXPECT_EQ(form->PNL_UpperContainer->height(), before);
}

// Modifier state the form reads through Held once the reader is replaced, so each case can pretend
// which keys are down.
Qt::KeyboardModifiers g_held = Qt::NoModifier;
Qt::KeyboardModifiers Held() { return g_held; }

TEST_F(MainFormFixture, ShowPrintPacketsNeedsShiftAndCtrlAndALink) {
    // The previous reader is kept and put back at the end so other tests see the real keyboard
    // again.
    const auto previous = TCTSMainForm::SetModifierReader(&Held);
    TCTSMainForm* form = OpenConnected();
    // Disconnecting first shows that the menu item appears with Shift+Ctrl even without a link.
    form->DisconnectCOM1->trigger();  // no link
    const struct {
        Qt::KeyboardModifiers held;
        bool visible;
    } cases[] = {{Qt::NoModifier, false},
                 {Qt::ShiftModifier, false},
                 {Qt::ControlModifier, false},
                 {Qt::ShiftModifier | Qt::ControlModifier, true}};
    for (const auto& c : cases) {
        g_held = c.held;
        form->PopupMenu1Popup();
        EXPECT_EQ(form->Showprintpackets1->isVisible(), c.visible) << c.held.toInt();
    }
    // Without a link, triggering the item leaves it unchecked.
    form->Showprintpackets1->trigger();  // no link: no effect
    EXPECT_FALSE(form->Showprintpackets1->isChecked());
    form_.reset();

    TCTSMainForm* connected = OpenConnected();
    g_held = Qt::ShiftModifier | Qt::ControlModifier;
    connected->PopupMenu1Popup();
    connected->Showprintpackets1->trigger();
    EXPECT_TRUE(connected->Showprintpackets1->isChecked());
    // Checking it with a link also switches the link's own packet printing on.
    EXPECT_TRUE(connected->Link()->ShowPrintPackets());
    g_held = Qt::NoModifier;
    connected->PopupMenu1Popup();
    // Once checked, the item stays visible even when the popup opens with no modifiers held.
    EXPECT_TRUE(connected->Showprintpackets1->isVisible());  // stays once checked
    TCTSMainForm::SetModifierReader(previous);
}

// The status list keeps its newest lines behind one note; Copy takes the
// selected lines among those held, the note like any other, and "Clear
// Status" takes everything.
TEST_F(MainFormFixture, StatusListKeepsItsNewestLinesAndCopiesTheSelectedOnes) {
    TCTSMainForm* form = Open();
    platform::MessageList* list = form->LB_StatusLines;
    list->clear();
    list->SetMaxLines(3);
    for (int n = 1; n <= 6; ++n) form->OnPrintPacket("line " + std::to_string(n));
    ASSERT_EQ(list->AllLines(), QStringLiteral("... earlier lines removed\nline 4\nline 5\nline 6\n"));
    list->selectionModel()->select(list->model()->index(2, 0), QItemSelectionModel::Select);
    list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    form->Copy1->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("... earlier lines removed\r\nline 5\r\n"));
    form->OnPrintPacket("line 7");  // line 4 goes, the selected ones stay selected
    form->Copy1->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("... earlier lines removed\r\nline 5\r\n"));
    form->BTN_ClearStatus->click();
    EXPECT_EQ(list->count(), 0);
    form->Copy1->trigger();
    // After "Clear Status" Copy puts empty text on the clipboard, replacing what was there.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
}

TEST_F(MainFormFixture, InstanceMessageRestoresTheWindow) {
    TCTSMainForm* form = Open();
    // Both a minimised and a maximised window must come back to the normal state and be visible.
    for (Qt::WindowState state : {Qt::WindowMinimized, Qt::WindowMaximized}) {
        form->setWindowState(state);
        form->OnInstanceMessage();
        EXPECT_FALSE(form->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) << state;
        EXPECT_TRUE(form->isVisible());
    }
}

// ---- the parameter block

struct BlockCase {
    const char* name;
    int tab;                                        // page shown
    std::function<void(TCTSMainForm*)> set;         // what the operator does
    // Pairs of block index and expected byte; two-byte values are big-endian, e.g. bytes 15 and 16
    // = 0x07, 0xD0 give the 2000 ms time-out.
    std::vector<std::pair<size_t, uint8_t>> bytes;  // expected block bytes
    // Expected time-out in 100 ms units, the block's time-out divided by 100 (2000 ms gives 20).
    int32_t extraTimeout;
    QString shownTout;  // what ED_Tout (or the time-out edit of the page) shows afterwards
};

// Selecting all first makes the typed keys replace the edit's text instead of adding to it.
void Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

class ParameterBlock : public MainFormFixture, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(ParameterBlock, HoldsWhatTheWindowShows) {
    const BlockCase& c = GetParam();
    TCTSMainForm* form = OpenConnected();
    ASSERT_TRUE(form->TC_Pages->isVisible());
    form->TC_PagesTabs->setCurrentIndex(c.tab);
    // A selected row is needed, otherwise "Run Tests" stays disabled and the click would build
    // nothing.
    form->LV_TestList->topLevelItem(0)->setSelected(true);
    c.set(form);
    // The interceptor records every message box the click would show; the build must raise none.
    platform::MessageBoxInterceptor boxes;
    QTest::mouseClick(form->BTN_RunTests, Qt::LeftButton);
    EXPECT_TRUE(boxes.Texts().empty());
    const auto& block = form->LastBuild().block;
    for (auto [index, value] : c.bytes) EXPECT_EQ(block[index], value) << "byte " << index;
    EXPECT_EQ(form->LastBuild().extraTimeout100ms, c.extraTimeout);
    // Pages 1 and 2 show the HDCP authentication time-out edit; the other pages show ED_Tout.
    QLineEdit* shown = c.tab == 1 || c.tab == 2 ? form->ED_AuthenticationStartTO : form->ED_Tout;
    EXPECT_EQ(shown->text(), c.shownTout);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterBlock,
    ::testing::Values(
        BlockCase{
            "Defaults",
            0,
            [](TCTSMainForm*) {},
            {{0, 0}, {1, 1}, {2, 0}, {3, 0x06}, {6, 0}, {8, 0x02}, {9, 0xBC}, {10, 0}, {11, 0}, {15, 0x07}, {16, 0xD0}},
            20,
            "2000"},
        BlockCase{"EditsNormalisedBeforeTheBuild",
                  0,
                  [](TCTSMainForm* f) {
                      // Lane index 2 gives 4 in byte 1 and link rate index 1 gives 0x0A in byte 3
                      // (the defaults give 1 and 0x06).
                      f->CB_SupportTXLanes->setCurrentIndex(2);
                      f->CB_SupportTXLinkRate->setCurrentIndex(1);
                      // The expected 0x0005 and 0x04CE show 3 raised to 5 and 1234 lowered to
                      // 1230.
                      Type(f->ED_AfterHPDLow, "3");
                      Type(f->ED_AfterHPDHi, "1234");
                      // 25049 is cut to the upper limit 20000 (0x4E20), shown back in the edit,
                      // with 200 extra time-out units.
                      Type(f->ED_Tout, "25049");  // still in the edit when "Run Tests" is pressed
                  },
                  {{1, 4}, {3, 0x0A}, {8, 0}, {9, 5}, {10, 0x04}, {11, 0xCE}, {15, 0x4E}, {16, 0x20}},
                  200,
                  "20000"},
        BlockCase{"AudioPageMirrors",
                  3,
                  [](TCTSMainForm* f) {
                      f->CB_SupportTXLanes2->setCurrentIndex(1);
                      // 351 becomes 400 (0x0190), shown as "400" and giving 4 units; lane index 1
                      // on this page gives 2 in byte 1.
                      Type(f->ED_Tout2, "351");
                  },
                  {{1, 2}, {15, 0x01}, {16, 0x90}},
                  4,
                  "400"},
        BlockCase{"HdcpTimeoutTruncated",
                  1,
                  [](TCTSMainForm* f) {
                      // Checking boxes 0 and 2 sets bits 0 and 2 of byte 6, i.e. 0x05.
                      f->CH_HDCP[0]->setChecked(true);
                      f->CH_HDCP[2]->setChecked(true);
                      // Digits beyond the first decimal are dropped: 10.57 s becomes 10.5 s, 10500
                      // ms (0x2904), 105 units.
                      Type(f->ED_AuthenticationStartTO, "10.57");
                  },
                  {{6, 0x05}, {15, 0x29}, {16, 0x04}},
                  105,
                  "10.5"},
        BlockCase{"HdcpTimeoutDecimal",
                  2,
                  [](TCTSMainForm* f) { Type(f->ED_AuthenticationStartTO, "32.3"); },
                  {{6, 0}, {15, 0x7E}, {16, 0x2C}},
                  323,
                  "32.3"},
        // "-1" is read as -1 s, which the up-down keeps at its lower bound 1.0 s.
        BlockCase{"HdcpTimeoutMinusOne",
                  1,
                  [](TCTSMainForm* f) { Type(f->ED_AuthenticationStartTO, "-1"); },
                  {{15, 0x03}, {16, 0xE8}},
                  10,
                  "1.0"},
        BlockCase{"HdcpTimeoutKeptInRange",
                  2,
                  [](TCTSMainForm* f) { Type(f->ED_AuthenticationStartTO, "99"); },
                  {{15, 0xFA}, {16, 0x00}},
                  640,
                  "64.0"}),
    [](const auto& info) { return std::string(info.param.name); });

// Enter in a parameter edit moves the focus on: the time-out, the two HPD
// delays, the iteration count, "Run Tests"; a target that is hidden or
// disabled leaves the focus where it is.
TEST_F(MainFormFixture, EnterInAParameterEditMovesTheFocusOn) {
    // Each case picks a page, sets whether a row is selected, focuses one edit and presses Return
    // or Enter, then checks where the focus went.
    TCTSMainForm* form = OpenConnected();
    const struct {
        const char* from;
        const char* to;  // nullptr: the focus stays
        int tab;
        bool rowSelected;  // "Run Tests" is enabled
        Qt::Key key;
    } cases[] = {
        {"ED_Tout", "ED_AfterHPDLow", 0, true, Qt::Key_Return},
        {"ED_AfterHPDLow", "ED_AfterHPDHi", 0, true, Qt::Key_Enter},
        {"ED_AfterHPDHi", "ED_IterationCount", 0, true, Qt::Key_Return},
        {"ED_IterationCount", "BTN_RunTests", 0, true, Qt::Key_Return},
        {"ED_IterationCount", nullptr, 0, false, Qt::Key_Return},  // "Run Tests" disabled
        // The audio page's edits lead to the link layer page's, hidden there.
        {"ED_Tout2", nullptr, 3, true, Qt::Key_Return},
        {"ED_AfterHPDLow2", nullptr, 3, true, Qt::Key_Enter},
        {"ED_AfterHPDHi2", "ED_IterationCount", 3, true, Qt::Key_Return},
    };
    // Key clicks only move the focus in an active window, so the test waits for activation first.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " on page " + std::to_string(c.tab));
        form->TC_PagesTabs->setCurrentIndex(c.tab);
        // Clearing before each case keeps one case's selected row from enabling "Run Tests" in the
        // next.
        form->LV_TestList->clearSelection();
        if (c.rowSelected) form->LV_TestList->topLevelItem(0)->setSelected(true);
        ASSERT_EQ(form->BTN_RunTests->isEnabled(), c.rowSelected);
        auto* from = test_support::Probe<QWidget>(form, c.from);
        ASSERT_TRUE(from->isVisible());
        from->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), from);
        QTest::keyClick(from, c.key);
        QWidget* focus = QApplication::focusWidget();
        EXPECT_EQ(focus, c.to ? test_support::Probe<QWidget>(form, c.to) : from)
            << (focus ? focus->objectName().toStdString() : "none");
    }
}

TEST_F(MainFormFixture, RunTestsWithoutLaneCountOrLinkRateSaysSo) {
    TCTSMainForm* form = OpenConnected();
    form->LV_TestList->topLevelItem(0)->setSelected(true);
    platform::MessageBoxInterceptor boxes;
    // Index -1 leaves the combo box with no choice, which Run Tests reports instead of building.
    form->CB_SupportTXLanes->setCurrentIndex(-1);
    QTest::mouseClick(form->BTN_RunTests, Qt::LeftButton);
    form->CB_SupportTXLanes->setCurrentIndex(0);
    form->CB_SupportTXLinkRate->setCurrentIndex(-1);
    QTest::mouseClick(form->BTN_RunTests, Qt::LeftButton);
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{"Choose a max lane count first", "Choose a max link rate first"}));
    // Byte 1 would be at least 1 after any build, so 0 shows neither click built a block.
    EXPECT_EQ(form->LastBuild().block[1], 0);  // nothing built
}

}  // namespace
