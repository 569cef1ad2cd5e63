// "Run Tests" whose start cannot go out at once: a DPCD read or the
// link-status query is out (the simulated instrument holds its reply), or the
// run's own firmware check is. The start belongs to the click: "Run Tests" is
// disabled at once, and the page, the selected rows, the parameter block and
// the iteration count of the click are what the run sends, whatever the
// operator changes before the link is free for it. A click on the list
// meanwhile enables "Run Tests" again, and then no run starts; a second
// "Run Tests" after it makes that click's choice the run's. A list left with
// no row selected after that click (by a click or a page change) disables
// "Run Tests", and the start stays undone. "Disconnect COM" meanwhile drops the start; the next link runs
// the next click's run. A start that meets a start already waiting is
// refused: "Run Tests" stays usable and nothing is sent for it.
#include <QComboBox>
#include <QLineEdit>

#include <ostream>

#include "RunFixture.h"
#include "cts/dialogs/TDPCD_Access.h"
#include "support/EdidFixtures.h"

namespace {

using cts_test::RunFixture;

constexpr uint8_t kVersion = 0x1C, kDpcdRead = 0x1A, kLinkStatus = 0x19;
constexpr int kLinkLayerTab = 0, kHdcpTab = 1, kAudioTab = 3, kLinkTrainingTab = 4, kEdidTab = 5;
const std::string kComplete = "Testing Sequence Complete.";

enum class Holder { DpcdRead, LinkStatus, OwnFirmwareCheck };
enum class Meanwhile {
    SwitchPageAndEditControls,  // no click on the list: the click's run goes on
    ClickRowOnOtherPage,        // "Run Tests" enabled again: no run
    ClickRowThenRunTestsAgain,  // the second click's run
    ClickRowThenSelectNone,     // "Run Tests" disabled again: still no run
    ClickRowThenSwitchPage,     // the new page's list has no row selected: as above
    DisconnectCom,              // the start goes with the link
};

// What became of the click's start.
enum class Outcome { FirstClicksRun, SecondClicksRun, NoRun, LinkGone };

Outcome OutcomeOf(Meanwhile m) {
    switch (m) {
        case Meanwhile::SwitchPageAndEditControls:
            return Outcome::FirstClicksRun;
        case Meanwhile::ClickRowThenRunTestsAgain:
            return Outcome::SecondClicksRun;
        case Meanwhile::ClickRowOnOtherPage:
        case Meanwhile::ClickRowThenSelectNone:
        case Meanwhile::ClickRowThenSwitchPage:
            return Outcome::NoRun;
        case Meanwhile::DisconnectCom:
            return Outcome::LinkGone;
    }
    return Outcome::NoRun;
}

struct StartCase {
    Holder holder;
    Meanwhile meanwhile;
};

const char* NameOf(Holder h) {
    switch (h) {
        case Holder::DpcdRead:
            return "DpcdRead";
        case Holder::LinkStatus:
            return "LinkStatus";
        case Holder::OwnFirmwareCheck:
            return "OwnFirmwareCheck";
    }
    return "";
}
const char* NameOf(Meanwhile m) {
    switch (m) {
        case Meanwhile::SwitchPageAndEditControls:
            return "SwitchPageAndEditControls";
        case Meanwhile::ClickRowOnOtherPage:
            return "ClickRowOnOtherPage";
        case Meanwhile::ClickRowThenRunTestsAgain:
            return "ClickRowThenRunTestsAgain";
        case Meanwhile::ClickRowThenSelectNone:
            return "ClickRowThenSelectNone";
        case Meanwhile::ClickRowThenSwitchPage:
            return "ClickRowThenSwitchPage";
        case Meanwhile::DisconnectCom:
            return "DisconnectCom";
    }
    return "";
}
void PrintTo(const StartCase& c, std::ostream* os) { *os << NameOf(c.holder) << "_" << NameOf(c.meanwhile); }

class RunStartThatWaits : public RunFixture, public ::testing::WithParamInterface<StartCase> {
protected:
    // Puts the holder's request out, its reply held back.
    void PutHolderOut(TCTSMainForm* form) {
        switch (GetParam().holder) {
            case Holder::DpcdRead: {
                sim_.SetFault(kDpcdRead, {sim::Fault::Hold, 0, 1});
                form->MENU_DPCDAccess->trigger();
                dialogs_.dpcd->ED_Address->setText(QStringLiteral("0001"));
                QTest::mouseClick(dialogs_.dpcd->BTN_Read, Qt::LeftButton);
                ASSERT_TRUE(WaitFor([this] { return sim_.HeldCount() == 1; }));
                break;
            }
            case Holder::LinkStatus:
                sim_.SetFault(kLinkStatus, {sim::Fault::Hold, 0, 1});
                form->TC_PagesTabs->setCurrentIndex(kLinkTrainingTab);
                QTest::mouseClick(form->BTN_UpdateLinkTraining, Qt::LeftButton);
                ASSERT_TRUE(WaitFor([this] { return sim_.HeldCount() == 1; }));
                break;
            case Holder::OwnFirmwareCheck:
                // Nothing: the run's firmware check is out from the click on,
                // and its completion cannot come before the event loop's next
                // turn, so what the operator does right after the click is
                // done while it is out.
                break;
        }
    }

