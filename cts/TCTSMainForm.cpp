// The main window's core: construction, menus, the status area, the
// splitter and its limits, the settings and the window's life cycle.
#include "cts/TCTSMainForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <initializer_list>
#include <utility>

#include "cts/GeometryOptions.h"
#include "cts/dialogs/TAudioSupportSelector.h"
#include "cts/dialogs/TColorimetryEdit.h"
#include "cts/dialogs/TDPCD_Access.h"
#include "cts/dialogs/TDUTCfg.h"
#include "cts/dialogs/TDutCapsForm.h"
#include "cts/dialogs/TFirmwareUpdate.h"
#include "cts/dialogs/TOperatorInput.h"
#include "cts/dialogs/TOptionsForm.h"
#include "cts/dialogs/TReportOptions.h"
#include "cts/dialogs/TSrcAboutForm.h"
#include "cts/dialogs/TTestAutomation.h"
#include "cts/dialogs/TTimingSelection.h"
#include "platform/EndingCleanUp.h"
#include "platform/MessageBox.h"
#include "platform/Windows1252.h"
#include "platform/gui/FormKit.h"
#include "platform/gui/MessageList.h"
#include "platform/gui/Modal.h"
#include "platform/gui/ScreenPlacement.h"

namespace {

using platform::Named;

// Upper pane height used when the settings hold no Vardeko_WindowDiv, and the height BuildUi first
// asks for.
constexpr int kDefaultWindowDiv = 460;
// Smallest upper height a splitter drag can leave: SPL_UpperLowerCanResize raises any smaller
// position to this. FormResize does not apply it, so a small window can still push the upper pane
// below it.
constexpr int kMinUpperHeight = 459;
constexpr int kMinLowerHeight = 80;  // the lower container must keep more than this
// Lower pane height while the status area is hidden: FormResize gives the upper pane everything
// else, minus the splitter handle.
constexpr int kHiddenStatusHeight = 36;
// The client size the window opens with. The constructor adds the menu bar's height, so the area
// under the menus is exactly 1116 by 554.
constexpr int kDesignClientWidth = 1116;
constexpr int kDesignClientHeight = 554;

// Default source of the held modifier keys for PopupMenu1Popup.
Qt::KeyboardModifiers QueryModifiers() { return QGuiApplication::queryKeyboardModifiers(); }
// File-wide reader used by PopupMenu1Popup; SetModifierReader replaces it, so one reader serves
// every window in the process.
TCTSMainForm::ModifierReader g_modifierReader = &QueryModifiers;

}  // namespace

// Installs a reader and returns the one it replaced, so a caller can put that back later. Passing
// null restores the live keyboard query rather than leaving no reader.
TCTSMainForm::ModifierReader TCTSMainForm::SetModifierReader(ModifierReader reader) {
    ModifierReader previous = g_modifierReader;
    g_modifierReader = reader ? reader : &QueryModifiers;
    return previous;
}

// Only builds the window. The settings, the EDID editor and the link come later, in FormCreate and
// in FormShow on first show.
TCTSMainForm::TCTSMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("CTSMainForm"));
    setWindowTitle(QStringLiteral("Merovan Vardeko"));
    // Numbers are read and shown in ASCII digits only, whatever the user's
    // locale: the up-downs (children inherit this) take no other digits.
    setLocale(QLocale::c());
    // Boxes of code that knows no window (the link's) sit on this one.
    platform::SetProgramWindow(this, windowTitle().toStdString());
    // The smallest size a user can shrink the window to, which is below the design size set at the
    // end.
    setMinimumSize(800, 600);
    // Builds the menus, the splitter, both panes and their connections; the resize below needs the
    // finished menu bar to measure its height.
    BuildUi();
    // Installed only after BuildUi, so every widget it may reach already exists.
    InstallAppMessageHook();
    resize(kDesignClientWidth, kDesignClientHeight + menuBar()->sizeHint().height());
}

