// Selvitra's main window as a program of its own, for the test that ends it
// by a signal in the middle of an E-EDID write (ending_signal_test.cpp): it
// opens the port stored in the settings and writes a base block announcing
// one extension and a CEA-861 block through the editor's Write EDID button.
// Every box is printed (support/PrintedBoxes.h) and answered OK. Exit status
// 3 when the window did not connect.
#include <QPushButton>
#include <QTimer>

#include "edid/ECLibrary.h"
#include "platform/gui/GuiApplication.h"
#include "platform/gui/QtPlatform.h"
#include "sinkmonitor/TProgressForm.h"
#include "sinkmonitor/TfrmMain.h"
#include "support/EdidFixtures.h"
#include "support/PrintedBoxes.h"

int main(int argc, char** argv) {
    platform::GuiApplication app(argc, argv, "Selvitra");
    platform::InstallQtPlatform();
    test_support::PrintBoxesAndAnswer(platform::MsgResult::Ok);

    TfrmMain window(QStringList{});
    TProgressForm progress(&window);
    window.SetProgressForm(&progress);
    window.show();
    QTimer::singleShot(0, &window, [&window] {
        if (!window.Connected()) return QCoreApplication::exit(3);
        ECClearBlocks(window.EdidInstance());
        for (const edid_fixtures::Block& block : edid_fixtures::AnnouncingOneCea())
            ECAddBlock(window.EdidInstance(), block.data(), 128);
        window.findChild<QPushButton*>(QStringLiteral("BTN_WriteEDID"))->click();
    });
    return app.exec();
}
