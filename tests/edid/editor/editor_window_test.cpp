// The window as a whole: the log and hex toggles, Load and Save through the
// file dialogs, Write EDID / Read EDID reaching the host, the editor's
// display states and embedding, selections that outlive their entries, and
// the screenshot of a loaded editor.

#include "EditorTestSupport.h"

#include "edid/core/ECException.h"
#include "edid/editor/EditorFileDialogs.h"
#include "edid/editor/TxtField.h"

#include "platform/MessageBox.h"
#include "platform/MessageBoxInterceptor.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/MessageList.h"
#include "support/DesktopHooks.h"
#include "support/Probe.h"
#include "support/TextFile.h"
#include "support/TrapFifo.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace editor_test;
using test_support::FindControl;

namespace {

// Each test gets its own editor instance with the recording host installed as its callback, so
// every host call a test causes can be read back in order from host.calls or host.WithCode. The
// base fixture's SetUp runs first.
class EditorWindow : public test_support::DesktopHookFixture<::testing::Test> {
protected:
    void SetUp() override {
        DesktopHookFixture::SetUp();
        ASSERT_NE(ed.Form(), nullptr);
        form = ed.Form();
        // The callback is registered before the options call, so any host call that applying the
        // options makes is recorded as well.
        ECSetHostCallback(ed.Handle(), &host, &RecordingHost::Callback);
        // The options test below shows 0x20000000 showing the window on its own, 1 showing only
        // Write EDID and 2 showing only Read EDID; SetUp passes all three together, so both
        // buttons are present and the form is visible.
        ASSERT_TRUE(ECSetOptions(ed.Handle(), 0x20000003u));
    }

    // Tests set host.during to run code from inside the host callback, while the editor is still
    // waiting for it to return.
    RecordingHost host;
    EditorInstance ed;
    // Cached from ed.Form() in SetUp; no test using this fixture deletes the form, so the pointer
    // stays valid for the whole test.
    TECForm* form = nullptr;
};

}  // namespace

TEST_F(EditorWindow, StartsWithTheFormsCaptionAndLayout) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Merovan EDID Codec"));
    EXPECT_EQ(form->LB_Heading->text(), QStringLiteral("E-EDID Encoder / Decoder"));
    // The form starts at its fixed size of 740 by 611, and the bottom panel is 35 high while the
    // log is hidden.
    EXPECT_EQ(form->size(), QSize(740, 611));
    EXPECT_EQ(form->LV_EDID_tree->indentation(), 19);
    EXPECT_EQ(form->PNL_Bottom->height(), 35);
    // The log, the hex panel and the read/write access panel all start hidden.
    EXPECT_FALSE(Shows(form->LB_Log, form));
    EXPECT_FALSE(Shows(form->PNL_Hex, form));
    EXPECT_FALSE(Shows(form->PNL_RW_Access, form));
    EXPECT_EQ(form->ED_Numeric->text(), QStringLiteral("0"));
    // "Courier New", or a monospaced stand-in: every character is as wide as "8".
    const QFontMetrics hexFont(form->HexView()->font());
    for (const char* s : {"f", " ", "0", "a"}) {
        EXPECT_EQ(hexFont.horizontalAdvance(QString::fromLatin1(s)), hexFont.horizontalAdvance(QStringLiteral("8")))
            << s;
    }
    // Each control is looked up by object name and widget class, so renaming a control or changing
    // its class has to be matched in these lists.
    for (const char* name : {"BTN_SetValue", "BTN_QuickSetup", "BTN_ShowLog", "BTN_ShowHex", "BTN_SaveBlocks",
                             "BTN_LoadBlocks", "BTN_WriteEDID", "BTN_ReadEDID", "BTN_Close"}) {
        FindControl<QPushButton>(form, name);
    }
    for (const char* name : {"ED_Numeric", "ED_General"}) FindControl<QLineEdit>(form, name);
    for (const char* name : {"Splitter1", "Splitter2"}) FindControl<QSplitter>(form, name);
    FindControl<QTreeWidget>(form, "LV_EDID_tree");
    FindControl<QComboBox>(form, "CB_Selection");
    FindControl<QCheckBox>(form, "CH_Bit");
    FindControl<QTableWidget>(form, "VLE_ValueList");
    FindControl<QScrollArea>(form, "SB_Container");
    FindControl<platform::MessageList>(form, "LB_Log");
}

