// Start-up connection of the main window against the simulated instrument:
// the probe, the version requests, the comparison, the pages, the HDCP lamp,
// "Disconnect COM" and "Try Connection".
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <set>

#include "platform/gui/MessageList.h"

#include "MainFormFixture.h"
#include "cts/dialogs/TDPCD_Access.h"
#include "cts/dialogs/TOptionsForm.h"
#include "edid/ECLibrary.h"
#include "platform/MessageBox.h"
#include "platform/MessageBoxInterceptor.h"
#include "platform/gui/Lamp.h"

namespace {

using cts_test::MainFormFixture;

// Request codes the simulator counts with CountReceived: each start-up sends kProbe once, and the
// number of kVersion queries depends on the case.
constexpr uint8_t kProbe = 0xE0;
constexpr uint8_t kVersion = 0x1C;

// One start-up scenario. The first four fields set the simulator before the window opens; the rest
// give what the window must show when the start-up sequence has ended.
struct StartCase {
    const char* name;
    const char* version;
    bool obsoleteFirmware;
    // A default-constructed spec has Fault::None and leaves the version query alone. In
    // ThreeSilentThenAnswer the third member limits the fault to the first three queries, so the
    // fourth gets an answer.
    sim::FaultSpec versionFault;
    bool connected;
    const char* headline;     // when not connected
    const char* explanation;  // the explanation line at the end
    const char* warning;      // the message box, or nullptr
    // Version queries the simulator must have received. With three silent queries and then an
    // answer this is 4. It is also 4 when every query fails, because the window stops after four
    // tries. It is 0 for obsolete firmware, where the check ends before any version query.
    size_t versionRequests;
};

// Runs each StartCase against a fresh window from MainFormFixture.
class StartUpConnection : public MainFormFixture, public ::testing::WithParamInterface<StartCase> {};

// The simulator and the box interceptor are set up before Open(), because the connection sequence
// starts as soon as the window opens and may show its box during start-up.
TEST_P(StartUpConnection, EndsAsTheInstrumentAnswers) {
    const StartCase& c = GetParam();
    sim_.SetFirmwareVersion(c.version);
    sim_.SetLegacyFirmware(c.obsoleteFirmware);
    // The fault is armed only for faulty cases, so the other cases leave the simulator's version
    // handling untouched.
    if (c.versionFault.fault != sim::Fault::None) sim_.SetFault(kVersion, c.versionFault);
    platform::MessageBoxInterceptor boxes;

    TCTSMainForm* form = Open();
    if (c.connected) {
        // If the connection never comes, the headline is streamed so the failure shows why.
        ASSERT_TRUE(WaitConnected()) << form->LBL_NotConnectedHeadline->text().toStdString();
        EXPECT_FALSE(form->PNL_NotConnected->isVisible());
        EXPECT_TRUE(form->MENU_DPCDAccess->isEnabled());
        QStringList tabs;
        // The tab texts are collected in order; index 4 ("Link Training") and index 5 ("E-EDID")
        // are used by number elsewhere.
        for (int i = 0; i < form->TC_PagesTabs->count(); ++i) tabs << form->TC_PagesTabs->tabText(i);
        EXPECT_EQ(tabs, (QStringList{"Link Layer Tests", "HDCP Tests (for Transmitters)", "HDCP Tests (for Repeaters)",
                                     "Audio Tests", "Link Training", "E-EDID"}));
        EXPECT_EQ(form->TC_PagesTabs->currentIndex(), 0);
        // A successful start fills the test list with 35 rows.
        EXPECT_EQ(form->LV_TestList->topLevelItemCount(), 35);
        EXPECT_TRUE(form->Link()->StatusPollEnabled());
        EXPECT_TRUE(form->VersionKnown());
        const auto& chars = form->VersionCharacters();
        // The raw version bytes are compared byte for byte. In the 8-bit case "\x92\x96\xE9" stays
        // as those three bytes here, while the explanation line shows them decoded as
        // Windows-1252.
        EXPECT_EQ(std::string(chars.begin(), chars.end()), c.version);
    } else {
        // In a failed start, the enabled "Try Connection" button marks the end of the sequence;
        // the panel texts are only final after that.
        ASSERT_TRUE(WaitFor([&] { return form->BTN_TryConnection->isEnabled(); }));
        EXPECT_EQ(form->LBL_NotConnectedHeadline->text().toStdString(), c.headline);
        EXPECT_TRUE(form->PNL_NotConnected->isVisible());
        EXPECT_FALSE(form->TC_Pages->isVisible());
        EXPECT_FALSE(form->MENU_DPCDAccess->isEnabled());
        // VersionKnown is checked only where no version query was answered: no query was sent
        // (obsolete firmware), or a fault hit the query (silence or refusal).
        if (c.versionRequests == 0 || c.versionFault.fault != sim::Fault::None) {
            EXPECT_FALSE(form->VersionKnown());  // no query succeeded
        }
    }
    // The explanation line is checked in both branches. When connected it names the detected
    // version, for example "341" gives "Firmware V3.4.1 Detected...".
    EXPECT_EQ(form->LB_NotConnected->text().toStdString(), c.explanation);
    std::vector<std::string> expectedBoxes;
    if (c.warning) expectedBoxes.push_back(c.warning);
    // With no warning the expected list is empty, so any box shown during start-up fails the case.
    EXPECT_EQ(boxes.Texts(), expectedBoxes);
    // Each case, successful or not, sends exactly one probe.
    EXPECT_EQ(sim_.CountReceived(kProbe), 1u);
    EXPECT_EQ(sim_.CountReceived(kVersion), c.versionRequests);
}

// Shared by the NoAnswer case and by the missing-port test, which must end with the same
// explanation.
const char* const kNoResponseHint =
    "Verify connections, COM port selection and update Firmware \"Tools->Firmware Update\".";

// Each character of the version becomes one dotted part: "340" gives V3.4.0 and "3b1" gives
// V3.b.1. Any text other than "341" gets the update warning, with the detected text inside the
// box. Test names come from the name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpConnection,
    ::testing::Values(
        StartCase{"Expected", "341", false, {}, true, nullptr, "Firmware V3.4.1 Detected...", nullptr, 1},
        StartCase{"OlderVersionWarns",
                  "340",
                  false,
                  {},
                  true,
                  nullptr,
                  "Firmware V3.4.0 Detected...",
                  "This CTS GUI application is designed to work with firmware V3.4.1 (V3.4.0 detected)\r\n"
                  "Firmware update is strongly recommended!",
                  1},
        StartCase{"NonDigitVersionWarns",
                  "3b1",
                  false,
                  {},
                  true,
                  nullptr,
                  "Firmware V3.b.1 Detected...",
                  "This CTS GUI application is designed to work with firmware V3.4.1 (V3.b.1 detected)\r\n"
                  "Firmware update is strongly recommended!",
                  1},
        // The version characters are the instrument's 8-bit text: Windows-1252
        // in the explanation line and in the box alike.
        StartCase{"EightBitVersionReadsAsWindows1252",
                  "\x92\x96\xE9",
                  false,
                  {},
                  true,
                  nullptr,
                  "Firmware V\u2019.\u2013.\u00E9 Detected...",
                  "This CTS GUI application is designed to work with firmware V3.4.1 (V\u2019.\u2013.\u00E9 "
                  "detected)\r\nFirmware update is strongly recommended!",
                  1},
        StartCase{"ThreeSilentThenAnswer",
                  "341",
                  false,
                  {sim::Fault::Silent, 0, 3},
                  true,
                  nullptr,
                  "Firmware V3.4.1 Detected...",
                  nullptr,
                  4},
        StartCase{"ObsoleteFirmware",
                  "341",
                  true,
                  {},
                  false,
                  "Obsolete firmware detected.",
                  "Please, update firmware \"Tools->Firmware Update\".",
                  nullptr,
                  0},
        StartCase{"NoAnswer",
                  "341",
                  false,
                  {sim::Fault::Silent},
                  false,
                  "Firmware check failed: No Response received",
                  kNoResponseHint,
                  nullptr,
                  4},
        StartCase{"Refused",
                  "341",
                  false,
                  {sim::Fault::Refuse},
                  false,
                  "Firmware check failed: Request refused",
                  "Update firmware \"Tools->Firmware Update\", and restart the TE.",
                  nullptr,
                  4}),
    [](const auto& info) { return std::string(info.param.name); });

