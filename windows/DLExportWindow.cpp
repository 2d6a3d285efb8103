/*
 * Runs an export of the journal archive from a small window that stays usable while a worker
 * thread does the writing. _Export packs a copy of the user's choices into a job and starts
 * export_archive, which sends progress and a final report back as messages; the views change only
 * when the window handles those. The two threads share just the cancel flag, and a generation
 * number in each report ties it to the export that sent it. Offer has to supply an archive path
 * before an export can start.
 */
#include "DLExportWindow.h"

#include "ArchiveExport.h"
#include "BAutolock.h"
#include "BButton.h"
#include "BCheckBox.h"
#include "BMenuField.h"
#include "BMenuItem.h"
#include "BMessenger.h"
#include "BNode.h"
#include "BPath.h"
#include "BPopUpMenu.h"
#include "BStatusBar.h"
#include "BStringView.h"
#include "BTextControl.h"
#include "ExportNames.h"
#include "FindDirectory.h"
#include "FolderPanel.h"
#include "MessageCodes.h"
#include "WorkerThread.h"

namespace {

constexpr char kExportThread[] = "DLExportWindow::Export";
constexpr float kWidth = 420;
constexpr float kHeight = 170;
constexpr rgb_color kBackground = {216, 216, 216, 255};
constexpr uint32 kControlFlags = B_WILL_DRAW | B_NAVIGABLE;
constexpr char kGenerationField[] = "generation";
constexpr char kFormatField[] = "format";

constexpr struct {
    const char* label;
    ExportFormat format;
} kFormats[] = {
    {"Markdown", ExportFormat::kMarkdown},
    {"JSON", ExportFormat::kJson},
    {"HTML site", ExportFormat::kHtml},
};

// 1234567 as "1,234,567".
std::string Grouped(int64 number) {
    std::string digits = std::to_string(number);
    // Works from the right, so an insertion never shifts the positions still to come: 1234567 gets
    // a comma at 4 ("1234,567"), then at 1 ("1,234,567"). Three digits or fewer start at 0 or
    // below and get none.
    for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(size_t(i), ",");
    return digits;
}

std::string Entries(int64 count) { return Grouped(count) + (count == 1 ? " entry" : " entries"); }

std::string HomeFolder() {
    BPath home;
    return find_directory(B_USER_DIRECTORY, &home) == B_OK ? home.Path() : "/";
}

// What an export takes with it.
struct ExportJob {
    // A messenger rather than a window pointer, because the export can outlast the window: a send
    // then fails instead of reaching a deleted object.
    BMessenger window;
    ExportRequest request;
    // Owned jointly with the window, which may drop its share first; this one keeps the flag alive
    // for as long as the export reads it.
    std::shared_ptr<std::atomic<bool>> cancel;
    uint64 generation;
};

}  // namespace

// Runs on its own thread; the window that started it handles kMsgExportProgress and
// kMsgExportEnded.
int32 export_archive(void* data) {
    std::unique_ptr<ExportJob> job = TakeJob<ExportJob>(data);
    const ExportResult result =
        ArchiveExport::Run(job->request, job->cancel.get(), [&job](int64 written, int64 total) {
            BMessage progress(kMsgExportProgress);
            // The unsigned number travels as int64 and is cast back in _IsCurrentReport, which
            // restores the same value.
            progress.AddInt64(kGenerationField, int64(job->generation));
            progress.AddInt64("written", written);
            progress.AddInt64("total", total);
            job->window.SendMessage(&progress);
        });
    // Sent whatever the outcome, since this message alone takes the window out of its exporting
    // state.
    BMessage ended(kMsgExportEnded);
    ended.AddInt64(kGenerationField, int64(job->generation));
    ended.AddInt32("status", result.status);
    ended.AddString("folder", result.folder.c_str());
    ended.AddInt64("written", result.entries);
    job->window.SendMessage(&ended);
    return B_OK;
}