TCTSMainForm::~TCTSMainForm() {
    // FormDestroy: the records, the link (its worker stopped and joined),
    // then the EDID library instance. A completion the link still delivers
    // meanwhile belongs to no run.
    run_.Abandon();
    // A signal held for a write or an update that the window leaves ends the
    // program here.
    HoldEndingSignalsFor(edidWriteHoldsSignals_, false);
    // The firmware update has its own flag; each flag releases its own hold, and one that was
    // never held does nothing.
    HoldEndingSignalsFor(firmwareUpdateHoldsSignals_, false);
    // The records go before the link, as the order above requires.
    tests_.clear();
    link_.reset();
    // The EDID instance is destroyed last, after the link, and only if ECCreate gave one in
    // FormShow.
    if (edid_) {
        ECDestroy(edid_);
        edid_ = nullptr;
    }
    // The dialogs belong to whoever created them: they outlive the window.
    for (const QPointer<QWidget>& dialog : ownedWindows_)
        if (dialog) dialog->setParent(nullptr, dialog->windowFlags());
    // Done last, once no dialog is a child of this window any more.
    platform::ClearProgramWindow(this);
}

// Creates one of each of the twelve dialogs, stores their typed pointers in d and returns the only
// owners of them. The pointers in d stay valid only while the returned vector lives. The keep
// lambda hands back the pointer with its concrete type, so each field of d gets its own dialog
// class.
std::vector<std::unique_ptr<QWidget>> TCTSMainForm::CreateDialogs(Dialogs& d) {
    std::vector<std::unique_ptr<QWidget>> owned;
    const auto keep = [&owned](auto* dialog) {
        owned.emplace_back(dialog);
        return dialog;
    };
    d.firmware = keep(new TFirmwareUpdate);
    d.reportOptions = keep(new TReportOptions);
    d.options = keep(new TOptionsForm);
    d.operatorInput = keep(new TOperatorInput);
    d.dpcd = keep(new TDPCD_Access);
    d.about = keep(new TSrcAboutForm);
    d.colorimetry = keep(new TColorimetryEdit);
    d.timing = keep(new TTimingSelection);
    d.automation = keep(new TTestAutomation);
    d.audio = keep(new TAudioSupportSelector);
    d.dutCaps = keep(new TDutCapsForm);
    d.dutCfg = keep(new TDUTCfg);
    return owned;
}

// Stores the pointers and makes every dialog given a child window of this one; ownedWindows_
// tracks them through QPointer. The destructor undoes this, so Qt does not delete dialogs the
// vector from CreateDialogs still owns.
void TCTSMainForm::SetDialogs(const Dialogs& dialogs) {
    dialogs_ = dialogs;
    for (QDialog* dialog :
         std::initializer_list<QDialog*>{dialogs_.options, dialogs_.operatorInput, dialogs_.about, dialogs_.colorimetry,
                                         dialogs_.timing, dialogs_.automation, dialogs_.audio, dialogs_.dutCaps,
                                         dialogs_.dutCfg, dialogs_.reportOptions, dialogs_.firmware, dialogs_.dpcd}) {
        // A field left null is skipped here.
        if (!dialog) continue;
        // setParent keeps the dialog a window only with its own flags.
        dialog->setParent(this, dialog->windowFlags());
        ownedWindows_.emplace_back(dialog);
    }
    // Each button runs its dialog modally on the GUI thread. Two buttons can open the same dialog,
    // for example BTN_DutCaps and Button2.
    const auto opens = [this](QPushButton* button, QDialog* dialog) {
        connect(button, &QPushButton::clicked, this, [dialog] { platform::ExecModal(*dialog); });
    };
    opens(BTN_DutCaps, dialogs_.dutCaps);
    opens(Button2, dialogs_.dutCaps);
    opens(BTN_TestAutomation, dialogs_.automation);
    opens(Button4, dialogs_.automation);
    opens(BTN_MostPackedTiming, dialogs_.timing);
    opens(Button3, dialogs_.timing);
    opens(BTN_EditColorimetry, dialogs_.colorimetry);
    opens(BTN_VidTimeStampGen, dialogs_.dutCfg);
    opens(Button1, dialogs_.audio);
    // These menu actions are connected only here, so until SetDialogs runs, triggering them does
    // nothing.
    connect(MENU_Options, &QAction::triggered, this, [this] { MENU_OptionsClick(); });
    connect(About1, &QAction::triggered, this, [this] { About1Click(); });
    connect(MENU_SaveReport, &QAction::triggered, this, [this] { MENU_SaveReportClick(); });
    connect(MENU_FirmwareUpdate, &QAction::triggered, this, [this] { MENU_FirmwareUpdateClick(); });
    connect(MENU_DPCDAccess, &QAction::triggered, this, [this] { MENU_DPCDAccessClick(); });
}

