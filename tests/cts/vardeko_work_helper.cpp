// Vardeko's main window as a program of its own, for the tests that end it by
// a signal in the middle of its work (main_form_ending_signal_test.cpp). It
// takes the single-instance lock and endpoint as the program does (so an
// ending signal finds entries to remove), opens the port stored in the
// settings and, once connected, starts one work:
//   edid              writes edid_images::Image(1) through the editor's
//                     Write EDID button
//   firmware HEXFILE  updates the firmware from HEXFILE in the firmware dialog
// Every box is printed (support/PrintedBoxes.h) and answered Yes. Exit
// status 2 for a bad command line.
#include <QPushButton>
#include <QTimer>

#include <unistd.h>

#include <memory>
#include <string>

#include "cts/TCTSMainForm.h"
#include "cts/dialogs/TFirmwareUpdate.h"
#include "edid/ECLibrary.h"
#include "engine/EdidImages.h"
#include "platform/MessageEndpoint.h"
#include "platform/NamedMutex.h"
#include "platform/gui/GuiApplication.h"
#include "platform/gui/QtPlatform.h"
#include "support/PrintedBoxes.h"

namespace {

// Calls `step` every few milliseconds until it answers true.
void Poll(QObject* context, std::function<bool()> step) {
    auto* timer = new QTimer(context);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, context, [timer, step] {
        if (step()) timer->stop();
    });
    timer->start();
}

void WriteEdid(TCTSMainForm& form) {
    ECClearBlocks(form.EdidHandle());
    for (const auto& block : edid_images::Image(1)) ECAddBlock(form.EdidHandle(), block.data(), 128);
    form.findChild<QPushButton*>(QStringLiteral("BTN_WriteEDID"))->click();
}

void UpdateFirmware(TCTSMainForm& form, TFirmwareUpdate* dialog, const QString& hexFile) {
    Poll(&form, [dialog, hexFile] {
        if (QApplication::activeModalWidget() != dialog) return false;
        dialog->ED_HexFile->setText(hexFile);
        dialog->BTN_Upgrade->click();
        return true;
    });
    form.MENU_FirmwareUpdate->trigger();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string work = argc > 1 ? argv[1] : "";
    if (!(work == "edid" && argc == 2) && !(work == "firmware" && argc == 3)) return 2;
    platform::NamedMutex::Outcome instance = platform::NamedMutex::Outcome::Failed;
    const auto lock = platform::NamedMutex::TryAcquire(TCTSMainForm::kInstanceName, instance);
    const auto endpoint =
        platform::MessageEndpoint::Create(TCTSMainForm::kInstanceName, static_cast<uint32_t>(::getpid()));

    platform::GuiApplication app(argc, argv, "Merovan Vardeko");
    platform::InstallQtPlatform();
    test_support::PrintBoxesAndAnswer(platform::MsgResult::Yes);

    TCTSMainForm form;
    form.FormCreate(QCoreApplication::arguments());
    TCTSMainForm::Dialogs dialogs;
    const auto ownedDialogs = TCTSMainForm::CreateDialogs(dialogs);
    form.SetDialogs(dialogs);
    form.show();
    const QString hexFile = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    Poll(&form, [&] {
        if (!form.TC_Pages->isVisible()) return false;
        // The work starts in a turn of its own: a modal dialog's loop must
        // not run inside this timer's handler.
        QTimer::singleShot(0, &form, [&] {
            if (work == "edid") WriteEdid(form);
            else UpdateFirmware(form, dialogs.firmware, hexFile);
        });
        return true;
    });
    return app.exec();
}