    // What the operator does before the link is free for the run.
    void Act(TCTSMainForm* form) {
        switch (GetParam().meanwhile) {
            case Meanwhile::SwitchPageAndEditControls:
                form->TC_PagesTabs->setCurrentIndex(kAudioTab);
                form->CB_SupportTXLanes->setCurrentIndex(0);
                form->UD_IterationCount->setValue(1);
                break;
            case Meanwhile::ClickRowOnOtherPage:
                Select(form, {1}, kAudioTab);
                ASSERT_TRUE(form->BTN_RunTests->isEnabled());
                break;
            case Meanwhile::ClickRowThenRunTestsAgain:
                Select(form, {1}, kAudioTab);
                form->CB_SupportTXLanes->setCurrentIndex(0);
                form->UD_IterationCount->setValue(1);
                // A click that serves no events, as the first: with the run's
                // own firmware check out, its completion cannot come first.
                form->BTN_RunTests->click();
                EXPECT_FALSE(form->BTN_RunTests->isEnabled());
                secondBlock_ = form->LastBuild().block;
                break;
            case Meanwhile::ClickRowThenSelectNone:
                Select(form, {1}, kAudioTab);
                ASSERT_TRUE(form->BTN_RunTests->isEnabled());
                Select(form, {}, kAudioTab);
                ASSERT_FALSE(form->BTN_RunTests->isEnabled());
                break;
            case Meanwhile::ClickRowThenSwitchPage:
                Select(form, {1}, kAudioTab);
                ASSERT_TRUE(form->BTN_RunTests->isEnabled());
                form->TC_PagesTabs->setCurrentIndex(kHdcpTab);
                ASSERT_FALSE(form->BTN_RunTests->isEnabled());
                break;
            case Meanwhile::DisconnectCom:
                form->DisconnectCOM1->trigger();
                ASSERT_EQ(form->Link(), nullptr);
                break;
        }
    }