// The central widget is a vertical splitter. Its upper container stacks the not-connected panel,
// shown first with "Initializing ...", over the pages area, which starts hidden. The lower
// container holds the status area.
void TCTSMainForm::BuildUi() {
    BuildMenus();

    auto* central = Named<QWidget>(this, "CTSMainFormClient");
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    SPL_UpperLower = Named<QSplitter>(central, "SPL_UpperLower", Qt::Vertical);
    // Neither pane can be dragged down to nothing; the height limits are then enforced in the
    // splitterMoved handler.
    SPL_UpperLower->setChildrenCollapsible(false);
    layout->addWidget(SPL_UpperLower);

    PNL_UpperContainer = platform::Panel(SPL_UpperLower, "PNL_UpperContainer");
    auto* upper = new QVBoxLayout(PNL_UpperContainer);
    upper->setContentsMargins(0, 0, 0, 0);

    PNL_NotConnected = platform::Panel(PNL_UpperContainer, "PNL_NotConnected");
    PNL_NotConnected->setFrameShape(QFrame::StyledPanel);
    LBL_NotConnectedHeadline = platform::PlainLabel(PNL_NotConnected, "LBL_NotConnectedHeadline");
    LBL_NotConnectedHeadline->setText(QStringLiteral("Initializing ..."));
    LBL_NotConnectedHeadline->setAlignment(Qt::AlignCenter);
    QFont headline = LBL_NotConnectedHeadline->font();
    headline.setBold(true);
    headline.setPointSizeF(headline.pointSizeF() * 1.3);
    LBL_NotConnectedHeadline->setFont(headline);
    LB_NotConnected = platform::PlainLabel(PNL_NotConnected, "LB_NotConnected");
    LB_NotConnected->setAlignment(Qt::AlignCenter);
    BTN_TryConnection = platform::Button(PNL_NotConnected, "BTN_TryConnection", QStringLiteral("Try Connection"));
    // Try Connection starts disabled; BuildUi never enables it.
    BTN_TryConnection->setEnabled(false);
    // The panel has no layout. eventFilter places its labels and button by hand on every resize
    // through PNL_NotConnectedResize.
    PNL_NotConnected->installEventFilter(this);
    upper->addWidget(PNL_NotConnected);

    TC_Pages = BuildPagesArea();
    TC_Pages->hide();
    upper->addWidget(TC_Pages);

    BuildStatusArea();
    SPL_UpperLower->addWidget(PNL_UpperContainer);
    SPL_UpperLower->addWidget(PNL_LowerContainer);
    // On a window resize the lower pane takes the change and the upper pane keeps its height.
    SPL_UpperLower->setStretchFactor(0, 0);
    SPL_UpperLower->setStretchFactor(1, 1);
    setCentralWidget(central);

    connect(BTN_TryConnection, &QPushButton::clicked, this, [this] { BTN_TryConnectionClick(); });
    // Clamps each drag. Example, splitter 600 high and handle 5: a drag to 300 is raised to 459,
    // and 600-459-5=136 leaves more than 80 below, so 459 is applied and remembered. A drag to 520
    // leaves 75, so the check returns -1 and the remembered height comes back.
    connect(SPL_UpperLower, &QSplitter::splitterMoved, this, [this](int pos, int) {
        const int accepted = SPL_UpperLowerCanResize(pos);
        if (accepted != pos) SetUpperHeight(accepted >= 0 ? accepted : rememberedUpperHeight_);
        // Only an accepted position becomes the height that a refused drag or showing the status
        // returns to.
        if (accepted >= 0) rememberedUpperHeight_ = UpperHeight();
    });
    // The splitter has no height yet, so SetUpperHeight sets only a proportion here; showEvent
    // applies the remembered height again once the window is laid out.
    SetUpperHeight(kDefaultWindowDiv);
}

