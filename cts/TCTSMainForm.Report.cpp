// "Save Report ...": the report options dialog, the HTML report of every
// test record, its write and the desktop's open.
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>

#include "cts/TCTSMainForm.h"
#include "cts/dialogs/TReportOptions.h"
#include "cts/dialogs/TSrcAboutForm.h"
#include "cts/report/HtmSupport.h"
#include "cts/report/HtmlText.h"
#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "platform/Windows1252.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/Modal.h"

namespace {

const QString kReportHeading = QStringLiteral("DisplayPort Source Compliance Test Report");

// The operator's text as HTML.
QString HtmlOf(const QString& plain) {
    const QByteArray utf8 = plain.toUtf8();
    return QString::fromUtf8(EscapeHtml(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size()))));
}

}  // namespace

bool TCTSMainForm::MENU_SaveReportClick() {
    TReportOptions* options = dialogs_.reportOptions;
    if (!options) return false;

    const bool haveRecords = !tests_.empty();
    // Records are sorted in place by test id, so the report and any later use of tests_ see them
    // in that order; stable_sort keeps records that compare equal in the order they were added.
    std::stable_sort(tests_.begin(), tests_.end(),
                     [](const auto& a, const auto& b) { return UCTSTest::CompareTestIds(*a, *b) < 0; });

    const QString version = TSrcAboutForm::GetVersionText();
    // The comments text is set again before each showing of the dialog, so it always carries the
    // current version text from the about form.
    options->Comments = QStringLiteral("Report created using the Merovan Vardeko Software ") + version;
    options->GroupBox1->setTitle(QStringLiteral(" DP Source DUT "));
    options->GroupBox2->setTitle(QStringLiteral("  DP Reference Sink TE "));
    // Moves the dialog so that its own centre lands on the centre of the main window's frame.
    options->move(frameGeometry().center() - options->rect().center());
    // Any result other than Accepted (cancel, closing the dialog) returns false and writes
    // nothing.
    if (platform::ExecModal(*options) != QDialog::Accepted) return false;

    // A name without an extension gets ".HTM". A name the save-file dialog
    // gave in this showing, unchanged, was asked about there; any other
    // name is asked about here when its file exists.
    QString path = QString::fromUtf8(options->GetSaveFileName());
    bool appended = false;
    // Only the file name part is checked, so a dot in a folder name does not count; "report"
    // becomes "report.HTM", while "results.v2" already has a dot and is kept as it is.
    if (!QFileInfo(path).fileName().contains(QLatin1Char('.'))) {
        path += QStringLiteral(".HTM");
        appended = true;
    }
    // A name with ".HTM" just added was never shown to the save dialog, so its existing file must
    // be asked about here even if the dialog chose the name.
    if ((appended || !options->SaveFileChosenInDialog()) && QFileInfo::exists(path)) {
        const QString question = QStringLiteral("The file '") + QFileInfo(path).fileName() +
                                 QStringLiteral("' already exists.\r\n\r\nOverwrite?");
        const auto answer =
            platform::ShowMessageBox(question.toStdString(), windowTitle().toStdString(), platform::MsgIcon::Question,
                                     platform::MsgButtons::YesCancel, this);
        // Cancel or closing the box returns false, which also keeps "Clear Results" from clearing.
        if (answer != platform::MsgResult::Yes) return false;
    }

    // The local time is read once, so every part of the "Report generated" line comes from the
    // same moment.
    const RunClock::LocalTime now = RunClock::System().localTime();
    HtmSupport report(kReportHeading);
    report.SetTitle(options->ED_DUT_DeviceName->text() + QStringLiteral(" Compliance Test Report"));

    report.AddIdentification({
        .teFirmwareVersion = versionKnown_ ? VersionText(version_) : QStringLiteral("Unknown"),
        .guiVersion = version,
        .teDriver = options->ED_REF_Driver->text(),
        .teSerial = options->ED_REF_Serial->text(),
        .teModel = options->ED_REF_CustomerModel->text(),
        .dutDriver = options->ED_DUT_Driver->text(),
        .dutSerial = options->ED_DUT_Serial->text(),
        .dutModel = options->ED_DUT_CustomerModel->text(),
        .dutDeviceName = options->ED_DUT_DeviceName->text(),
    });

    report.AddBodyText(HtmlOf(options->MEMO_Comments->toPlainText()));
    report.AddBodyText(QStringLiteral("<br>"));
    // The precision pads with zeros, so month 3 prints as 03 and second 7 as 07; minutes and
    // seconds are joined by a dot, not a colon.
    report.AddBodyText(QString::asprintf("Report generated %.4i-%.2i-%.2i, %.2i:%.2i.%.2i", now.year, now.month,
                                         now.day, now.hour, now.minute, now.second));

    if (haveRecords) {
        for (const auto& record : tests_) {
            // Log text and label are held as Windows-1252 bytes and converted for the report; the
            // counters go in the order skips, timeouts, fails, passes.
            report.AddTest(platform::FromWindows1252(record->GetLogText()), platform::FromWindows1252(record->Label()),
                           record->Skips(), record->Timeouts(), record->Fails(), record->Passes());
        }
    } else {
        const QString none = QStringLiteral("No Tests Executed.");
        // With no records the report still gets one test entry, with the same text as log and
        // label and all counters zero.
        report.AddTest(none, none, 0, 0, 0, 0);
    }

    // The old file stays until the new one is written whole.
    // The box says what failed and why, in the system's words.
    std::string error;
    // QFile::encodeName gives the path in the local file system's encoding before it becomes a
    // std::filesystem::path.
    if (!platform::WriteFileAtomically(std::filesystem::path(QFile::encodeName(path).toStdString()),
                                       report.WriteToText(), &error)) {
        platform::ShowMessageBox("Unable to create file. Report not saved.\r\n\r\n" + error,
                                 windowTitle().toStdString(), platform::MsgIcon::None, platform::MsgButtons::Ok, this);
        return false;
    }
    // The desktop opens the saved file only after a successful write; reportSaved_ then lets
    // "Clear Results" clear without asking until the next run's end sets it back to false.
    platform::OpenWithDesktop(QFileInfo(path).absoluteFilePath());
    reportSaved_ = true;
    return true;
}