TEST_F(EditorWindow, ShowLogRestoresTheBottomPanelsHeight) {
    // Showing the log for the first time grows the bottom panel from 35 to 110.
    QTest::mouseClick(form->BTN_ShowLog, Qt::LeftButton);
    EXPECT_TRUE(Shows(form->LB_Log, form));
    EXPECT_EQ(form->PNL_Bottom->height(), 110);
    // The operator drags the splitter; below 90 is not accepted.
    const int total = form->Splitter2->sizes().at(0) + form->Splitter2->sizes().at(1);
    form->Splitter2->setSizes({total - 60, 60});
    EXPECT_GE(form->PNL_Bottom->height(), 90);
    form->Splitter2->setSizes({total - 170, 170});
    EXPECT_EQ(form->PNL_Bottom->height(), 170);

    // Hiding the log returns the panel to 35 but keeps the dragged height of 170 in
    // LogPanelHeight, so showing it again restores 170 rather than the first-time 110.
    QTest::mouseClick(form->BTN_ShowLog, Qt::LeftButton);
    EXPECT_FALSE(Shows(form->LB_Log, form));
    EXPECT_EQ(form->PNL_Bottom->height(), 35);
    EXPECT_EQ(form->LogPanelHeight(), 170);
    QTest::mouseClick(form->BTN_ShowLog, Qt::LeftButton);
    EXPECT_EQ(form->PNL_Bottom->height(), 170);
}

TEST_F(EditorWindow, TreeSideIsNeverNarrowerThan100) {
    // The tree side is asked for 20 pixels; its minimum width keeps it at 100 or more.
    form->Splitter1->setSizes({20, 700});
    EXPECT_GE(form->LV_EDID_tree->width(), 100);
}

TEST_F(EditorWindow, ShowHexShowsTheBlocks) {
    ASSERT_EQ(ed.Add(BaseBlock()), 0);
    EXPECT_FALSE(Shows(form->PNL_Hex, form));
    QTest::mouseClick(form->BTN_ShowHex, Qt::LeftButton);
    EXPECT_TRUE(Shows(form->PNL_Hex, form));
    // One block in the collection gives one block in the hex view, and the view is sized to
    // exactly the size it reports as needed for its contents.
    EXPECT_EQ(form->HexView()->BlockCount(), 1);
    EXPECT_EQ(form->HexView()->size(), form->HexView()->RequiredSize());
    QTest::mouseClick(form->BTN_ShowHex, Qt::LeftButton);
    EXPECT_FALSE(Shows(form->PNL_Hex, form));
}

TEST_F(EditorWindow, SaveAndLoadThroughTheFileDialogs) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(ed.Add(BaseBlock()), 0);
    uint8_t before[128];
    ASSERT_EQ(ECGetBlock(ed.Handle(), 0, before, 128), 128);

    // After each button click below fileDialogs_ holds exactly one record, so each
    // AnswerFileDialogs call starts a fresh record of dialogs as well as setting the answer.
    AnswerFileDialogs(dir.filePath(QStringLiteral("monitor")));
    QTest::mouseClick(form->BTN_SaveBlocks, Qt::LeftButton);
    ASSERT_EQ(fileDialogs_.size(), 1u);
    EXPECT_EQ(fileDialogs_[0].objectName, QStringLiteral("SaveEDID"));
    // The save dialog lists the editor's own format first and the raw binary second, with ECD as
    // its default suffix.
    EXPECT_EQ(fileDialogs_[0].filters, (QStringList{"Merovan EDID Editor files (*.ECD)", "Binary files (*.BIN)"}));
    EXPECT_EQ(fileDialogs_[0].suffix, QStringLiteral("ECD"));
    // The default extension is added to a name without one.
    const QString saved = dir.filePath(QStringLiteral("monitor.ECD"));
    ASSERT_TRUE(QFileInfo::exists(saved));
    // The ECD format is text that starts with a comment line ended by CR LF.
    EXPECT_TRUE(
        test_support::ReadFile(saved.toStdString()).starts_with(";Created with Merovan EDID Editor library\r\n"));

    // Loading the file back replaces the collection with the same bytes.
    ECClearBlocks(ed.Handle());
    // The collection is emptied first, so a count of 1 after the load shows the load refilled it.
    ASSERT_EQ(ed.Collection()->Count(), 0);
    AnswerFileDialogs(saved);
    QTest::mouseClick(form->BTN_LoadBlocks, Qt::LeftButton);
    ASSERT_EQ(fileDialogs_.size(), 1u);
    EXPECT_EQ(fileDialogs_[0].objectName, QStringLiteral("OpenEDID"));
    // The open dialog adds a catch-all filter and has no default suffix, so a name is opened
    // exactly as the dialog returns it.
    EXPECT_EQ(fileDialogs_[0].filters,
              (QStringList{"Merovan EDID Editor files (*.ECD)", "Binary EDID files (*.BIN)", "Any file (*)"}));
    EXPECT_TRUE(fileDialogs_[0].suffix.isEmpty());
    ASSERT_EQ(ed.Collection()->Count(), 1);
    uint8_t bytes[128];
    ASSERT_EQ(ECGetBlock(ed.Handle(), 0, bytes, 128), 128);
    // The reloaded block must match the saved one byte for byte.
    EXPECT_EQ(std::memcmp(bytes, before, 128), 0);

    // Each dialog starts in the folder of its own last file.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    // Returns the folder only when exactly one dialog was recorded; otherwise it returns a null
    // string, so a wrong count fails the comparison instead of indexing out of range.
    const auto folderShown = [this] { return fileDialogs_.size() == 1 ? fileDialogs_[0].folder : QString(); };
    const QString second = other.filePath(QStringLiteral("second.BIN"));
    AnswerFileDialogs(second);
    // The save dialog opens in dir, where the last save went; the .BIN name writes the bare
    // 128-byte block into the other folder.
    QTest::mouseClick(form->BTN_SaveBlocks, Qt::LeftButton);
    EXPECT_EQ(folderShown(), QDir(dir.path()).absolutePath());
    EXPECT_EQ(QFileInfo(second).size(), 128);
    AnswerFileDialogs(saved);
    // The open dialog still opens in dir, the folder of its own last file, saved, even though the
    // last save went to the other folder.
    QTest::mouseClick(form->BTN_LoadBlocks, Qt::LeftButton);
    EXPECT_EQ(folderShown(), QDir(dir.path()).absolutePath());
    AnswerFileDialogs(second);
    QTest::mouseClick(form->BTN_SaveBlocks, Qt::LeftButton);
    // This save dialog now opens in the other folder, because the previous save wrote second.BIN
    // there.
    EXPECT_EQ(folderShown(), QDir(other.path()).absolutePath());
}