    std::array<uint8_t, TestParameterBlock::kSize> secondBlock_{};
};

TEST_P(RunStartThatWaits, RunsWhatTheClickChose) {
    const StartCase& c = GetParam();
    TCTSMainForm* form = OpenForRuns();
    ASSERT_TRUE(form->TC_Pages->isVisible());
    sim_.ClearReceived();
    PutHolderOut(form);
    if (HasFatalFailure()) return;

    // Link layer row 5, two lanes, two iterations.
    Select(form, {5}, kLinkLayerTab);
    form->CB_SupportTXLanes->setCurrentIndex(1);
    form->UD_IterationCount->setValue(2);
    platform::MessageBoxInterceptor boxes;
    form->BTN_RunTests->click();
    EXPECT_FALSE(form->BTN_RunTests->isEnabled()) << "the start is under way from the click";
    const auto clickBlock = form->LastBuild().block;
    Act(form);
    if (HasFatalFailure()) return;
    sim_.ReleaseHeld();

    const Outcome outcome = OutcomeOf(c.meanwhile);
    if (outcome == Outcome::LinkGone) {
        // No check goes out for a start that waited; one out goes with its
        // link (which may be freed before it has put it on the line).
        // Nothing of the start is left: the next link runs the next click's
        // run.
        if (c.holder == Holder::OwnFirmwareCheck) {
            EXPECT_LE(sim_.CountReceived(kVersion), 1u);
        } else {
            EXPECT_EQ(sim_.CountReceived(kVersion), 0u);
        }
        EXPECT_FALSE(form->Running());
        EXPECT_TRUE(tests_.Started().empty());
        EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
        QTest::mouseClick(form->BTN_TryConnection, Qt::LeftButton);
        ASSERT_TRUE(WaitConnected());
        Select(form, {1});
        ASSERT_TRUE(RunToEnd(form, boxes));
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kComplete});
        EXPECT_EQ(tests_.Started(), std::vector<int>{1});
        return;
    }
    // The run's firmware check goes out once the held request has ended.
    ASSERT_TRUE(WaitFor([this] { return sim_.CountReceived(kVersion) == 1; }));
    if (outcome == Outcome::NoRun) {
        // Its completion is delivered before the link serves another.
        ASSERT_TRUE(SettleLink(form));
        EXPECT_TRUE(tests_.Started().empty());
        EXPECT_FALSE(form->Running());
        EXPECT_TRUE(form->BTN_RunTests->isVisible());
        // "Run Tests" as the list left it, on the page the operator left.
        EXPECT_EQ(form->BTN_RunTests->isEnabled(), c.meanwhile == Meanwhile::ClickRowOnOtherPage);
        EXPECT_EQ(form->TC_PagesTabs->currentIndex(),
                  c.meanwhile == Meanwhile::ClickRowThenSwitchPage ? kHdcpTab : kAudioTab);
        EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
        return;
    }
    ASSERT_TRUE(WaitEnded(form, boxes));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kComplete});
    EXPECT_EQ(sim_.CountReceived(kVersion), 1u) << "one firmware check for the run";

    const bool second = outcome == Outcome::SecondClicksRun;
    const int testId = second ? 65 : 5;
    const auto& block = second ? secondBlock_ : clickBlock;
    EXPECT_EQ(tests_.Started(), std::vector<int>(second ? 1 : 2, testId));
    for (const sim::Bytes& start : ReceivedOf(kStart)) {
        ASSERT_EQ(start.size(), 3 + block.size());
        EXPECT_EQ(sim::Bytes(start.begin() + 3, start.end()), sim::Bytes(block.begin(), block.end()));
    }
    const std::string running = second ? "Running test 1 ..." : "Running test 5 ...";
    const auto lines = StatusLines(form);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), running), second ? 1 : 2);
    // The header names the lanes chosen for the run.
    const UCTSTest* record = RecordOf(form, testId);
    ASSERT_NE(record, nullptr);
    ASSERT_GE(record->Log().size(), 4u);
    EXPECT_EQ(record->Log()[3], second ? "Max lane count: 1 Lane, Max link rate: Low 1.62 Gbps"
                                       : "Max lane count: 2 Lanes, Max link rate: Low 1.62 Gbps");
    // The run's page is shown, with the run's row selected again.
    EXPECT_EQ(form->TC_PagesTabs->currentIndex(), second ? kAudioTab : kLinkLayerTab);
    const QList<QTreeWidgetItem*> selected = form->LV_TestList->selectedItems();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(form->LV_TestList->indexOfTopLevelItem(selected[0]), second ? 0 : 4);
}