void TCTSMainForm::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("MENU_File"));
    MENU_SaveReport = file->addAction(QStringLiteral("Save Report ..."));
    MENU_SaveReport->setObjectName(QStringLiteral("MENU_SaveReport"));
    MENU_SaveSettings = file->addAction(QStringLiteral("Save Settings ..."));
    MENU_SaveSettings->setObjectName(QStringLiteral("MENU_SaveSettings"));
    MENU_LoadSettings = file->addAction(QStringLiteral("Load Settings ..."));
    MENU_LoadSettings->setObjectName(QStringLiteral("MENU_LoadSettings"));
    file->addSeparator();
    MENU_Exit = file->addAction(QStringLiteral("Exit"));
    MENU_Exit->setObjectName(QStringLiteral("MENU_Exit"));

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("MENU_Tools"));
    MENU_Options = tools->addAction(QStringLiteral("Options ..."));
    MENU_Options->setObjectName(QStringLiteral("MENU_Options"));
    MENU_FirmwareUpdate = tools->addAction(QStringLiteral("Firmware Update ..."));
    MENU_FirmwareUpdate->setObjectName(QStringLiteral("MENU_FirmwareUpdate"));
    MENU_DPCDAccess = tools->addAction(QStringLiteral("DPCD Access ..."));
    MENU_DPCDAccess->setObjectName(QStringLiteral("MENU_DPCDAccess"));
    // DPCD Access starts disabled and stays so until it is enabled elsewhere.
    MENU_DPCDAccess->setEnabled(false);
    DisconnectCOM1 = tools->addAction(QStringLiteral("Disconnect COM"));
    DisconnectCOM1->setObjectName(QStringLiteral("DisconnectCOM1"));

    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("MENU_Help"));
    About1 = help->addAction(QStringLiteral("About"));
    About1->setObjectName(QStringLiteral("About1"));

    connect(MENU_Exit, &QAction::triggered, this, [this] { MENU_ExitClick(); });
    connect(DisconnectCOM1, &QAction::triggered, this, [this] { DisconnectCOM1Click(); });
    ConnectSettingsMenu();
}

// The status area: a top row with the caption and the Hide/Show and Clear buttons over the message
// list, plus the list's context menu.
void TCTSMainForm::BuildStatusArea() {
    PNL_LowerContainer = platform::Panel(SPL_UpperLower, "PNL_LowerContainer");
    auto* layout = new QVBoxLayout(PNL_LowerContainer);
    layout->setContentsMargins(4, 4, 4, 4);
    // While the status area is hidden the container keeps only its top row.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    // With no layout constraint, this one-pixel minimum is what lets the splitter shrink the
    // container to the 36-pixel hidden height.
    PNL_LowerContainer->setMinimumHeight(1);
    auto* row = new QHBoxLayout;
    LB_Status = platform::PlainLabel(PNL_LowerContainer, "LB_Status", QStringLiteral("Status:"));
    BTN_ShowHideStatus = Named<QToolButton>(PNL_LowerContainer, "BTN_ShowHideStatus");
    // Checked means the status list is hidden; the button text then offers "Show Status".
    BTN_ShowHideStatus->setCheckable(true);
    BTN_ShowHideStatus->setText(QStringLiteral("Hide Status"));
    BTN_ClearStatus = platform::Button(PNL_LowerContainer, "BTN_ClearStatus", QStringLiteral("Clear Status"));
    row->addWidget(LB_Status);
    row->addStretch(1);
    row->addWidget(BTN_ShowHideStatus);
    row->addWidget(BTN_ClearStatus);
    layout->addLayout(row);

    LB_StatusLines = Named<platform::MessageList>(PNL_LowerContainer, "LB_StatusLines");
    // Several lines can be selected, and Copy takes them all.
    LB_StatusLines->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::Monospace);
    courier.setPixelSize(11);
    LB_StatusLines->setFont(courier);
    // The menu is opened by hand in the customContextMenuRequested handler below, after
    // aboutToShow has decided what it shows.
    LB_StatusLines->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(LB_StatusLines, 1);

    PopupMenu1 = Named<QMenu>(LB_StatusLines, "PopupMenu1");
    Copy1 = PopupMenu1->addAction(QStringLiteral("Copy"));
    Copy1->setObjectName(QStringLiteral("Copy1"));
    // Added to the list itself with this context, Ctrl+C copies only while the focus is in the
    // list.
    Copy1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    Copy1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    LB_StatusLines->addAction(Copy1);
    Showprintpackets1 = PopupMenu1->addAction(QStringLiteral("Show print packets"));
    Showprintpackets1->setObjectName(QStringLiteral("Showprintpackets1"));
    Showprintpackets1->setCheckable(true);
    // Hidden until PopupMenu1Popup finds Shift and Ctrl held.
    Showprintpackets1->setVisible(false);

    connect(BTN_ShowHideStatus, &QToolButton::clicked, this, [this] { BTN_ShowHideStatusClick(); });
    connect(BTN_ClearStatus, &QPushButton::clicked, this, [this] { BTN_ClearStatusClick(); });
    connect(Copy1, &QAction::triggered, this, [this] { CopyStatusLines(); });
    // The item toggles only through its handler (it has no effect without a link).
    connect(Showprintpackets1, &QAction::triggered, this, [this](bool checked) {
        // Qt has already flipped the check, so it is put back first. Example: unchecked and
        // triggered, Qt checks it, this unchecks it, then the handler checks it and tells the link
        // true; without a link it stays unchecked.
        Showprintpackets1->setChecked(!checked);
        Showprintpackets1Click();
    });
    // Runs before each popup, so the hidden item's visibility follows the keys held at that
    // moment.
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { PopupMenu1Popup(); });
    connect(LB_StatusLines, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(LB_StatusLines->viewport()->mapToGlobal(pos)); });
}