TEST_F(EditorWindow, SaveTypeChangeSetsTheDefaultExtension) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(ed.Add(BaseBlock()), 0);
    QStringList suffixes;
    // The hook selects every filter in turn and records the default suffix after each selection,
    // showing that the suffix follows the chosen type: ECD first, then BIN.
    platform::SetFileDialogHook([&](QFileDialog& d) {
        for (const QString& filter : d.nameFilters()) {
            emit d.filterSelected(filter);
            suffixes << d.defaultSuffix();
        }
        // The name has no extension, so it takes the suffix of the last type chosen.
        return dir.filePath(QStringLiteral("raw"));
    });
    QTest::mouseClick(form->BTN_SaveBlocks, Qt::LeftButton);
    EXPECT_EQ(suffixes, (QStringList{"ECD", "BIN"}));
    // The last type chosen was the binary one: the file holds the raw block.
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("raw.BIN"))).size(), 128);
}

TEST_F(EditorWindow, CancelledDialogsDoNothing) {
    ASSERT_EQ(ed.Add(BaseBlock()), 0);
    // An empty answer stands for a cancelled dialog.
    AnswerFileDialogs(QString());
    QTest::mouseClick(form->BTN_LoadBlocks, Qt::LeftButton);
    QTest::mouseClick(form->BTN_SaveBlocks, Qt::LeftButton);
    // Both dialogs were recorded across the two clicks, and the cancelled load left the one block
    // in place.
    EXPECT_EQ(fileDialogs_.size(), 2u);
    EXPECT_EQ(ed.Collection()->Count(), 1);
}

TEST_F(EditorWindow, TheRealOpenDialogAnswersWithItsFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("base.bin"));
    const auto base = BaseBlock();
    ASSERT_TRUE(test_support::WriteFile(name.toStdString(), std::string(base.begin(), base.begin() + 128)));
    ASSERT_TRUE(test_support::WriteFile(dir.filePath(QStringLiteral("notes.txt")).toStdString(), ""));
    // No hook: the Qt dialog runs modally and is answered from a timer. A
    // lower-case name matches the "*.BIN" filter.
    bool answered = false;
    bool binListed = false;
    // The flags start at values that fail the expectations, so a timer that never finds the
    // dialog, or returns early, is reported.
    bool txtListed = true;
    // The click below starts the dialog's modal loop; this timer fires inside that loop, 100 ms
    // later.
    QTimer::singleShot(100, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        dialog->setDirectory(dir.path());
        // Index 1 of the open dialog's filters is the binary one.
        dialog->selectNameFilter(dialog->nameFilters().at(1));
        // What the dialog lists under "Binary EDID files (*.BIN)".
        auto* view = FindControl<QListView>(dialog, "listView");
        // Looks for an exact display name among the rows under the list's current root.
        auto listed = [view](const QString& file) {
            if (!view || !view->model()) return false;
            const QModelIndex root = view->rootIndex();
            for (int r = 0; r < view->model()->rowCount(root); ++r) {
                if (view->model()->index(r, 0, root).data().toString() == file) return true;
            }
            return false;
        };
        // The dialog reads the folder in the background, so the test polls for base.bin for up to
        // 10 s; notes.txt is checked only after that, once the listing has arrived.
        binListed = test_support::WaitFor([&] { return listed(QStringLiteral("base.bin")); }, 10000);
        txtListed = listed(QStringLiteral("notes.txt"));
        // Typed into the file name field, as the operator does.
        auto* edit = FindControl<QLineEdit>(dialog, "fileNameEdit");
        if (!edit) return;
        edit->setText(name);
        answered = true;
        // Accepting the dialog ends its modal loop and returns the typed name to the Load handler.
        static_cast<QDialog*>(dialog)->accept();
    });
    QTimer guard;  // never hang: close whatever is still open after a while
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    // 20 s is longer than the 100 ms delay plus the 10 s poll, so the guard only acts when the
    // dialog is still open after that.
    guard.start(20000);
    // The click returns only once the dialog has closed, so the flags are final here.
    QTest::mouseClick(form->BTN_LoadBlocks, Qt::LeftButton);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(binListed);
    EXPECT_FALSE(txtListed);
    EXPECT_EQ(ed.Collection()->Count(), 1);
}