std::vector<StartCase> AllCases() {
    std::vector<StartCase> cases;
    for (Holder h : {Holder::DpcdRead, Holder::LinkStatus, Holder::OwnFirmwareCheck})
        for (Meanwhile m : {Meanwhile::SwitchPageAndEditControls, Meanwhile::ClickRowOnOtherPage,
                            Meanwhile::ClickRowThenRunTestsAgain, Meanwhile::ClickRowThenSelectNone,
                            Meanwhile::ClickRowThenSwitchPage, Meanwhile::DisconnectCom})
            cases.push_back({h, m});
    return cases;
}

// A DPCD read is out (its reply held back) and a confirmed E-EDID write waits
// for it: "Run Tests" then finds a start already waiting and is refused. It
// is usable again at once, nothing is sent for it, the write goes out when
// the read has ended, and a later "Run Tests" runs.
TEST_F(RunFixture, RunTestsMeetingAWaitingWriteIsRefusedAndStaysUsable) {
    constexpr uint8_t kEdidWrite = 0x17;
    TCTSMainForm* form = OpenForRuns();
    ASSERT_TRUE(form->TC_Pages->isVisible());
    edid_fixtures::Block base = edid_fixtures::DigitalBase14();
    base[126] = 0;
    edid_fixtures::FixChecksum(base);
    ECClearBlocks(form->EdidHandle());
    ASSERT_GE(ECAddBlock(form->EdidHandle(), base.data(), 128), 0);
    platform::MessageBoxInterceptor boxes(platform::MsgResult::Yes);
    form->MENU_DPCDAccess->trigger();
    dialogs_.dpcd->ED_Address->setText(QStringLiteral("0001"));
    sim_.SetFault(kDpcdRead, {sim::Fault::Hold, 0, 1});
    QTest::mouseClick(dialogs_.dpcd->BTN_Read, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([this] { return sim_.HeldCount() == 1; }));
    sim_.ClearReceived();
    form->TC_PagesTabs->setCurrentIndex(kEdidTab);
    QTest::mouseClick(test_support::Probe<QPushButton>(form, "BTN_WriteEDID"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return boxes.Texts().size() == 1; })) << "the write's question";
    ASSERT_TRUE(form->EdidTransferActive());

    Select(form, {5}, kLinkLayerTab);
    form->UD_IterationCount->setValue(1);
    form->BTN_RunTests->click();
    EXPECT_TRUE(form->BTN_RunTests->isEnabled()) << "the refused start leaves \"Run Tests\" usable";
    EXPECT_FALSE(form->Running());

    sim_.ReleaseHeld();
    ASSERT_TRUE(WaitFor([&] { return !form->EdidTransferActive(); }));
    ASSERT_TRUE(SettleLink(form));
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{"This operation will over-write the E-EDID in the attached SINK device.\r\nThe "
                                        "existing data will be lost.\r\n\r\nWrite E-EDID?",
                                        "Completed succesfully"}));
    EXPECT_EQ(sim_.CountReceived(kEdidWrite), 1u);
    EXPECT_EQ(sim_.CountReceived(kVersion), 1u) << "only the test's own request";
    EXPECT_TRUE(tests_.Started().empty());
    EXPECT_FALSE(form->Running());
    EXPECT_TRUE(form->BTN_RunTests->isEnabled());

    boxes.Clear();
    ASSERT_TRUE(RunToEnd(form, boxes));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kComplete});
    EXPECT_EQ(tests_.Started(), std::vector<int>{5});
}

INSTANTIATE_TEST_SUITE_P(HoldersAndActions, RunStartThatWaits, ::testing::ValuesIn(AllCases()), [](const auto& info) {
    return std::string(NameOf(info.param.holder)) + "_" + NameOf(info.param.meanwhile);
});

}  // namespace
