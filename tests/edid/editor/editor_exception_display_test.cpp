// A library exception during a Set, a Quick Config pick, a load or a change
// of the block collection reaches the program's exception display: one error
// box with the exception's text, titled with the program's title and owned
// by the program's main window; the editor shows no box of its own and goes
// on working. This program runs its tests inside the suite's application
// object, as the programs do.

#include "EditorTestSupport.h"

#include "edid/core/ECException.h"
#include "edid/core/ECHelper.h"
#include "edid/editor/TChangeCollectionDlg.h"

#include "platform/MessageBox.h"
#include "platform/MessageBoxInterceptor.h"
#include "platform/gui/GuiApplication.h"
#include "platform/gui/QtPlatform.h"
#include "support/DesktopHooks.h"
#include "support/TextFile.h"

#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

using namespace editor_test;

namespace {

// The application object's title, and the one the main window names.
constexpr const char* kApplicationTitle = "Bench";
constexpr const char* kProgramTitle = "Bench Program";

class EditorExceptionDisplay;

struct Case {
    const char* name;
    std::function<void(EditorExceptionDisplay&)> fault;
    std::string message;
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class EditorExceptionDisplay : public test_support::DesktopHookFixture<::testing::TestWithParam<Case>> {
protected:
    void SetUp() override {
        DesktopHookFixture::SetUp();
        ASSERT_NE(ed.Form(), nullptr);
        form = ed.Form();
        ECSetHostCallback(ed.Handle(), &host, &RecordingHost::Callback);
        // Embedded in the program's main window, as the hosts do.
        ASSERT_TRUE(ECEmbed(ed.Handle(), &mainWindow));
        platform::SetProgramWindow(&mainWindow, kProgramTitle);
        ASSERT_EQ(ed.Add(BaseBlock()), 0);
    }
    void TearDown() override {
        platform::ClearProgramWindow(&mainWindow);
        DesktopHookFixture::TearDown();
    }

    // An entry below the collection's root whose Set closure and rethink
    // function raise the library's exception.
    ECEntry* FaultyEntry() {
        EntryInfo* info = ECHelper::NewEntryInfo(
            ECT_INT, "Faulty", [](int32_t, uint8_t*, EntryInfo*) { return ECVariant::OfInt(1); },
            [](int32_t, uint8_t*, EntryInfo*, ECVariant) { throw ECException(QStringLiteral("Broken tree")); }, {}, "",
            "");
        return new ECEntry(ed.Collection()->TreeView(), ed.Collection()->Root(), info, nullptr, 0,
                           [](ECEntry*) { throw ECException(QStringLiteral("Missing rethink function")); });
    }

    // The host fails inside the library's first message to it.
    void HostFailsOnTheFirstMessage() {
        host.during = [this](uint32_t code) {
            if (code != EC_HOST_MESSAGE || failed_) return;
            failed_ = true;
            throw std::runtime_error("Host failed inside the library");
        };
    }

    // A block the library warns about: a CEA-861 extension at index 0.
    static Block WarnedBlock() { return CeaBlock(); }

public:
    void Set() {
        ECEntry* entry = FaultyEntry();
        Select(form, entry);
        form->ED_Numeric->setText(QStringLiteral("2"));
        form->BTN_SetValueClick();
    }
    void QuickConfigPick() { form->QuickConfigPick(FaultyEntry()); }
    void Load() {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString name = dir.filePath(QStringLiteral("warned.BIN"));
        const Block block = WarnedBlock();
        ASSERT_TRUE(test_support::WriteFile(name.toStdString(), std::string(block.begin(), block.end())));
        HostFailsOnTheFirstMessage();
        AnswerFileDialogs(name);
        QTest::mouseClick(form->BTN_LoadBlocks, Qt::LeftButton);
    }
    void CollectionChange() {
        TChangeCollectionDlg* dlg = form->CollectionDialog();
        dlg->Prepare(ed.Collection());
        dlg->LBOX_Blocks->item(0)->setSelected(true);
        dlg->BTN_DeleteClick();
        dlg->CB_BlockType->setCurrentIndex(1);  // "CEA 861-E": alone, block 0
        dlg->BTN_AddClick();
        HostFailsOnTheFirstMessage();
        dlg->BTN_ApplyClick();
    }

protected:
    platform::MessageBoxInterceptor boxes;
    QWidget mainWindow;
    RecordingHost host;
    EditorInstance ed;
    TECForm* form = nullptr;

private:
    bool failed_ = false;
};

}  // namespace

TEST_P(EditorExceptionDisplay, TheExceptionReachesTheProgramsDisplay) {
    const Case& c = GetParam();
    c.fault(*this);
    if (HasFatalFailure()) return;
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, c.message);
    EXPECT_EQ(shown[0].title, kProgramTitle);
    EXPECT_EQ(shown[0].owner, &mainWindow);
    EXPECT_EQ(shown[0].icon, platform::MsgIcon::Error);
    EXPECT_EQ(shown[0].buttons, platform::MsgButtons::Ok);
    // The editor goes on: its tree draws, and on a new block a Set writes.
    EXPECT_TRUE(form->LV_EDID_tree->updatesEnabled());
    host.during = nullptr;
    ECClearBlocks(ed.Handle());
    ASSERT_EQ(ed.Add(BaseBlock()), 0);
    Select(form, ed.Find(QStringLiteral(":/0/Version/Vendor & Product ID/Week of manufacture")));
    form->ED_Numeric->setText(QStringLiteral("7"));
    form->BTN_SetValueClick();
    EXPECT_EQ(ed.Collection()->GetBlock(0)->Bytes()[16], 7);
}

INSTANTIATE_TEST_SUITE_P(
    EditorActions, EditorExceptionDisplay,
    ::testing::Values(Case{"Set", &EditorExceptionDisplay::Set, "Broken tree"},
                      Case{"QuickConfigPick", &EditorExceptionDisplay::QuickConfigPick, "Missing rethink function"},
                      Case{"Load", &EditorExceptionDisplay::Load, "Host failed inside the library"},
                      Case{"CollectionChange", &EditorExceptionDisplay::CollectionChange,
                           "Host failed inside the library"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    platform::GuiApplication app(argc, argv, kApplicationTitle);
    platform::InstallQtPlatform();
    return RUN_ALL_TESTS();
}