TEST_F(EditorWindow, FileErrorsAreMessageBoxes) {
    platform::MessageBoxInterceptor boxes;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("missing.ECD"));
    AnswerFileDialogs(missing);
    QTest::mouseClick(form->BTN_LoadBlocks, Qt::LeftButton);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    // The box gives the path in quotes followed by the system's reason.
    EXPECT_EQ(boxes.Texts()[0], "Failed to open file '" + missing.toStdString() + "'. No such file or directory");
    EXPECT_EQ(boxes.Boxes()[0].icon, platform::MsgIcon::Error);
    // The box is owned by the form, and it appears in place of any message to the host.
    EXPECT_EQ(boxes.Boxes()[0].owner, form);
    EXPECT_TRUE(host.WithCode(EC_HOST_MESSAGE).empty());  // the host gets no copy

    // A FIFO is refused with the reason, never opened.
    const QString fifoName = dir.filePath(QStringLiteral("fifo.ECD"));
    // Opening a FIFO for reading blocks until a writer appears, so the file type must be checked
    // before any open; Released staying false shows the FIFO was never opened.
    test_support::TrapFifo fifo(fifoName.toStdString());
    ASSERT_TRUE(fifo.Made());
    boxes.Clear();
    AnswerFileDialogs(fifoName);
    QTest::mouseClick(form->BTN_LoadBlocks, Qt::LeftButton);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], "Failed to open file '" + fifoName.toStdString() + "'. Not a regular file");
    EXPECT_FALSE(fifo.Released());

    const QString other = dir.filePath(QStringLiteral("dump.txt"));
    // A .txt name matches neither known extension: a warning box comes first, then the file is
    // read as a hex dump. Parsing may raise further boxes, so only the first is checked.
    ASSERT_TRUE(test_support::WriteFile(other.toStdString(), "00 01 02\r\n"));
    boxes.Clear();
    AnswerFileDialogs(other);
    QTest::mouseClick(form->BTN_LoadBlocks, Qt::LeftButton);
    ASSERT_GE(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], "Unknown file extension - Trying as hex-dump");
    EXPECT_EQ(boxes.Boxes()[0].icon, platform::MsgIcon::Warning);
}

TEST_F(EditorWindow, CodecErrorsReachTheLogAndTheHost) {
    ASSERT_EQ(ed.Add(BaseBlock()), 0);
    host.calls.clear();
    Select(form, ed.Find(QStringLiteral(":/0/Version/Vendor & Product ID/Week of manufacture")));
    // The week entry refuses 99, which produces an error.
    form->ED_Numeric->setText(QStringLiteral("99"));
    form->BTN_SetValueClick();
    // Exactly one message reaches the host, with the error number and an "Error: " prefix, and the
    // same text appears as a line of the log.
    const auto messages = host.WithCode(EC_HOST_MESSAGE);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].number, EC_MSG_ERROR);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Error: ")));
    QStringList log;
    for (int i = 0; i < form->LB_Log->count(); ++i) log << form->LB_Log->Line(i);
    EXPECT_TRUE(log.contains(messages[0].text));
}

TEST_F(EditorWindow, TheLogKeepsTheLast1024LinesWithTheLastSelected) {
    for (int i = 0; i < 1030; ++i) {
        ed.Collection()->Root()->OnMessage(EC_LEVEL_INFORMATION, QStringLiteral("line %1").arg(i));
    }
    ASSERT_EQ(form->LB_Log->count(), 1024);
    EXPECT_EQ(form->LB_Log->Line(0), QStringLiteral("Information: line 6"));
    EXPECT_EQ(form->LB_Log->currentIndex().row(), 1023);
    EXPECT_EQ(form->LB_Log->Line(form->LB_Log->currentIndex().row()), QStringLiteral("Information: line 1029"));
}

TEST_F(EditorWindow, WriteAndReadReachTheHost) {
    ASSERT_EQ(ed.Add(BaseBlock()), 0);
    ASSERT_EQ(ed.Add(block_templates::BlockMap()), 1);
    host.calls.clear();
    // Write EDID passes the block count (2 here) and a null text; Read EDID passes 0. Neither
    // button asks the host for anything else.
    QTest::mouseClick(form->BTN_WriteEDID, Qt::LeftButton);
    QTest::mouseClick(form->BTN_ReadEDID, Qt::LeftButton);
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].code, EC_HOST_WRITE_EDID);
    EXPECT_EQ(host.calls[0].number, 2u);
    EXPECT_TRUE(host.calls[0].text.isNull());
    EXPECT_EQ(host.calls[1].code, EC_HOST_READ_EDID);
    EXPECT_EQ(host.calls[1].number, 0u);
}

