// The Archive's "Export…": a small window that writes the archive out in an open format. The
// user names a folder (typed, or picked with "Choose…"), picks "Markdown", "JSON" or "HTML site",
// and the journal chosen in the Archive or, with "All journals", every one; "Export" makes a new
// folder in it (named after the journal and the format, with "-2", ... when that is taken), a bar
// with a count fills while it runs, and "Cancel" stops it, leaving nothing behind. The status line
// then says where the export went or why it failed. The Archive stays usable meanwhile. Made hidden
// by the Archive window, which shows it; its close box only hides it, and stops an export under
// way.
//
// Threads: the window thread runs the messages, with the window locked; Offer, from the Archive
// window's thread, locks it itself. An export runs on a worker thread of its own
// ("DLExportWindow::Export") on a database connection of its own; it holds no lock, reports to
// the window through its messenger only, and ends between two entries once its flag is raised:
// at "Cancel", at the close box, and when the window goes.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "BWindow.h"

class BButton;
class BCheckBox;
class BMenuField;
class BStatusBar;
class BStringView;
class BTextControl;
class FolderPanel;

int32 export_archive(void* data);

class DLExportWindow : public BWindow {
public:
    DLExportWindow();
    ~DLExportWindow() override;

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;

    // What the next export reads: the archive file of the user, and the journal the Archive
    // shows (empty: the user's own). Locks the window.
    void Offer(const std::string& archivePath, const std::string& user, const std::string& journal);

    // For the window's own tests; the caller holds the lock.
    BTextControl* FolderField() const { return fFolder; }
    BButton* ChooseButton() const { return fChooseButton; }
    // Made at the first "Choose…"; null before.
    FolderPanel* Panel() const { return fPanel.get(); }
    BMenuField* FormatField() const { return fFormat; }
    BCheckBox* AllJournalsBox() const { return fAllJournals; }
    BStatusBar* ProgressBar() const { return fProgress; }
    BStringView* StatusView() const { return fStatus; }
    BButton* ExportButton() const { return fExportButton; }
    BButton* CancelButton() const { return fCancelButton; }
    bool IsExporting() const { return fExporting; }

private:
    void _ChooseFolder();
    void _FolderChosen(BMessage* message);
    void _Export();
    void _Cancel();
    void _Progress(BMessage* report);
    void _Ended(BMessage* report);
    bool _IsCurrentReport(BMessage* report) const;
    void _SetExporting(bool exporting);
    void _ShowJournal();

    BTextControl* fFolder;
    BButton* fChooseButton;
    BMenuField* fFormat;
    BCheckBox* fAllJournals;
    BStatusBar* fProgress;
    BStringView* fStatus;
    BButton* fCancelButton;
    BButton* fExportButton;

    std::string fArchivePath;
    std::string fUser;
    std::string fJournal;
    bool fExporting = false;
    uint64 fGeneration = 0;
    std::shared_ptr<std::atomic<bool>> fCancel;
    std::unique_ptr<FolderPanel> fPanel;
};