// ---- status area

void TCTSMainForm::OnPrintPacket(const std::string& text) { LB_StatusLines->ShowLine(platform::FromWindows1252(text)); }

// Clears only the displayed lines; the print-packet setting and the link are left as they are.
void TCTSMainForm::BTN_ClearStatusClick() { LB_StatusLines->clear(); }

void TCTSMainForm::CopyStatusLines() {
    // The selected lines are joined with CR LF before they go to the clipboard.
    QGuiApplication::clipboard()->setText(LB_StatusLines->SelectedLines(QStringLiteral("\r\n")));
}

// The item shows while both keys are held, and stays visible once checked so it can still be
// turned off.
void TCTSMainForm::PopupMenu1Popup() {
    // Qt does not tell the left modifier keys from the right ones: either
    // Shift and either Ctrl count.
    const Qt::KeyboardModifiers held = g_modifierReader();
    const bool both = held.testFlag(Qt::ShiftModifier) && held.testFlag(Qt::ControlModifier);
    Showprintpackets1->setVisible(both || Showprintpackets1->isChecked());
}

// Without a link the click changes nothing, so the check never claims a setting the link has not
// received.
void TCTSMainForm::Showprintpackets1Click() {
    if (!link_) return;
    Showprintpackets1->setChecked(!Showprintpackets1->isChecked());
    link_->SetShowPrintPackets(Showprintpackets1->isChecked());
}

// The button's checked state has already flipped when this runs. Hiding remembers the upper height
// before FormResize enlarges the pane, and disables the handle so no drag can happen. Showing
// restores that height. Example: splitter 600 high, handle 5; hiding sets the upper pane to
// 600-36-5=559.
void TCTSMainForm::BTN_ShowHideStatusClick() {
    QWidget* handle = SPL_UpperLower->handle(1);
    if (BTN_ShowHideStatus->isChecked()) {
        BTN_ShowHideStatus->setText(QStringLiteral("Show Status"));
        handle->setEnabled(false);
        rememberedUpperHeight_ = UpperHeight();
    } else {
        BTN_ShowHideStatus->setText(QStringLiteral("Hide Status"));
        SetUpperHeight(rememberedUpperHeight_);
        handle->setEnabled(true);
    }
    FormResize();
}

// The container's height, which SetUpperHeight also sets directly.
int TCTSMainForm::UpperHeight() const { return PNL_UpperContainer->height(); }