TEST_F(EditorWindow, NothingElseRunsWhileTheHostsCallbackRuns) {
    ASSERT_EQ(ed.Add(BaseBlock()), 0);
    Select(form, ed.Find(QStringLiteral(":/0/Version/Vendor & Product ID/Week of manufacture")));
    host.calls.clear();
    std::vector<bool> enabled;
    int nested = 0;
    // Runs inside the Read EDID callback and records what the window allows while the host is
    // busy.
    host.during = [&](uint32_t code) {
        if (code != EC_HOST_READ_EDID) return;
        // All six buttons that start host requests or change the blocks must be disabled for the
        // length of the callback.
        for (QWidget* w : {static_cast<QWidget*>(form->BTN_ReadEDID), static_cast<QWidget*>(form->BTN_WriteEDID),
                           static_cast<QWidget*>(form->BTN_LoadBlocks), static_cast<QWidget*>(form->BTN_SaveBlocks),
                           static_cast<QWidget*>(form->BTN_SetValue), static_cast<QWidget*>(form->BTN_QuickSetup)}) {
            enabled.push_back(w->isEnabled());
        }
        // The operator presses buttons while the host serves events.
        ++nested;
        form->BTN_WriteEDIDClick();
        form->BTN_ReadEDIDClick();
        form->ED_Numeric->setText(QStringLiteral("30"));
        form->BTN_SetValueClick();
        // The Write, Read, Set and collection dialog calls from inside the callback must all be
        // ignored.
        form->OpenCollectionDialog(ed.Collection());
        // The host reads the device: a new collection while the old entry is selected.
        ECClearBlocks(ed.Handle());
        Block b = BaseBlock();
        // Byte 16 holds the week of manufacture, as the Set tests in this file show.
        b[16] = 5;
        FixChecksum(b);
        ECAddBlock(ed.Handle(), b.data(), 128);
    };
    form->BTN_ReadEDIDClick();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(host.WithCode(EC_HOST_READ_EDID).size(), 1u);
    EXPECT_TRUE(host.WithCode(EC_HOST_WRITE_EDID).empty());
    EXPECT_EQ(enabled, std::vector<bool>(6, false));
    // Byte 16 stays at the 5 the host wrote, so the inner Set of 30 reached neither the old block
    // nor the new one.
    EXPECT_EQ(ed.Collection()->GetBlock(0)->Bytes()[16], 5);  // the Set inside did nothing
    // After the callback returns, the buttons are enabled again and the request flag is cleared.
    EXPECT_TRUE(form->BTN_SetValue->isEnabled());
    EXPECT_TRUE(form->BTN_ReadEDID->isEnabled());
    EXPECT_FALSE(form->HostRequestRunning());
}

TEST_F(EditorWindow, AFaultInsideTheHostsCallbackLeavesTheTreeWorking) {
    platform::MessageBoxInterceptor boxes;
    ASSERT_EQ(ed.Add(BaseBlock()), 0);
    // The library fails half-way through a tree update started by the host.
    host.during = [&](uint32_t code) {
        if (code != EC_HOST_READ_EDID) return;
        ed.Handle()->Editor()->BeginTreeUpdate();
        throw ECException(QStringLiteral("Unrecognized block type"));
    };
    form->BTN_ReadEDIDClick();
    // The form catches the exception and shows its text in one box.
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], "Unrecognized block type");
    // Tree updates are enabled again and the request flag is cleared, so the tree still accepts a
    // selection afterwards.
    EXPECT_TRUE(form->LV_EDID_tree->updatesEnabled());
    EXPECT_FALSE(form->HostRequestRunning());
    ECEntry* week = ed.Find(QStringLiteral(":/0/Version/Vendor & Product ID/Week of manufacture"));
    Select(form, week);
    EXPECT_EQ(form->ShownEntry(), week);
}