// A port that is not there: the link says so in the status list, every
// request goes unanswered and the check fails with the no-response texts.
TEST_F(MainFormFixture, MissingPortFailsTheCheckAsNoResponse) {
    // The interceptor exists before Open(), so the link's error box during start-up is recorded
    // rather than shown.
    platform::MessageBoxInterceptor boxes;
    // The stored port is a path inside the test's config directory that is never created, so
    // opening it fails.
    StorePort(config_.filePath(QStringLiteral("no-such-port")).toStdString());
    TCTSMainForm* form = Open();
    ASSERT_TRUE(WaitFor([&] { return form->BTN_TryConnection->isEnabled(); }));
    // The port failure gives exactly one box. The failed check that follows shows its texts only
    // on the panel.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Failed to open port"});
    // The link knows no window: its error box sits on the main window and
    // bears the program's title.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].icon, platform::MsgIcon::Error);
    EXPECT_EQ(boxes.Boxes()[0].owner, form);
    // The box's title is the program's title, even though the link that raised it has no window of
    // its own.
    EXPECT_EQ(boxes.Boxes()[0].title, "Merovan Vardeko");
    EXPECT_EQ(form->LBL_NotConnectedHeadline->text(), QStringLiteral("Firmware check failed: No Response received"));
    EXPECT_EQ(form->LB_NotConnected->text().toStdString(), kNoResponseHint);
}