// Example: splitter 600 high with a 5-pixel handle gives a total of 595, so asking for 459 leaves
// 136 below. At a total of 0 the lower share becomes 81.
void TCTSMainForm::SetUpperHeight(int height) {
    const int total = SPL_UpperLower->height() - SPL_UpperLower->handleWidth();
    // Before the window is laid out the splitter has no height yet: keep the
    // wanted height as the sizes' proportion base.
    const int lower = total > height ? total - height : kMinLowerHeight + 1;
    // The container is resized too, so UpperHeight reads back the wanted height without waiting
    // for the splitter.
    PNL_UpperContainer->resize(PNL_UpperContainer->width(), height);
    SPL_UpperLower->setSizes({height, lower});
}

// Returns the accepted upper height, or -1 to refuse. Refused when the status is hidden or the
// lower pane would keep 80 pixels or fewer. Positions below 459 are raised first. Example:
// splitter 540, handle 5: 459 leaves 76, which is refused.
int TCTSMainForm::SPL_UpperLowerCanResize(int newSize) const {
    if (BTN_ShowHideStatus->isChecked()) return -1;
    const int client = SPL_UpperLower->height();
    if (newSize < kMinUpperHeight) newSize = kMinUpperHeight;
    if (client - newSize - SPL_UpperLower->handleWidth() <= kMinLowerHeight) return -1;
    return newSize;
}

// Hidden status: the upper pane fills everything but 36 pixels and the handle. Shown status: the
// upper pane shrinks only when fewer than 80 pixels are left below. Example: splitter 500, upper
// 459, handle 5 leaves 36, so the upper pane becomes 415.
void TCTSMainForm::FormResize() {
    const int client = SPL_UpperLower->height();
    const int handle = SPL_UpperLower->handleWidth();
    if (BTN_ShowHideStatus->isChecked()) {
        SetUpperHeight(client - kHiddenStatusHeight - handle);
    } else if (client - UpperHeight() - handle < kMinLowerHeight) {
        SetUpperHeight(client - kMinLowerHeight - handle);
    }
}

// The base handler runs first; FormResize then enforces the lower pane's share after each window
// resize.
void TCTSMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

// The headline, 40 high, sits from 30 above the middle; the text, 21 high, from 20 below it; the
// button is centred 12 pixels under the text. Example h=400: headline at y 170, text at y 220 to
// 240, button at y 253.
void TCTSMainForm::PNL_NotConnectedResize() {
    const int w = PNL_NotConnected->width();
    const int h = PNL_NotConnected->height();
    LBL_NotConnectedHeadline->setGeometry(10, h / 2 - 30, w - 20, 40);
    LB_NotConnected->setGeometry(10, h / 2 + 20, w - 20, 21);
    const QSize button = BTN_TryConnection->sizeHint();
    BTN_TryConnection->setGeometry((w - button.width()) / 2, LB_NotConnected->geometry().bottom() + 1 + 12,
                                   button.width(), button.height());
}

// Fits the embedded editor to the panel; with no EDID instance there is nothing to fit.
void TCTSMainForm::PNL_EdidResize() {
    if (edid_) ECFitToParent(edid_);
}

// ---- menus

void TCTSMainForm::MENU_ExitClick() { close(); }

void TCTSMainForm::About1Click() { platform::ExecModal(*dialogs_.about); }

// ---- life cycle

void TCTSMainForm::FormCreate(const QStringList& arguments) {
    // Each stored value defaults to the current geometry. ApplyGeometryArguments then combines the
    // command-line arguments with the stored values.
    const QRect now = geometry();
    WindowGeometry stored;
    stored.left = settings_.ReadInteger(kSection, "Vardeko_Left", now.left());
    stored.top = settings_.ReadInteger(kSection, "Vardeko_Top", now.top());
    stored.width = settings_.ReadInteger(kSection, "Vardeko_Width", now.width());
    stored.height = settings_.ReadInteger(kSection, "Vardeko_Height", now.height());
    const WindowGeometry g = ApplyGeometryArguments(arguments, stored);
    setGeometry(g.left, g.top, g.width, g.height);
    // Settings from a screen that is gone, or switches beyond every screen,
    // would leave the window where it cannot be seen.
    platform::KeepOnScreen(*this);
    // Applied now as a proportion and kept as the remembered height; showEvent applies it again
    // once the splitter has its real height.
    SetUpperHeight(settings_.ReadInteger(kSection, "Vardeko_WindowDiv", kDefaultWindowDiv));
    rememberedUpperHeight_ = settings_.ReadInteger(kSection, "Vardeko_WindowDiv", kDefaultWindowDiv);
    // A settings file that is there but was not read (too large, no regular
    // file) gave the defaults: the status list says so once.
    if (const std::string notice = settings_.NotReadNotice(); !notice.empty())
        LB_StatusLines->AddLine(QString::fromStdString(notice));
}

