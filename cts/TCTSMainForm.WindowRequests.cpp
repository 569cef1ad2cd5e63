// The window's own requests besides the chains of a run: the connection
// sequence, the link-status query, a DPCD access, the firmware dialog's
// version query and update, a run's start and an E-EDID transfer. Whose turn
// it is to use the link is LinkTurns' (cts/engine/LinkTurns.h): each request
// takes the link first and gives it back at its last completion, a run's or
// a transfer's start that meets a short request (the link-status query, a
// DPCD access) waits for it, any other start is refused. The window keeps its
// reactions: the controls that would issue another request are disabled
// while the link is held, and the link's teardown ends what is out on it.
#include <QPushButton>

#include "cts/TCTSMainForm.h"
#include "cts/dialogs/TDPCD_Access.h"
#include "cts/dialogs/TFirmwareUpdate.h"
#include "platform/GuiCall.h"

#include <utility>

void TCTSMainForm::PostTurn(std::function<void()> turn) {
    // A waiting start's own turn, not inside the completion that released
    // the link; nothing once the window is gone.
    platform::PostToGuiThread(windowEpoch_.Guard(std::move(turn)));
}

void TCTSMainForm::EndWindowRequests() {
    const LinkTurns::Holder out = turns_.LinkFreed();
    UpdateWindowRequestControls();
    // An E-EDID transfer waiting for its start or with a block out ends as failed.
    FailEdidTransfer();
    // A read and a write alike show " - Failed".
    if (out == LinkTurns::Holder::Dpcd && dialogs_.dpcd) dialogs_.dpcd->ShowWriteResult(false);
    if (out == LinkTurns::Holder::FirmwareVersion && dialogs_.firmware)
        dialogs_.firmware->SetVersionText(QStringLiteral("<query error>"));
    if (out == LinkTurns::Holder::FirmwareUpdate) OnFirmwareUpdateEnd(false);
    CloseDpcdAccess();
}

void TCTSMainForm::FreeLink() {
    // Completions, timers and posts of the old link (the connection
    // sequence's pause) are dropped from here on, and so is a start's turn.
    linkEpoch_.Advance();
    EndWindowRequests();
    link_.reset();
}

void TCTSMainForm::UpdateWindowRequestControls() {
    const bool free = turns_.Free();
    BTN_UpdateLinkTraining->setEnabled(free);
    if (dialogs_.dpcd) dialogs_.dpcd->SetRequestsAllowed(free);
    if (dialogs_.firmware) dialogs_.firmware->SetRequestsAllowed(free);
}