TEST_F(EditorWindow, AHostThatReplacesTheBlocksFromAMessageLeavesNoDanglingEntry) {
    ASSERT_EQ(ed.Add(BaseBlock()), 0);
    ASSERT_EQ(ed.Add(BaseBlock()), 1);
    form->show();
    // The selection is in block 1, which the host's reload will remove.
    ECEntry* week = ed.Find(QStringLiteral(":/1/Version/Vendor & Product ID/Week of manufacture"));
    Select(form, week);
    ASSERT_EQ(form->ShownEntry(), week);
    // The refused value's error reaches the host, which reads the device
    // again from inside the callback: the entry being set is deleted.
    int replaced = 0;
    host.during = [&](uint32_t code) {
        // Only the first message starts a reload; messages raised while the new block is added
        // return here and do nothing.
        if (code != EC_HOST_MESSAGE || replaced++ > 0) return;
        ECClearBlocks(ed.Handle());
        Block b = BaseBlock();
        b[16] = 3;
        FixChecksum(b);
        ECAddBlock(ed.Handle(), b.data(), 128);
    };
    // 99 is refused, and the error message reaches the host while the week entry is still being
    // set.
    form->ED_Numeric->setText(QStringLiteral("99"));
    form->BTN_SetValueClick();
    ASSERT_EQ(replaced, 1);
    ASSERT_EQ(ed.Collection()->Count(), 1);
    EXPECT_EQ(ed.Collection()->GetBlock(0)->Bytes()[16], 3);
    // After the reload the window shows its selected entry, and that entry, if any, is part of the
    // new tree, not one that was deleted.
    ECEntry* shown = form->ShownEntry();
    EXPECT_EQ(shown, form->SelectedEntry());
    if (shown) {
        bool alive = false;
        ForEachEntry(ed.Collection()->Root(), [&](ECEntry* e) { alive = alive || e == shown; });
        EXPECT_TRUE(alive);
    }
    EXPECT_TRUE(form->LV_EDID_tree->updatesEnabled());
    // The hex view follows the replaced collection, which holds one block.
    EXPECT_EQ(form->HexView()->BlockCount(), 1);
    // The window goes on working on the new block.
    Select(form, ed.Find(QStringLiteral(":/0/Version/Vendor & Product ID/Week of manufacture")));
    form->ED_Numeric->setText(QStringLiteral("9"));
    // Setting 9 reaches byte 16 of the new block.
    form->BTN_SetValueClick();
    EXPECT_EQ(ed.Collection()->GetBlock(0)->Bytes()[16], 9);
}

TEST_F(EditorWindow, AHostThatClearsTheBlocksWhileOneIsAddedLeavesNoDanglingEntry) {
    ASSERT_EQ(ed.Add(BaseBlock()), 0);
    form->show();
    Select(form, ed.Find(QStringLiteral(":/0/Version/Vendor & Product ID/Week of manufacture")));
    // A base block at index 1 is decoded with a warning; the host answers it
    // by clearing the collection while the block is being added.
    int cleared = 0;
    host.during = [&](uint32_t code) {
        if (code != EC_HOST_MESSAGE || cleared++ > 0) return;
        ECClearBlocks(ed.Handle());
    };
    // The return value is not checked: the collection is cleared while this block is being added.
    ed.Add(BaseBlock());
    ASSERT_EQ(cleared, 1);
    ECEntry* shown = form->ShownEntry();
    EXPECT_EQ(shown, form->SelectedEntry());
    if (shown) {
        bool alive = false;
        ForEachEntry(ed.Collection()->Root(), [&](ECEntry* e) { alive = alive || e == shown; });
        EXPECT_TRUE(alive);
    }
    EXPECT_TRUE(form->LV_EDID_tree->updatesEnabled());
    // Whatever remains after the clear, the hex view shows the same number of blocks as the
    // collection.
    EXPECT_EQ(form->HexView()->BlockCount(), ed.Collection()->Count());
}

TEST_F(EditorWindow, ShowingAnEntryServesNoPendingEvents) {
    platform::MessageBoxInterceptor boxes;
    ASSERT_EQ(ed.Add(BaseBlock()), 0);
    form->show();
    // An event that is already queued (a host timer, a second click) must not
    // run in the middle of showing an entry: it could free that entry.
    int served = 0;
    QObject receiver;
    // A zero-delay timer is queued now and runs the next time events are processed.
    QTimer::singleShot(0, &receiver, [&] { ++served; });
    Select(form, ed.Find(QStringLiteral(":/0/Version/Vendor & Product ID/Week of manufacture")));
    form->ED_Numeric->setText(QStringLiteral("11"));
    form->BTN_SetValueClick();
    form->QuickConfigPick(ed.Find(QStringLiteral(":/0/Version/18-Byte data blocks/Descriptor 2")));
    // Selecting, setting a value and picking a quick-setup entry served no queued events and
    // raised no boxes.
    EXPECT_EQ(served, 0);
    EXPECT_TRUE(boxes.Texts().empty());
    // The event loop then serves the queued timer exactly once.
    EXPECT_TRUE(test_support::WaitFor([&] { return served > 0; }, 5000));
    EXPECT_EQ(served, 1);
}