// Only the first show acts. Later shows, such as restoring from minimized, leave the divider and
// the EDID instance alone.
void TCTSMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    SetUpperHeight(rememberedUpperHeight_);
    FormShow();
}

void TCTSMainForm::FormShow() {
    // The EDID library instance with its editor window, embedded in the
    // E-EDID page, with the Write EDID and Read EDID buttons.
    edid_ = ECCreate(static_cast<int32_t>(0x80000003u));
    if (edid_) {
        // The window itself is the context passed back to OnEdidEditorEvent.
        ECSetHostCallback(edid_, this, &TCTSMainForm::OnEdidEditorEvent);
        ECSetOptions(edid_, 3);
        ECEmbed(edid_, PNL_Edid);
    }
    // Places the not-connected labels for the panel's current size; later sizes arrive through
    // eventFilter.
    PNL_NotConnectedResize();

    comDevice_ = settings_.ReadString(kSection, "Vardeko_COM_Device", "");
    // The link timeout defaults to 30 and the test delay to 0 when the settings lack them.
    linkTimeout_ = settings_.ReadInteger(kSection, "Vardeko_Timeout", 30);
    testDelay_ = settings_.ReadInteger(kSection, "Vardeko_TestDelay", 0);
    if (dialogs_.options) {
        // The up-downs start from the stored values; FormClose reads them back as the values to
        // save.
        dialogs_.options->UD_TimeoutLen->setValue(linkTimeout_);
        dialogs_.options->UD_TestDelay->setValue(testDelay_);
    }

    if (comDevice_.empty()) {
        ShowNotConnected(QStringLiteral("No COM communications port selected."),
                         QStringLiteral("Please, Use \"Tools->Options\" to select a communications port"));
        // The port dialog runs once the window is up; without a port chosen
        // the program ends.
        QTimer::singleShot(0, this, [this] {
            if (!dialogs_.options || platform::ExecModal(*dialogs_.options) != QDialog::Accepted) {
                QCoreApplication::quit();
                close();
                return;
            }
            // The chosen port is written to the settings before the link is opened, so it is kept
            // even if opening fails.
            comDevice_ = dialogs_.options->GetSelectedDevice();
            settings_.WriteString(kSection, "Vardeko_COM_Device", comDevice_);
            OpenLink(comDevice_);
        });
        return;
    }
    // The options dialog opens with the stored port preselected.
    if (dialogs_.options) dialogs_.options->SelectDevice(comDevice_);
    OpenLink(comDevice_);
}

// The checks run in order: a confirmed EDID write, then a running test, then an unsaved report.
// The first one that refuses keeps the window open.
bool TCTSMainForm::FormCloseQuery() {
    // Refused while a confirmed write is on: the status list says so once,
    // and the window closes when the write has ended and its box is answered.
    if (EdidWriteHoldsClose()) {
        // std::exchange makes only the first refused close print the line; repeated attempts stay
        // silent.
        if (!std::exchange(closeAfterEdidWrite_, true))
            edidView_.StatusLine("E-EDID write in progress: the window closes when it has ended.");
        return false;
    }
    if (run_.Running()) {
        const auto answer = platform::ShowMessageBox(
            "A test process is still running.\r\n\r\nAbort the test process and close?", windowTitle().toStdString(),
            platform::MsgIcon::Question, platform::MsgButtons::YesNo, this);
        if (answer != platform::MsgResult::Yes) return false;
        // The run ends now; a completion that arrives later does nothing.
        run_.End();
    }
    if (!reportSaved_) {
        // Yes closes only when the report was written.
        const auto answer = platform::ShowMessageBox(
            "Report not saved.\r\n\r\nWould you like to save the report of the test run before closing program?",
            windowTitle().toStdString(), platform::MsgIcon::Question, platform::MsgButtons::YesNoCancel, this);
        // Yes returns the save's own result, so a cancelled or failed save keeps the window open.
        if (answer == platform::MsgResult::Yes) return MENU_SaveReportClick();
        // Cancel, or a box closed without an answer, keeps the window open.
        if (answer != platform::MsgResult::No) return false;
    }
    return true;
}