DLExportWindow::DLExportWindow()
    : BWindow(BRect(140, 140, 140 + kWidth, 140 + kHeight), "Export", B_TITLED_WINDOW,
              B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_CLOSE_ON_ESCAPE, B_CURRENT_WORKSPACE) {
    BView* background =
        new BView(BRect(0, 0, kWidth, kHeight), "View", B_FOLLOW_ALL_SIDES, kControlFlags);
    background->SetViewColor(kBackground);
    AddChild(background);

    fFolder = new BTextControl(BRect(8, 9, 324, 28), "folder", "Folder:", HomeFolder().c_str(),
                               nullptr, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, kControlFlags);
    fFolder->SetDivider(52);
    fChooseButton = new BButton(BRect(332, 6, 412, 31), "choose", "Choose…",
                                new BMessage(kMsgExportChooseFolder), B_FOLLOW_RIGHT | B_FOLLOW_TOP,
                                kControlFlags);
    auto* formats = new BPopUpMenu("format");
    formats->SetRadioMode(true);
    for (const auto& known : kFormats) {
        auto* message = new BMessage(kMsgNothing);
        // Each item carries its format in its message, so _Export does not depend on the order of
        // the menu.
        message->AddInt32(kFormatField, int32(known.format));
        formats->AddItem(new BMenuItem(known.label, message));
    }
    formats->ItemAt(0)->SetMarked(true);
    fFormat = new BMenuField(BRect(8, 36, 200, 55), "format", "Format:", formats, true,
                             B_FOLLOW_LEFT | B_FOLLOW_TOP, kControlFlags);
    fFormat->SetDivider(52);
    fAllJournals = new BCheckBox(BRect(212, 36, 412, 55), "allJournals", "All journals", nullptr,
                                 B_FOLLOW_LEFT | B_FOLLOW_TOP, kControlFlags);
    fStatus =
        new BStringView(BRect(8, 64, 412, 82), "status", "", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
    fProgress = new BStatusBar(BRect(8, 88, 412, 122), "progress");
    fCancelButton =
        new BButton(BRect(244, 134, 324, 159), "cancel", "Cancel", new BMessage(kMsgExportCancel),
                    B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, kControlFlags);
    fExportButton =
        new BButton(BRect(332, 134, 412, 159), "export", "Export", new BMessage(kMsgExportStart),
                    B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, kControlFlags);
    for (BView* child :
         std::initializer_list<BView*>{fFolder, fChooseButton, fFormat, fAllJournals, fStatus,
                                       fProgress, fCancelButton, fExportButton})
        background->AddChild(child);
    fExportButton->MakeDefault(true);
    fProgress->Hide();
    // No archive path is set yet, so this leaves "Export" disabled until Offer brings one.
    _ShowJournal();
}

DLExportWindow::~DLExportWindow() {
    // Asks a running export to stop without waiting for it; the thread ends by itself on what its
    // job holds.
    if (fCancel != nullptr) *fCancel = true;
}

void DLExportWindow::MessageReceived(BMessage* message) {
    switch (message->what) {
        case kMsgExportStart:
            _Export();
            break;
        case kMsgExportCancel:
            _Cancel();
            break;
        case kMsgExportChooseFolder:
            _ChooseFolder();
            break;
        case kMsgExportFolderChosen:
            _FolderChosen(message);
            break;
        case kMsgExportProgress:
            _Progress(message);
            break;
        case kMsgExportEnded:
            _Ended(message);
            break;
        default:
            BWindow::MessageReceived(message);
            break;
    }
}

// Runs in the window thread: the close box hides the window and stops an export under way.
bool DLExportWindow::QuitRequested() {
    // _Cancel hides the window itself when nothing runs, so it is called only during an export;
    // otherwise the window would be hidden twice.
    if (fExporting) _Cancel();
    Hide();
    return false;
}

void DLExportWindow::Offer(const std::string& archivePath, const std::string& user,
                           const std::string& journal) {
    // The lock lets other threads call this while the window thread uses the same fields.
    BAutolock lock(this);
    fArchivePath = archivePath;
    fUser = user.empty() ? "journal" : user;
    fJournal = journal;
    // A running export has its own copy of the earlier values, so its status line stays and the
    // new ones serve the next export.
    if (!fExporting) _ShowJournal();
}

void DLExportWindow::_ShowJournal() {
    if (fArchivePath.empty()) {
        fStatus->SetText("Log on to export your journal.");
    } else {
        // An empty journal name means the user's own journal, which is shown under the user's
        // name.
        const std::string name = fJournal.empty() ? fUser : fJournal;
        fStatus->SetText(("Journal: " + name).c_str());
    }
    fExportButton->SetEnabled(!fArchivePath.empty() && !fExporting);
}

void DLExportWindow::_ChooseFolder() {
    if (fPanel == nullptr)
        fPanel = std::make_unique<FolderPanel>(BMessenger(this), kMsgExportFolderChosen);
    fPanel->Show(fFolder->Text(), "Export to Folder");
}

void DLExportWindow::_FolderChosen(BMessage* message) {
    const char* path = nullptr;
    // The panel can still be open when an export starts; a choice made then is ignored, so the
    // field keeps its text.
    if (fExporting || message->FindString(FolderPanel::kPathField, &path) != B_OK) return;
    fFolder->SetText(path);
}

void DLExportWindow::_Export() {
    // A second start message may already be queued when the first one disables the button, so the
    // state is checked again here.
    if (fExporting || fArchivePath.empty()) return;
    const BMenuItem* marked = fFormat->Menu()->FindMarked();
    int32 format = 0;
    if (marked == nullptr || marked->Message()->FindInt32(kFormatField, &format) != B_OK) return;
    ExportRequest request;
    request.archivePath = fArchivePath;
    request.format = ExportFormat(format);
    request.user = fUser;
    const bool all = fAllJournals->Value() == B_CONTROL_ON;
    // A list holding one empty string asks for the user's own journal; for all journals the list
    // is left untouched.
    if (!all) request.journals = {fJournal};
    // For user "ann" the name begins "ann-journals-" for all journals, "ann-" for her own and
    // "trips-" for a journal called "trips"; the format's name follows.
    const std::string name = (all                ? fUser + "-journals"
                              : fJournal.empty() ? fUser
                                                 : fJournal) +
                             "-" + ExportFormatName(request.format);
    // Trailing slashes go, so "/tmp/out//" becomes "/tmp/out", but a lone "/" is kept.
    std::string folder = fFolder->Text();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // The export goes inside the folder: an empty field would name the file system's root, and
    // a folder that is not there is told by its name, not by a bare error.
    if (folder.empty()) {
        fStatus->SetText("Choose the folder to export into.");
        return;
    }
    if (const status_t status = BNode(folder.c_str()).InitCheck(); status != B_OK) {
        fStatus->SetText(
            ("The folder " + folder + " cannot be used: " + status_description(status)).c_str());
        return;
    }
    // Only the name goes through SafeName; the folder's own slashes must survive.
    request.target = folder + "/" + SafeName(name);

    // Each export gets a new flag, as the last one may still be set from a cancellation.
    fCancel = std::make_shared<std::atomic<bool>>(false);
    fGeneration++;
    const thread_id thread = StartWorker(
        export_archive, kExportThread,
        std::make_unique<ExportJob>(ExportJob{BMessenger(this), request, fCancel, fGeneration}));
    // The exporting state is not entered yet, so the controls remain usable for another try.
    if (thread < 0) {
        fStatus->SetText("The export could not be started.");
        return;
    }
    // Reports are handled on this same thread, so none is looked at before this is set, even if
    // the worker has already sent one.
    _SetExporting(true);
    // Reset also restores the bar's default maximum, so it has to come before SetMaxValue. The 1
    // holds until the first progress report brings the real total.
    fProgress->Reset();
    fProgress->SetMaxValue(1);
    fProgress->Update(0, "Exporting");
    fStatus->SetText(("Exporting to " + request.target).c_str());
}

// During an export this only raises the flag; the window counts as exporting until the final
// report arrives, and shows whatever status that carries.
void DLExportWindow::_Cancel() {
    if (!fExporting) {
        Hide();
        return;
    }
    *fCancel = true;
    fCancelButton->SetEnabled(false);
    fStatus->SetText("Cancelling…");
}

// Drops reports from any export but the running one: while number 2 runs, a report numbered 1
// fails the comparison, and with no export running every report fails.
bool DLExportWindow::_IsCurrentReport(BMessage* report) const {
    int64 generation = -1;
    return fExporting && report->FindInt64(kGenerationField, &generation) == B_OK &&
           uint64(generation) == fGeneration;
}

void DLExportWindow::_Progress(BMessage* report) {
    if (!_IsCurrentReport(report)) return;
    int64 written = 0, total = 0;
    report->FindInt64("written", &written);
    report->FindInt64("total", &total);
    // At least 1, so a total of 0 does not give the bar an empty range.
    fProgress->SetMaxValue(float(std::max<int64>(total, 1)));
    // Update takes an increment, not a position: with the bar at 30 and 50 entries written, it is
    // passed 20.
    fProgress->Update(float(written) - fProgress->CurrentValue(), "Exporting",
                      (Grouped(written) + " of " + Entries(total)).c_str());
}

void DLExportWindow::_Ended(BMessage* report) {
    if (!_IsCurrentReport(report)) return;
    // A report without a status counts as a failure.
    int32 status = B_ERROR;
    int64 written = 0;
    const char* folder = "";
    report->FindInt32("status", &status);
    report->FindInt64("written", &written);
    report->FindString("folder", &folder);
    _SetExporting(false);
    fCancel.reset();
    // The folder shown comes from the report, not from the text field, which can be edited again
    // by now.
    if (status == B_OK)
        fStatus->SetText(("Exported " + Entries(written) + " to " + folder).c_str());
    else if (status == B_NAME_NOT_FOUND)
        fStatus->SetText("The archive holds no entries of this journal yet: sync it first.");
    else if (status == B_CANCELED)
        fStatus->SetText("The export was cancelled; nothing was written.");
    else
        fStatus->SetText((std::string("The export failed: ") + status_description(status)).c_str());
}

// Locks the choices while an export runs, so they keep matching the job that was started from
// them.
void DLExportWindow::_SetExporting(bool exporting) {
    fExporting = exporting;
    fExportButton->SetEnabled(!exporting && !fArchivePath.empty());
    // Enabled in both states, because "Cancel" closes an idle window; this also undoes the
    // disabling in _Cancel.
    fCancelButton->SetEnabled(true);
    fFolder->SetEnabled(!exporting);
    fChooseButton->SetEnabled(!exporting);
    fFormat->SetEnabled(!exporting);
    fAllJournals->SetEnabled(!exporting);
    // Hide and Show calls nest in a view, so each is made only when it changes the state; two
    // hides would need two shows.
    if (exporting && fProgress->IsHidden())
        fProgress->Show();
    else if (!exporting && !fProgress->IsHidden())
        fProgress->Hide();
}
