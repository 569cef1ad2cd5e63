// The window's side of a test run: "Run Tests" reads the controls into the
// run's choice at the click and hands it to the run engine
// (cts/engine/TestRun), which takes its turn of the link, sends the run-start
// firmware check and runs the tests. The window shows what the engine
// reports through its RunView: the status list, the running row, the
// counters, the boxes, the click's page and rows when the run gets under
// way, the operator prompt (TCTSMainForm.Operator.cpp) and the run's end.
// "Abort", a click on the test list before the run is under way, and the
// ends from outside (closing the window, "Disconnect COM") go to the engine.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include "cts/TCTSMainForm.h"
#include "cts/catalogue/TestListCells.h"
#include "cts/dialogs/TColorimetryEdit.h"
#include "cts/dialogs/TDUTCfg.h"
#include "cts/dialogs/TOptionsForm.h"
#include "cts/dialogs/TTestAutomation.h"
#include "cts/engine/RunHeader.h"
#include "cts/engine/RunTexts.h"
#include "platform/Windows1252.h"
#include "platform/gui/Lamp.h"
#include "platform/gui/MessageList.h"

// ---- the run's view: status list and messages

void TCTSMainForm::RunView::AddStatusLine(const std::string& line) {
    form.LB_StatusLines->AddLine(platform::FromWindows1252(line));
}

void TCTSMainForm::RunView::ScrollStatusToEnd() { form.LB_StatusLines->scrollToBottom(); }

void TCTSMainForm::RunView::ShowMessage(const std::string& text, bool error) {
    platform::ShowMessageBox(text, form.windowTitle().toStdString(),
                             error ? platform::MsgIcon::Error : platform::MsgIcon::None, platform::MsgButtons::Ok,
                             &form);
}

void TCTSMainForm::RunView::ShowRunningTest(const UCTSTest& test) {
    form.ShowRunningRow(test.TestId() - form.groupOffset_ - 1);
}

void TCTSMainForm::RunView::RefreshCounters() { form.RefreshTestCounters(); }

void TCTSMainForm::RunView::RebuildLink() { form.Reconnect(); }

// ---- "Run Tests"

RunChoice TCTSMainForm::ReadRunChoice(const TestParameterInputs& inputs) const {
    // The header lines and the long-HPD-pulse numbers of the whole run come
    // from the values the block was just built from.
    RunChoice choice;
    choice.build = lastBuild_;
    RunHeaderInputs header;
    header.params = inputs;
    header.laneCountText = platform::ToWindows1252(CB_SupportTXLanes->currentText());
    header.linkRateText = platform::ToWindows1252(CB_SupportTXLinkRate->currentText());
    if (dialogs_.automation) header.eventText = platform::ToWindows1252(dialogs_.automation->CB_Event->currentText());
    choice.header = RunHeader::Text(groupOffset_, header);
    const auto& block = choice.build.block;
    choice.hpdLowMs = static_cast<uint16_t>(block[8] << 8 | block[9]);
    choice.hpdHighMs = static_cast<uint16_t>(block[10] << 8 | block[11]);
    choice.tab = TC_PagesTabs->currentIndex();
    const int rowCount = LV_TestList->topLevelItemCount();
    for (int row = 0; row < rowCount; ++row) {
        const QTreeWidgetItem* item = LV_TestList->topLevelItem(row);
        choice.selection.push_back(item->isSelected());
        if (!item->isSelected()) continue;
        const int32_t number = item->text(TestListCells::kId).toInt();
        const std::string name = platform::ToWindows1252(item->text(TestListCells::kName));
        choice.tests.push_back({groupOffset_ + number, UCTSTest::MakeLabel(row + 1, name), number});
    }
    bool ok = false;
    choice.iterations = ED_IterationCount->text().toInt(&ok);
    if (!ok) choice.iterations = 1;
    if (dialogs_.colorimetry) {
        const int count = dialogs_.colorimetry->GetFormatCount();
        for (int n = 0; n < count; ++n) choice.colorimetryIds.push_back(dialogs_.colorimetry->GetFormatID(n));
    }
    if (dialogs_.dutCfg) choice.timeStampRecord = dialogs_.dutCfg->GetTimingRecord();
    choice.linkTimeoutSeconds = dialogs_.options ? dialogs_.options->UD_TimeoutLen->value() : linkTimeout_;
    choice.testDelaySeconds = testDelay_;
    return choice;
}