TEST_F(EditorWindow, SelectionSurvivesTheDeletionOfItsEntry) {
    ASSERT_EQ(ed.Add(BaseBlock()), 0);
    Block second = BaseBlock();
    ASSERT_EQ(ed.Add(second), 1);
    form->show();
    // An entry inside the second block is selected and shown.
    Select(form, ed.Find(QStringLiteral(":/1/Version/Standard Timings/Timing 3/Refresh rate")));
    ASSERT_NE(form->ShownEntry(), nullptr);

    // The host clears the blocks: the window shows the nearest surviving entry.
    ECClearBlocks(ed.Handle());
    ECEntry* shown = form->ShownEntry();
    EXPECT_EQ(shown, form->SelectedEntry());
    if (shown) {
        bool alive = false;
        ForEachEntry(ed.Collection()->Root(), [&](ECEntry* e) { alive = alive || e == shown; });
        EXPECT_TRUE(alive);
    }
    // And it can go on editing.
    ASSERT_EQ(ed.Add(BaseBlock()), 0);
    Select(form, ed.Find(QStringLiteral(":/0/Version/Vendor & Product ID/Week of manufacture")));
    form->ED_Numeric->setText(QStringLiteral("7"));
    form->BTN_SetValueClick();
    // After the clear and a new block, setting 7 reaches byte 16.
    EXPECT_EQ(ed.Collection()->GetBlock(0)->Bytes()[16], 7);

    // A load replaces the collection under a selected entry as well.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("two.BIN"));
    const auto base = BaseBlock();
    const auto map = block_templates::BlockMap();
    // Two raw 128-byte blocks back to back give a 256-byte file, loaded as two blocks.
    ASSERT_TRUE(test_support::WriteFile(name.toStdString(), std::string(base.begin(), base.begin() + 128) +
                                                                std::string(map.begin(), map.begin() + 128)));
    Select(form, ed.Find(QStringLiteral(":/0/Version/Standard Timings/Timing 0/X-Resolution")));
    AnswerFileDialogs(name);
    QTest::mouseClick(form->BTN_LoadBlocks, Qt::LeftButton);
    EXPECT_EQ(ed.Collection()->Count(), 2);
    // The load replaced the collection under the selected X-Resolution entry, and the shown entry
    // still matches the selection.
    EXPECT_EQ(form->ShownEntry(), form->SelectedEntry());
}

TEST_F(EditorWindow, OptionsShowAndHideButtonsAndTheWindow) {
    // Option 1 shows Write EDID and its bevel and hides Read EDID; option 2 then hides Write EDID,
    // so each call replaces the button setting rather than adding to it.
    ASSERT_TRUE(ECSetOptions(ed.Handle(), 1));
    EXPECT_TRUE(Shows(form->BTN_WriteEDID, form));
    EXPECT_TRUE(Shows(form->Bevel1, form));
    EXPECT_FALSE(Shows(form->BTN_ReadEDID, form));
    ASSERT_TRUE(ECSetOptions(ed.Handle(), 2));
    EXPECT_FALSE(Shows(form->BTN_WriteEDID, form));
    EXPECT_TRUE(Shows(form->BTN_ReadEDID, form));
    EXPECT_TRUE(form->isVisible());  // shown on its own in SetUp
    EXPECT_EQ(form->State(), TECForm::DisplayState::ShownOnOwn);
    // Close hides the form; 0x20000000 shows it again and 0x40000000 hides it.
    QTest::mouseClick(form->BTN_Close, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    ASSERT_TRUE(ECSetOptions(ed.Handle(), 0x20000000u));
    EXPECT_TRUE(form->isVisible());
    ASSERT_TRUE(ECSetOptions(ed.Handle(), 0x40000000u));
    EXPECT_FALSE(form->isVisible());
    ASSERT_TRUE(ECSetOptions(ed.Handle(), 0x60000000u));  // both bits: unchanged
    EXPECT_FALSE(form->isVisible());
    // Once shown on its own, it cannot be embedded.
    QWidget host;
    // Embedding is refused and the form keeps no parent.
    EXPECT_FALSE(ECEmbed(ed.Handle(), &host));
    EXPECT_EQ(form->parentWidget(), nullptr);
}

TEST(EditorEmbedding, EmbedsIntoTheHostsWidgetAndFits) {
    QWidget host;
    host.resize(900, 700);
    host.show();
    {
        // A fresh instance without the fixture starts in NotShown, with the form hidden.
        EditorInstance ed;
        TECForm* form = ed.Form();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->State(), TECForm::DisplayState::NotShown);
        EXPECT_FALSE(form->isVisible());
        // Embedding makes the form a visible child of the host, hides Close, and fills the host's
        // 900 by 700.
        ASSERT_TRUE(ECEmbed(ed.Handle(), &host));
        EXPECT_EQ(form->parentWidget(), &host);
        EXPECT_FALSE(form->isWindow());
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(Shows(form->BTN_Close, form));
        EXPECT_EQ(form->geometry(), QRect(0, 0, 900, 700));
        EXPECT_EQ(form->State(), TECForm::DisplayState::Embedded);

        host.resize(1000, 750);
#if EDID_HAS_FIT_TO_PARENT
        // ECFitToParent resizes the form to the host's new 1000 by 750.
        ECFitToParent(ed.Handle());
        EXPECT_EQ(form->geometry(), QRect(0, 0, 1000, 750));
#else
        // The sink monitor's build keeps the size that embedding gave it.
        EXPECT_EQ(form->geometry(), QRect(0, 0, 900, 700));
#endif
        // Showing through the options keeps it embedded; a second embedding is allowed.
        ASSERT_TRUE(ECSetOptions(ed.Handle(), 0x20000000u));
        EXPECT_EQ(form->State(), TECForm::DisplayState::Embedded);
        EXPECT_EQ(form->parentWidget(), &host);
        EXPECT_TRUE(ECEmbed(ed.Handle(), &host));
    }
    // Destroying the instance removed the editor from the host.
    EXPECT_TRUE(host.findChildren<TECForm*>().isEmpty());
}

