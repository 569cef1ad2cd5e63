// "Save Settings ..." and "Load Settings ...": the test parameters of the
// side panels and the choices of the parameter dialogs to and from a .CFG
// file. What the file holds and which values the controls can take is
// TestSettingsFile's; this file reads and sets the controls.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>

#include "cts/TCTSMainForm.h"
#include "cts/dialogs/TAudioSupportSelector.h"
#include "cts/dialogs/TColorimetryEdit.h"
#include "cts/dialogs/TDUTCfg.h"
#include "cts/dialogs/TDutCapsForm.h"
#include "cts/dialogs/TTestAutomation.h"
#include "cts/dialogs/TTimingSelection.h"
#include "cts/settings/TestSettingsFile.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/gui/FileDialog.h"

namespace {

using File = TestSettingsFile;

// The DUT capability boxes in the order of their Flags bits 0 to 7.
std::array<QCheckBox*, File::kFlagDutCapsCount> DutCapsBoxes(const TDutCapsForm* d) {
    // An entry's index is its bit number in Flags, and both saving and loading use this one list,
    // so a change in order changes what existing .CFG files mean.
    return {d->CH_VFCWOLT,    d->CH_LCRWOLT,     d->CB_SpreadSpectrum, d->CH_EDDC,
            d->CH_DriveLevel, d->CH_PreEmphasis, d->CH_FixedTiming,    d->CB_SCC_IfMaxDownSpread};
}

// The test automation boxes with their TestAutomation bits.
std::array<std::pair<int32_t, QCheckBox*>, 5> AutomationBoxes(const TTestAutomation* a) {
    // Each entry pairs a box with its bit mask in TestAutomation; saving ORs in the masks of
    // checked boxes, and loading checks a box when its mask is set.
    return {{{File::kAutomationLinkTraining, a->CH_LinkTraining},
             {File::kAutomationEdidRead, a->CH_EDID},
             {File::kAutomationVideoPattern, a->CH_Pattern},
             {File::kAutomationTiming, a->CH_TEST_TIMING},
             {File::kAutomationAudioPattern, a->CH_TEST_AUDIO}}};
}

// The save dialog SaveSettings and the open dialog OpenSettings. The filter
// lists "x.cfg" and "X.CFG" alike.
void ConfigureDialog(QFileDialog& dialog, bool save) {
    dialog.setObjectName(save ? QStringLiteral("SaveSettings") : QStringLiteral("OpenSettings"));
    dialog.setWindowTitle(save ? QStringLiteral("Save Test settings to") : QStringLiteral("Load Test settings from"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Save dialogs ask about replacing an existing file themselves, so the save path adds no
    // question of its own.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    platform::UseCaseInsensitiveFilters(dialog);
    dialog.setNameFilter(QStringLiteral("Configuration files (*.cfg)"));
    // The dialog adds this suffix itself; RunDialog adds it again only when the returned name
    // still has none.
    dialog.setDefaultSuffix(QStringLiteral("CFG"));
}

// The chosen name (empty: cancelled); a name to save without an extension
// gets the default one.
QString RunDialog(QFileDialog& dialog) {
    QString name = platform::RunFileDialog(dialog);
    // Only save names are extended: "setup" becomes "setup.CFG", "setup.txt" is kept, and names
    // from the open dialog are never changed.
    if (!name.isEmpty() && dialog.acceptMode() == QFileDialog::AcceptSave && QFileInfo(name).suffix().isEmpty())
        name += QLatin1Char('.') + dialog.defaultSuffix();
    return name;
}

// File names stay Unicode: the path's bytes are the name's UTF-8.
std::filesystem::path PathOf(const QString& name) { return std::filesystem::path(name.toStdString()); }

}  // namespace

void TCTSMainForm::ConnectSettingsMenu() {
    connect(MENU_SaveSettings, &QAction::triggered, this, [this] { MENU_SaveSettingsClick(); });
    connect(MENU_LoadSettings, &QAction::triggered, this, [this] { MENU_LoadSettingsClick(); });
}

// Values of a dialog that does not exist keep the defaults of TestSettings, except flags, which is
// always rebuilt from zero.
TestSettings TCTSMainForm::CurrentTestSettings() const {
    TestSettings s;
    s.laneCountItem = CB_SupportTXLanes->currentIndex();
    s.linkRateItem = CB_SupportTXLinkRate->currentIndex();
    if (const TTestAutomation* a = dialogs_.automation) {
        s.testAutomation = 0;
        for (auto [bit, box] : AutomationBoxes(a))
            if (box->isChecked()) s.testAutomation |= bit;
        const int event = a->CB_Event->currentIndex();
        // The event index sits above the automation bits; a combo with no current item (-1) is
        // stored as 3, e.g. event 1 ORs in 1 << kAutomationEventShift.
        s.testAutomation |= (event < 0 ? 3 : event) << File::kAutomationEventShift;
    }
    s.flags = 0;
    if (const TDutCapsForm* d = dialogs_.dutCaps) {
        const auto boxes = DutCapsBoxes(d);
        // Bit n of flags is the box at index n of DutCapsBoxes, so bits 0 to 7 hold the DUT
        // capabilities.
        for (size_t bit = 0; bit < boxes.size(); ++bit)
            if (boxes[bit]->isChecked()) s.flags |= 1 << bit;
    }
    if (Showprintpackets1->isChecked()) s.flags |= File::kFlagShowPrintPackets;
    for (size_t i = 0; i < CH_HDCP.size(); ++i)
        if (CH_HDCP[i]->isChecked()) s.flags |= 1 << (File::kFlagHdcpShift + static_cast<int32_t>(i));
    s.afterHpdLowMs = UD_HPDLo->value();
    s.afterHpdHighMs = UD_HPDHi->value();
    if (const TTimingSelection* t = dialogs_.timing)
        s.mostPackedIndexes = {t->GetLane1Index(), t->GetLane2Index(), t->GetLane4Index()};
    if (dialogs_.audio) s.audioCaps = dialogs_.audio->AudioCaps();
    s.authenticationStartTimeout = ED_AuthenticationStartTO->text().toStdString();
    s.mainLinkDisableTimeoutMs = UD_Tout->value();
    if (dialogs_.dutCfg) s.timingRecord = dialogs_.dutCfg->GetTimingRecord();
    if (const TColorimetryEdit* c = dialogs_.colorimetry) {
        // Cleared first so the file holds only the formats the dialog has now.
        s.colorimetryIds.clear();
        for (int n = 0; n < c->GetFormatCount(); ++n) s.colorimetryIds.push_back(c->GetFormatID(n));
    }
    return s;
}

// Returns the keys whose values were not taken: those the reader already found out of range, then
// most-packed indexes and timing codes that the dialogs refuse; values the file lacks leave their
// controls as they are.
std::vector<std::string> TCTSMainForm::ApplyTestSettings(const LoadedTestSettings& loaded) {
    std::vector<std::string> refused = loaded.outOfRange;

    if (loaded.laneCountItem) {
        // Both copies of each combo are set, so the two pages that show it agree.
        CB_SupportTXLanes->setCurrentIndex(*loaded.laneCountItem);
        CB_SupportTXLanes2->setCurrentIndex(*loaded.laneCountItem);
    }
    if (loaded.linkRateItem) {
        CB_SupportTXLinkRate->setCurrentIndex(*loaded.linkRateItem);
        CB_SupportTXLinkRate2->setCurrentIndex(*loaded.linkRateItem);
    }
    if (TTestAutomation* a = dialogs_.automation) {
        for (auto [bit, box] : AutomationBoxes(a)) box->setChecked(loaded.testAutomation & bit);
        // The two bits above kAutomationEventShift give an event index from 0 to 3; CheckStates
        // then runs with the boxes already set.
        a->CB_Event->setCurrentIndex((loaded.testAutomation >> File::kAutomationEventShift) & 3);
        a->CheckStates();
    }

    if (TDutCapsForm* d = dialogs_.dutCaps) {
        const auto boxes = DutCapsBoxes(d);
        for (size_t bit = 0; bit < boxes.size(); ++bit) boxes[bit]->setChecked(loaded.flags & (1 << bit));
    }
    const bool showPrintPackets = loaded.flags & File::kFlagShowPrintPackets;
    Showprintpackets1->setChecked(showPrintPackets);
    // The link is told too, so packet printing follows the loaded flag at once and not only when
    // the menu item is next toggled.
    if (link_) link_->SetShowPrintPackets(showPrintPackets);
    for (size_t i = 0; i < CH_HDCP.size(); ++i)
        CH_HDCP[i]->setChecked(loaded.flags & (1 << (File::kFlagHdcpShift + static_cast<int32_t>(i))));

    // The up-downs keep the values in their ranges; the edits show what they took.
    UD_HPDLo->setValue(loaded.afterHpdLowMs);
    UD_HPDHi->setValue(loaded.afterHpdHighMs);
    UD_HPDLo2->setValue(loaded.afterHpdLowMs);
    UD_HPDHi2->setValue(loaded.afterHpdHighMs);
    UD_Tout->setValue(loaded.mainLinkDisableTimeoutMs);
    UD_Tout2->setValue(loaded.mainLinkDisableTimeoutMs);
    // Each edit is written from its up-down after setValue, so it shows the value clamped to the
    // up-down's range and not the raw value from the file.
    for (auto [ed, ud] : {std::pair{ED_AfterHPDLow, UD_HPDLo}, std::pair{ED_AfterHPDLow2, UD_HPDLo2},
                          std::pair{ED_AfterHPDHi, UD_HPDHi}, std::pair{ED_AfterHPDHi2, UD_HPDHi2},
                          std::pair{ED_Tout, UD_Tout}, std::pair{ED_Tout2, UD_Tout2}})
        ed->setText(QString::number(ud->value()));

    // As typing would: the change handler sets the up-down.
    if (loaded.authenticationStartTimeout)
        ED_AuthenticationStartTO->setText(QString::fromStdString(*loaded.authenticationStartTimeout));

    if (TTimingSelection* t = dialogs_.timing) {
        // Each setter reports whether it took its index; taken[i] lines up with kMostPackedKeys[i]
        // for the refused list.
        const bool taken[] = {t->SetLane1Index(loaded.mostPackedIndexes[0]),
                              t->SetLane2Index(loaded.mostPackedIndexes[1]),
                              t->SetLane4Index(loaded.mostPackedIndexes[2])};
        for (size_t i = 0; i < File::kMostPackedKeys.size(); ++i)
            if (!taken[i]) refused.push_back(File::kMostPackedKeys[i]);
    }

    if (TAudioSupportSelector* au = dialogs_.audio) {
        // Starts from the dialog's current bytes, so bytes the file does not hold are kept.
        AudioCaps::Bytes caps = au->AudioCaps();
        for (size_t i = 0; i < caps.size(); ++i)
            if (loaded.audioCaps[i]) caps[i] = *loaded.audioCaps[i];
        au->SetAudioCaps(caps);
    }

    if (TColorimetryEdit* c = dialogs_.colorimetry) {
        // Reset first, so afterwards exactly the file's format ids are checked.
        c->ResetFormats();
        for (int32_t id : loaded.colorimetryIds) c->CheckFormatID(id);
    }

    if (TDUTCfg* d = dialogs_.dutCfg) {
        TDUTCfg::TimingRecord record = d->GetTimingRecord();
        for (size_t row = 0; row < loaded.timingCodes.size(); ++row)
            if (loaded.timingCodes[row]) record[2 * row + 1] = *loaded.timingCodes[row];
        const auto taken = d->SetTimingRecord(record);
        // Only a row that the file supplied and the dialog refused is reported; rows absent from
        // the file are never listed.
        for (size_t row = 0; row < taken.size(); ++row)
            if (loaded.timingCodes[row] && !taken[row]) refused.push_back(File::kTimingCodeKeys[row]);
    }
    return refused;
}

void TCTSMainForm::MENU_SaveSettingsClick() {
    QFileDialog dialog(this);
    ConfigureDialog(dialog, true);
    const QString name = RunDialog(dialog);
    if (name.isEmpty()) return;
    // The box names what failed: the file that could not be read, created,
    // written or replaced, and why.
    std::string error;
    // Nothing is saved when the dialog is cancelled; when the save fails, the error box gives the
    // file's reason after the fixed message.
    if (!File::Save(PathOf(name), CurrentTestSettings(), &error)) {
        platform::ShowMessageBox(std::string(File::kWriteFailedMessage) + "\r\n\r\n" + error,
                                 windowTitle().toStdString(), platform::MsgIcon::Error, platform::MsgButtons::Ok, this);
    }
}

void TCTSMainForm::MENU_LoadSettingsClick() {
    QFileDialog dialog(this);
    ConfigureDialog(dialog, false);
    const QString name = RunDialog(dialog);
    if (name.isEmpty()) return;
    const std::string title = windowTitle().toStdString();
    // A file that cannot be read holds no settings; the box says why (no
    // regular file, too large to be a settings file), and a file too large
    // is refused before anything of it is read.
    platform::IniFile ini;
    std::string unreadable;
    const bool read = File::LoadIni(PathOf(name), ini, &unreadable);
    // The INI is read into settings even when loading failed, but the test below looks at read
    // first, so a failed load never gets as far as the controls.
    const LoadedTestSettings loaded = File::Read(ini);
    if (!read || loaded.version == LoadedTestSettings::Version::kNone) {
        // The reason is added only when the file could not be read; a readable file without a
        // known version gets the plain message.
        platform::ShowMessageBox(read ? std::string(File::kInvalidFileMessage)
                                      : std::string(File::kInvalidFileMessage) + "\r\n\r\n" + unreadable,
                                 title, platform::MsgIcon::Error, platform::MsgButtons::Ok, this);
        return;
    }
    // A file of another version changes nothing unless the operator answers Yes.
    if (loaded.version == LoadedTestSettings::Version::kOther &&
        platform::ShowMessageBox(File::kVersionQuestion, title, platform::MsgIcon::Question,
                                 platform::MsgButtons::YesNo, this) != platform::MsgResult::Yes) {
        return;
    }
    // Refused keys and values that were not numbers are combined into one warning; an empty
    // warning means everything was taken, and no box is shown.
    const std::string warning = File::LoadWarning(ApplyTestSettings(loaded), loaded.notNumbers);
    if (!warning.empty())
        platform::ShowMessageBox(warning, title, platform::MsgIcon::Warning, platform::MsgButtons::Ok, this);
}