void TCTSMainForm::FormClose() {
    settings_.TakeWriteError();  // what failed earlier in the session was written again since, or is now
    const QRect g = geometry();
    settings_.WriteInteger(kSection, "Vardeko_Left", g.left());
    settings_.WriteInteger(kSection, "Vardeko_Top", g.top());
    settings_.WriteInteger(kSection, "Vardeko_Width", g.width());
    settings_.WriteInteger(kSection, "Vardeko_Height", g.height());
    // While the status is hidden the upper pane is enlarged, so the stored divider is left as it
    // was.
    if (BTN_ShowHideStatus->text() != QStringLiteral("Show Status"))
        settings_.WriteInteger(kSection, "Vardeko_WindowDiv", UpperHeight());
    if (dialogs_.options) {
        // The options dialog's up-downs take precedence over the fields, so values set there are
        // what is saved.
        linkTimeout_ = dialogs_.options->UD_TimeoutLen->value();
        testDelay_ = dialogs_.options->UD_TestDelay->value();
    }
    settings_.WriteInteger(kSection, "Vardeko_Timeout", linkTimeout_);
    settings_.WriteInteger(kSection, "Vardeko_TestDelay", testDelay_);
    // The old file stays as it was; the operator hears of it while the
    // window is still there.
    if (const std::string error = settings_.TakeWriteError(); !error.empty())
        platform::ShowMessageBox(std::string(platform::kSettingsNotSavedMessage) + "\r\n\r\n" + error,
                                 windowTitle().toStdString(), platform::MsgIcon::Error, platform::MsgButtons::Ok, this);
}

// Only an accepted query saves the settings; an ignored close saves nothing.
void TCTSMainForm::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

// Each flag records whether its activity holds the signals. A repeat of the same state does
// nothing, so holds and releases stay paired.
void TCTSMainForm::HoldEndingSignalsFor(bool& held, bool hold) {
    if (held == hold) return;
    held = hold;
    if (hold) platform::HoldEndingSignals();
    else platform::ReleaseEndingSignals();  // a signal held meanwhile ends the program here
}

// Brings the window to the front, out of minimized or maximized state.
void TCTSMainForm::OnInstanceMessage() {
    setWindowState((windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized)) | Qt::WindowActive);
    if (!isVisible()) show();
    raise();
    activateWindow();
}

bool TCTSMainForm::eventFilter(QObject* watched, QEvent* event) {
    // The not-connected and EDID panels are laid out by hand; every resize of theirs lands here.
    if (watched == PNL_NotConnected && event->type() == QEvent::Resize) PNL_NotConnectedResize();
    if (watched == PNL_Edid && event->type() == QEvent::Resize) PNL_EdidResize();
    if (event->type() == QEvent::KeyPress) {
        // Enter in a parameter edit moves the focus on.
        if (watched == ED_Tout || watched == ED_Tout2) return EnterMovesFocus(event, ED_AfterHPDLow);
        if (watched == ED_AfterHPDLow || watched == ED_AfterHPDLow2) return EnterMovesFocus(event, ED_AfterHPDHi);
        if (watched == ED_AfterHPDHi || watched == ED_AfterHPDHi2) return EnterMovesFocus(event, ED_IterationCount);
        if (watched == ED_IterationCount) return EnterMovesFocus(event, BTN_RunTests);
    }
    // Every other event, and every other watched object, goes to the base class.
    return QMainWindow::eventFilter(watched, event);
}