TEST(EditorEmbedding, AHostThatDeletesItsWidgetFirstLeavesNoDanglingEditor) {
    EditorInstance ed;
    ASSERT_NE(ed.Form(), nullptr);
    auto* host = new QWidget;
    ASSERT_TRUE(ECEmbed(ed.Handle(), host));
    ASSERT_EQ(ed.Add(BaseBlock()), 0);
    // After the host is deleted, Form() returns null rather than the deleted form.
    delete host;  // takes the editor window with it
    EXPECT_EQ(ed.Form(), nullptr);
    // The instance still works headless-like until it is destroyed.
    EXPECT_TRUE(ECClearBlocks(ed.Handle()));
    EXPECT_EQ(ed.Add(BaseBlock()), 0);
    EXPECT_FALSE(ECSetOptions(ed.Handle(), 3));
}

TEST(EditorEmbedding, HeadlessInstancesHaveNoEditor) {
#if !EDID_SINK_BUILD
    // ECCreate(0) creates an instance without an editor window; embedding and options both fail.
    ECHandle h = ECCreate(0);
    ASSERT_NE(h, nullptr);
    QWidget host;
    EXPECT_FALSE(ECEmbed(h, &host));
    EXPECT_FALSE(ECSetOptions(h, 3));
    ECDestroy(h);
#else
    // The sink monitor's build has no headless ECCreate: every instance has
    // the editor window.
    ECHandle h = ECCreate();
    ASSERT_NE(h, nullptr);
    // Here the instance has an editor form, and options succeed.
    EXPECT_NE(ECEditorFormOf(h->Editor()), nullptr);
    EXPECT_TRUE(ECSetOptions(h, 3));
    ECDestroy(h);
#endif
}

TEST(EditorScreenshot, ShowsALoadedBaseBlockAndExtension) {
    EditorInstance ed;
    TECForm* form = ed.Form();
    ASSERT_NE(form, nullptr);
    // The same options as the fixture, so the window is shown with both buttons.
    ASSERT_TRUE(ECSetOptions(ed.Handle(), 0x20000003u));
    ASSERT_EQ(ed.Add(BaseBlock()), 0);
    ASSERT_EQ(ed.Add(CeaBlock()), 1);
    QTreeWidgetItem* top = form->LV_EDID_tree->topLevelItem(0);
    ASSERT_NE(top, nullptr);
    form->LV_EDID_tree->expandItem(top);
    // The top-level item and each of its children are expanded, so the tree shows more than its
    // top rows.
    for (int i = 0; i < top->childCount(); ++i) form->LV_EDID_tree->expandItem(top->child(i));
    ECEntry* version = ed.Find(QStringLiteral(":/0/Version"));
    ASSERT_NE(version, nullptr);
    // ItemOf gives the tree item for an entry, so the Version node is expanded as well.
    form->LV_EDID_tree->expandItem(ItemOf(version));
    Select(form, ed.Find(QStringLiteral(":/0/Version/18-Byte data blocks/Descriptor 1")));
    QTest::mouseClick(form->BTN_ShowHex, Qt::LeftButton);
    QTest::mouseClick(form->BTN_ShowLog, Qt::LeftButton);
    // Pending layout and paint events run before the grab, so the picture shows the shown hex and
    // log panels.
    QApplication::processEvents();
    // The tree shows the base block by its name.
    EXPECT_EQ(
        form->LV_EDID_tree->findItems(QStringLiteral("Block 0 [VESA EDID]"), Qt::MatchExactly | Qt::MatchRecursive)
            .size(),
        1);
    // grab renders the form, and EDITOR_SCREENSHOT_PATH is where the image is saved.
    const QImage shot = form->grab().toImage();
    EXPECT_TRUE(shot.save(QStringLiteral(EDITOR_SCREENSHOT_PATH)));
    // The picture shows something, and so does the tree's part of it: neither is one flat colour.
    const auto colours = [](const QImage& image) {
        QSet<QRgb> seen;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) seen.insert(image.pixel(x, y));
        }
        return seen.size();
    };
    EXPECT_GT(colours(shot), 1);
    const QWidget* treeArea = form->LV_EDID_tree->viewport();
    // The grabbed image is in device pixels, so the viewport's position and size in the form are
    // scaled: at a ratio of 2, a viewport at (10, 40) sized 200 by 300 becomes (20, 80) sized 400
    // by 600.
    const QRect treeRect(treeArea->mapTo(form, QPoint(0, 0)) * form->devicePixelRatio(),
                         treeArea->size() * form->devicePixelRatio());
    EXPECT_GT(colours(shot.copy(treeRect)), 1);
}