void TCTSMainForm::StartTestRun(const TestParameterInputs& inputs) {
    // Everything the run is made of is taken now, at the click, even when it
    // has to wait for the link: the operator may switch pages or change the
    // controls meanwhile. A refused start leaves "Run Tests" as it was.
    if (run_.RequestStart(ReadRunChoice(inputs)) != TestRun::StartAnswer::Refused) BTN_RunTests->setEnabled(false);
}

void TCTSMainForm::RunView::FirmwareChecked(const std::array<uint8_t, 3>& version) {
    form.StoreFirmwareVersion(version);
    if (form.link_) form.link_->SetOnMessage([f = &form](const std::string& text) { f->OnPrintPacket(text); });
}

void TCTSMainForm::RunView::StartFailed() { form.BTN_RunTests->setEnabled(true); }

void TCTSMainForm::RunView::Preparing(const RunChoice& choice) {
    // The page of the click comes back if the operator has switched away
    // (only the selection taken at the click runs), with that selection.
    if (form.TC_PagesTabs->currentIndex() != choice.tab) form.TC_PagesTabs->setCurrentIndex(choice.tab);
    QTreeWidget* list = form.LV_TestList;
    const int rowCount = list->topLevelItemCount();
    for (int row = 0; row < rowCount; ++row) {
        const size_t at = static_cast<size_t>(row);
        list->topLevelItem(row)->setSelected(at < choice.selection.size() && choice.selection[at]);
    }
    if (form.link_) form.link_->SetStatusPollEnabled(false);
    form.SetRunningState(true);
    form.BTN_Abort->setEnabled(true);
    // The DPCD dialog's requests would meet the run's.
    form.CloseDpcdAccess();
    form.savedSelection_.assign(static_cast<size_t>(rowCount), false);
    for (int row = 0; row < rowCount; ++row)
        form.savedSelection_[static_cast<size_t>(row)] = list->topLevelItem(row)->isSelected();
}

// ---- abort and the end of a run

void TCTSMainForm::BTN_AbortClick() {
    run_.RequestAbort();
    BTN_Abort->setEnabled(false);
}

void TCTSMainForm::RunView::Ended() {
    form.EndOperatorPrompt();
    form.SetRunningState(false);
    form.reportSaved_ = false;
    form.ShowRunningRow(-1);
    QTreeWidget* list = form.LV_TestList;
    const std::vector<bool>& saved = form.savedSelection_;
    for (int row = 0; row < list->topLevelItemCount() && row < static_cast<int>(saved.size()); ++row)
        list->topLevelItem(row)->setSelected(saved[static_cast<size_t>(row)]);
    if (form.link_) form.link_->SetStatusPollEnabled(true);
    form.BTN_RunTests->setEnabled(true);
    form.BTN_RunTests->setFocus();
}

void TCTSMainForm::SetRunningState(bool r) {
    BTN_Abort->setVisible(r);
    BTN_RunTests->setVisible(!r);
    LBL_HDCPStatus->setEnabled(!r);
    if (r) ShowHdcpLampIdle();
    QList<QWidget*> locked = {ED_IterationCount,
                              LBL_IterationCount,
                              UD_IterationCount,
                              BTN_ClearTestResults,
                              BTN_DutCaps,
                              BTN_VidTimeStampGen,
                              CB_SupportTXLinkRate,
                              CB_SupportTXLanes,
                              BTN_MostPackedTiming,
                              BTN_EditColorimetry,
                              BTN_TestAutomation,
                              ED_AfterHPDLow,
                              UD_HPDLo,
                              ED_AfterHPDHi,
                              UD_HPDHi,
                              ED_Tout,
                              UD_Tout,
                              ED_AuthenticationStartTO,
                              UD_AuthenticationStartTO};
    for (QCheckBox* box : CH_HDCP) locked << box;
    // The labels of the locked parameter controls.
    for (QLabel* label : PNL_DUTCaps_SourceTest->findChildren<QLabel*>()) locked << label;
    for (QLabel* label : GB_HDCPCaps->findChildren<QLabel*>()) locked << label;
    for (QWidget* w : locked) w->setEnabled(!r);
    for (QAction* a : {MENU_Options, MENU_SaveReport, MENU_Exit, MENU_FirmwareUpdate}) a->setEnabled(!r);
    // DPCD access needs the link as well.
    MENU_DPCDAccess->setEnabled(!r && link_ != nullptr);
}