// No port stored: the panel asks for one, the port dialog runs, and
// nothing is opened before it has ended.
TEST_F(MainFormFixture, NoStoredPortAsksForOne) {
    // With no stored port, start-up goes to the port dialog instead of opening a link.
    ForgetPort();
    std::string headline, explanation;
    // The callback runs while the port dialog is up. It captures the panel texts and checks that
    // no link exists at that moment, which proves the panel is set and nothing is opened before
    // the dialog ends.
    AnswerNextDialog(QDialog::Rejected, [&](QDialog*) {
        headline = form_->LBL_NotConnectedHeadline->text().toStdString();
        explanation = form_->LB_NotConnected->text().toStdString();
        EXPECT_EQ(form_->Link(), nullptr);
    });
    TCTSMainForm* form = Open();
    // answered_ is set once the fixture has answered the dialog.
    ASSERT_TRUE(WaitFor([&] { return answered_ != nullptr; }));
    EXPECT_EQ(headline, "No COM communications port selected.");
    EXPECT_EQ(explanation, "Please, Use \"Tools->Options\" to select a communications port");
    EXPECT_EQ(form->Link(), nullptr);
}

// Lamp colours as 0x00BBGGRR.
QColor Bgr(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// The lamp's fill and outline as one pair of 0x00BBGGRR colours.
std::pair<QRgb, QRgb> LampLook(const platform::Lamp* lamp) { return {lamp->Color().rgb(), lamp->Outline().rgb()}; }
// Turns a pair of 0x00BBGGRR values into the QRgb pair that LampLook returns. For example
// Bgr(0x40E040) takes red 0x40 from the low byte, green 0xE0 from the middle byte and blue 0x40
// from the high byte, which gives a green.
std::pair<QRgb, QRgb> Look(uint32_t fill, uint32_t outline) { return {Bgr(fill).rgb(), Bgr(outline).rgb()}; }

TEST_F(MainFormFixture, HdcpLampBlinksGreenWhileAuthenticatedAndGreyOtherwise) {
    // With status byte 1 reported, the lamp is expected to blink in the green looks.
    sim_.SetStatusByte(1);
    TCTSMainForm* form = OpenConnected();
    ASSERT_TRUE(form->TC_Pages->isVisible());
    // Both phases of each look, the outline in the lighter shade of the fill.
    const std::set<std::pair<QRgb, QRgb>> greens = {Look(0x40E040, 0x60D060), Look(0x5FFF5F, 0x7FEF7F)};
    const std::set<std::pair<QRgb, QRgb>> greys = {Look(0x404040, 0x606060), Look(0x5F5F5F, 0x7F7F7F)};
    std::set<std::pair<QRgb, QRgb>> seen;
    // The lamp is sampled on each poll until both green phases have been seen. Seeing both phases
    // is what proves it blinks rather than holding one colour.
    ASSERT_TRUE(WaitFor([&] {
        seen.insert(LampLook(form->HDCP_Led));
        return seen.count(*greens.begin()) && seen.count(*greens.rbegin());
    })) << seen.size()
        << " looks seen";

    // Status byte 0 must turn the lamp to the grey looks.
    sim_.SetStatusByte(0);
    std::set<std::pair<QRgb, QRgb>> later;
    ASSERT_TRUE(WaitFor([&] {
        later.insert(LampLook(form->HDCP_Led));
        return later.count(*greys.begin()) && later.count(*greys.rbegin());
    })) << later.size()
        << " looks seen";
    // Every look shown is one of the four: no fill ever has a black outline.
    for (const auto& look : later) EXPECT_TRUE(greens.count(look) || greys.count(look)) << std::hex << look.first;
}

TEST_F(MainFormFixture, DisconnectThenTryConnectionReopensThePort) {
    TCTSMainForm* form = OpenConnected();
    ASSERT_TRUE(form->TC_Pages->isVisible());
    // Triggering the menu action takes the same path as a user choosing "Disconnect COM". The link
    // is freed at once, inside the call.
    form->DisconnectCOM1->trigger();
    EXPECT_EQ(form->Link(), nullptr);
    EXPECT_FALSE(form->TC_Pages->isVisible());
    EXPECT_TRUE(form->PNL_NotConnected->isVisible());
    EXPECT_EQ(form->LBL_NotConnectedHeadline->text(), QStringLiteral("COM Port disconnect by user request"));
    EXPECT_EQ(form->LB_NotConnected->text(), QStringLiteral("Click 'Try connection' to reconnect ..."));
    EXPECT_TRUE(form->BTN_TryConnection->isEnabled());
    EXPECT_FALSE(form->MENU_DPCDAccess->isEnabled());

    // Clearing the counts means the probe count below covers only the reconnection.
    sim_.ClearReceived();
    QTest::mouseClick(form->BTN_TryConnection, Qt::LeftButton);
    // The button is disabled as soon as it is clicked, before the new sequence has ended, so a
    // second click cannot start another one.
    EXPECT_FALSE(form->BTN_TryConnection->isEnabled());
    ASSERT_TRUE(WaitConnected());
    EXPECT_EQ(sim_.CountReceived(kProbe), 1u);
    EXPECT_TRUE(form->MENU_DPCDAccess->isEnabled());
}

TEST_F(MainFormFixture, ReconnectIsQueuedAndStoresThePort) {
    TCTSMainForm* form = OpenConnected();
    ASSERT_TRUE(form->TC_Pages->isVisible());
    // With the stored port forgotten, the settings read at the end shows that the reconnection
    // itself stores the port it opened.
    ForgetPort();
    sim_.ClearReceived();
    // Reconnect only queues the reconnection; the check on the next line depends on that.
    form->Reconnect();
    // Nothing happens inside the call: the pages are still up.
    EXPECT_TRUE(form->TC_Pages->isVisible());
    ASSERT_TRUE(WaitFor([&] { return sim_.CountReceived(kProbe) == 1; }));
    ASSERT_TRUE(WaitConnected());
    EXPECT_EQ(Settings().ReadString(TCTSMainForm::kSection, "Vardeko_COM_Device", ""), sim_.SlavePath());
}

// With nothing selected in the options dialog (the stored port was absent
// when it was confirmed, or a port reset failed) a reconnection opens the
// port the window opened last and keeps it stored.
TEST_F(MainFormFixture, ReconnectWithNoPortSelectedKeepsThePortOpenedLast) {
    TCTSMainForm* form = OpenConnected();
    ASSERT_TRUE(form->TC_Pages->isVisible());
    platform::MessageBoxInterceptor boxes;
    // Index -1 leaves the port combo with no selection, so the options dialog names no device.
    dialogs_.options->CB_ComSelect->setCurrentIndex(-1);
    ASSERT_EQ(dialogs_.options->GetSelectedDevice(), "");
    sim_.ClearReceived();
    form->Reconnect();
    ASSERT_TRUE(WaitFor([&] { return sim_.CountReceived(kProbe) == 1; }));
    ASSERT_TRUE(WaitConnected());
    EXPECT_EQ(form->ComDevice(), sim_.SlavePath());
    // The default "none" makes a missing key fail the check instead of matching by chance.
    EXPECT_EQ(Settings().ReadString(TCTSMainForm::kSection, "Vardeko_COM_Device", "none"), sim_.SlavePath());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
}

// A link whose worker thread cannot start, at start-up, on "Try Connection"
// and on a reconnection: each time the window is left not connected, the
// panel names the failure (no box repeats it) and "Try Connection" works.
TEST_F(MainFormFixture, ALinkThatCannotStartLeavesTryConnectionUsable) {
    // The destructor resets the failure count even if an assertion ends the test early, so later
    // tests start their links normally.
    struct Reset {
        ~Reset() { MV_Comm::FailNextWorkerStarts(0); }
    } reset;
    platform::MessageBoxInterceptor boxes;
    const auto expectNotConnected = [&](TCTSMainForm* form) {
        EXPECT_EQ(form->Link(), nullptr);
        EXPECT_TRUE(form->PNL_NotConnected->isVisible());
        EXPECT_FALSE(form->TC_Pages->isVisible());
        EXPECT_TRUE(form->BTN_TryConnection->isEnabled());
        EXPECT_FALSE(form->MENU_DPCDAccess->isEnabled());
        EXPECT_EQ(form->LBL_NotConnectedHeadline->text().toStdString().rfind(
                      "COM Port connection failed with message 'link worker thread", 0),
                  0u)
            << form->LBL_NotConnectedHeadline->text().toStdString();
        EXPECT_EQ(form->LB_NotConnected->text(),
                  QStringLiteral("Check connections, close other applications that might use the port or "
                                 "select another COM port."));
    };

    // Two failures cover the start-up link and the first "Try Connection"; the third start, on the
    // second click, succeeds.
    MV_Comm::FailNextWorkerStarts(2);
    TCTSMainForm* form = Open();
    expectNotConnected(form);
    QTest::mouseClick(form->BTN_TryConnection, Qt::LeftButton);
    expectNotConnected(form);

    QTest::mouseClick(form->BTN_TryConnection, Qt::LeftButton);
    ASSERT_TRUE(WaitConnected());

    // One more failure is armed for the reconnection below.
    MV_Comm::FailNextWorkerStarts(1);
    form->Reconnect();
    // Reconnect is queued, so the test waits for the link to be gone and the button to be enabled
    // again.
    ASSERT_TRUE(WaitFor([&] { return form->Link() == nullptr && form->BTN_TryConnection->isEnabled(); }));
    expectNotConnected(form);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
    // The probe counts are never cleared in this test, so the single probe shows that no failed
    // link sent anything.
    EXPECT_EQ(sim_.CountReceived(kProbe), 1u);  // only the one link that started
}

// ---- the window's own requests while the connection sequence is out

constexpr uint8_t kLinkStatus = 0x19, kDpcdRead = 0x1A, kEdidRead = 0x16;

// A request of the window asked for while the sequence's version query waits
// for its reply, and the same request once the pages are open. None of them
// meets the busy link: their controls are disabled during the sequence, and
// a request asked for directly sends nothing and shows nothing.
struct DuringSequenceCase {
    const char* name;
    // The request code whose count must not grow while the version reply is held.
    uint8_t code;  // the request that must not go out during the sequence (none more of it)
    // Runs while the start-up version query waits for its reply.
    std::function<void(TCTSMainForm*, TDPCD_Access*)> during;
    // Runs once the window is connected and checks that the same request now works.
    std::function<void(TCTSMainForm*, TDPCD_Access*)> after;
};
// Makes gtest print a case by its name instead of its raw bytes.
void PrintTo(const DuringSequenceCase& c, std::ostream* os) { *os << c.name; }

class WhileTheSequenceIsOut : public MainFormFixture, public ::testing::WithParamInterface<DuringSequenceCase> {};

TEST_P(WhileTheSequenceIsOut, NoRequestOfTheWindowMeetsTheBusyLink) {
    const DuringSequenceCase& c = GetParam();
    // Gives the DPCD case a known byte, which the after step expects to read back as "$41".
    sim_.SetDpcd(0x0002, 0x41);
    // The first version reply is held, so the connection sequence stays out until ReleaseHeld().
    sim_.SetFault(kVersion, {sim::Fault::Hold, 0, 1});
    platform::MessageBoxInterceptor boxes;
    TCTSMainForm* form = Open();
    ASSERT_TRUE(WaitFor([this] { return sim_.HeldCount() == 1; }));
    TDPCD_Access* dpcd = dialogs_.dpcd;
    // The count is taken before the during step, so only requests made by that step are measured.
    const size_t before = sim_.CountReceived(c.code);
    c.during(form, dpcd);
    EXPECT_EQ(sim_.CountReceived(c.code), before);
    // The streamed front() is evaluated only when the expectation fails, that is when the list is
    // not empty.
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();

    sim_.ReleaseHeld();
    ASSERT_TRUE(WaitConnected());
    c.after(form, dpcd);
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
    // The version query of the start-up sequence is the only one sent, including in the RunTests
    // case.
    EXPECT_EQ(sim_.CountReceived(kVersion), 1u) << "the sequence's query only";
    // An open DPCD dialog is closed before the window is torn down.
    if (dpcd->isVisible()) dpcd->BTN_CloseClick();
}

INSTANTIATE_TEST_SUITE_P(
    Requests, WhileTheSequenceIsOut,
    ::testing::Values(DuringSequenceCase{"UpdateStatus", kLinkStatus,
                                         [](TCTSMainForm* form, TDPCD_Access*) {
                                             // The control is disabled during the sequence. The
                                             // handler is then called directly to show that it
                                             // sends nothing.
                                             EXPECT_FALSE(form->BTN_UpdateLinkTraining->isEnabled());
                                             form->BTN_UpdateLinkTrainingClick();
                                         },
                                         [](TCTSMainForm* form, TDPCD_Access*) {
                                             EXPECT_TRUE(form->BTN_UpdateLinkTraining->isEnabled());
                                             // Index 4 is the "Link Training" page, where the
                                             // button is clicked.
                                             form->TC_PagesTabs->setCurrentIndex(4);
                                             QTest::mouseClick(form->BTN_UpdateLinkTraining, Qt::LeftButton);
                                             // The button disables itself while its request is
                                             // out; its return to enabled marks the end of that
                                             // request.
                                             EXPECT_TRUE(test_support::WaitFor(
                                                 [form] { return form->BTN_UpdateLinkTraining->isEnabled(); }));
                                         }},
                      DuringSequenceCase{"DpcdDialog", kDpcdRead,
                                         [](TCTSMainForm* form, TDPCD_Access* dpcd) {
                                             form->MENU_DPCDAccessClick();
                                             // Address "2" is the DPCD address the simulator was
                                             // given 0x41 for.
                                             dpcd->ED_Address->setText(QStringLiteral("2"));
                                             EXPECT_FALSE(dpcd->BTN_Read->isEnabled());
                                             EXPECT_FALSE(dpcd->BTN_Write->isEnabled());
                                             QTest::mouseClick(dpcd->BTN_Read, Qt::LeftButton);
                                             // The dropped read must not report a failure in the
                                             // dialog's status line.
                                             EXPECT_FALSE(dpcd->LBL_Status->text().contains(QStringLiteral("Failed")))
                                                 << dpcd->LBL_Status->text().toStdString();
                                         },
                                         [](TCTSMainForm* form, TDPCD_Access* dpcd) {
                                             form->MENU_DPCDAccessClick();
                                             ASSERT_TRUE(dpcd->BTN_Read->isEnabled());
                                             QTest::mouseClick(dpcd->BTN_Read, Qt::LeftButton);
                                             EXPECT_TRUE(test_support::WaitFor([dpcd] {
                                                 return dpcd->LBL_Status->text() ==
                                                        QStringLiteral("Previous Op: Read $0002 (=$41)");
                                             })) << dpcd->LBL_Status->text().toStdString();
                                         }},
                      DuringSequenceCase{"RunTests", kVersion,
                                         // The run's firmware check would be a second version query.
                                         [](TCTSMainForm* form, TDPCD_Access*) { form->BTN_RunTestsClick(); },
                                         [](TCTSMainForm* form, TDPCD_Access*) { EXPECT_FALSE(form->Running()); }},
                      DuringSequenceCase{
                          "ReadEdid", kEdidRead,
                          [](TCTSMainForm* form, TDPCD_Access*) {
                              // The editor's read event is sent directly, since the E-EDID page is
                              // not shown during the sequence. The transfer must end at once
                              // without sending anything.
                              TCTSMainForm::OnEdidEditorEvent(form, EC_HOST_READ_EDID, 0, nullptr);
                              EXPECT_TRUE(test_support::WaitFor([form] { return !form->EdidTransferActive(); }));
                          },
                          [](TCTSMainForm* form, TDPCD_Access*) { EXPECT_FALSE(form->EdidTransferActive()); }}),
    [](const auto& info) { return std::string(info.param.name); });

// OnPrintPacket is fed 8-bit bytes 0x92 and 0x96. The status list must show them decoded as
// Windows-1252: a right single quote and an en dash.
TEST_F(MainFormFixture, PrintPacketsReachTheStatusListInWindows1252) {
    TCTSMainForm* form = OpenConnected();
    form->OnPrintPacket("R0\x92 read \x96 ok");
    ASSERT_GT(form->LB_StatusLines->count(), 0);
    EXPECT_EQ(form->LB_StatusLines->Line(form->LB_StatusLines->count() - 1),
              QString::fromUtf8("R0\u2019 read \u2013 ok"));
}

}  // namespace
