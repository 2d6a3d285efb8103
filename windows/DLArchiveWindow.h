// The Archive: every entry of the user's journals kept on this machine (archive/), found as the
// user types. A search field narrows the list at every keystroke, newest entries first, each row
// with its date, its subject and the start of its text, matching words on a highlight; a double
// click opens the entry in the Event Editor. A journal chooser like the History tab's picks the
// journal; a status line tells how many entries there are and when they were last synced; "Sync"
// brings what changed on the server, with a bar that fills while it runs, and stops a sync that
// runs; "Export…" (a button, and in the File menu, Ctrl+E) writes the archive out (DLExportWindow).
// Entries the server deleted are kept, and shown (so marked) only with "Show deleted entries"; a
// sync that would mark many asks whether to keep them. The first showing of each journal after a
// log-on syncs it by itself. Searching needs no network. Created hidden at start-up; its close box
// only hides it, ending a search under way.
//
// Threads: the window thread runs the messages, with the window locked. The application thread
// hands over the archive and the journals at log-on, cleans up at log-off and tells of saved
// and posted entries; those methods lock the window themselves. A posted entry is written by a
// worker thread of its own ("DLArchiveWindow::KeepPost") on a connection of its own, holding no
// lock. Searches run on worker threads
// ("DLArchiveWindow::Search"), which lock the window only to put their rows in and of which
// only the newest one's rows reach the list, and which end as they run once overtaken; they
// reach the window through its messenger only, as it may be gone. A search marks the matches
// and makes the excerpts of the rows that fit in the list at once; the other rows get theirs
// on worker threads ("DLArchiveWindow::Texts") of the same kind when they come into view. A sync
// runs on a worker thread of its own ("DLArchiveWindow::Sync") that holds no lock (also while it
// asks its question), reports to the window by message and stops, between two exchanges, when its
// flag is raised: at a "Stop", a log-off, a new log-on, and when the window goes.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "BWindow.h"
#include "FillGeneration.h"
#include "JournalChooser.h"

class ArchiveReader;
class BButton;
class BCheckBox;
class BListView;
class BMenuField;
class BScrollView;
class BStatusBar;
class BStringView;
class BTextControl;
class CommandSender;
class DLExportWindow;
struct FoundEntry;
struct JournalSyncState;
struct SearchResult;
struct SyncedEvent;

// The worker threads' functions; data is the job the window hands them.
int32 search_archive(void* data);
int32 sync_archive(void* data);
int32 keep_posted_entry(void* data);
int32 make_archive_texts(void* data);

class DLArchiveWindow : public BWindow {
public:
    // What the rows shown were found by: their texts are made by it as they come into view.
    struct ShownSearch {
        std::string journal;
        std::string typed;
        bool withDeleted;
        std::shared_ptr<std::atomic<bool>> cancel;
        FillGeneration::Ticket ticket;
    };

    // Rows a search shows at most: the newest matches.
    static constexpr int32 kShownRows = 200;

    // The sender runs the sync's exchanges; the window and each sync hold it.
    explicit DLArchiveWindow(std::shared_ptr<CommandSender> sender);
    // Stops a sync that still runs; it ends at its next exchange.
    ~DLArchiveWindow() override;

    void MessageReceived(BMessage* message) override;
    // Hides the window and answers false.
    bool QuitRequested() override;

    // Application thread, each locking the window. A log-on's archive file (the user's on the
    // server), or "" for none: a sync of the previous one stops, the list empties, and the
    // journals count as not synced since the log-on. When the window is shown, its journal is
    // synced at once.
    void SetArchive(const std::string& path);
    // Log-off: the sync stops, the list empties and the archive is let go.
    void CleanUp();
    // Log-off: the "Find:" field empties, so the next user does not see what was looked for.
    void ClearFind();
    // The user opened the window: its journal is listed, and synced when it has not been since
    // the log-on.
    void Opened();
    // An entry of the journal (empty: the user's own) was saved or deleted in the Event Editor:
    // a journal synced since the log-on is synced again, after a sync that runs, and a journal
    // shown is searched again at once (a deletion has already left the archive).
    void EntryChanged(const std::string& journal);
    // An entry was posted to the journal: it goes into the archive at once, on a worker thread
    // ("DLArchiveWindow::KeepPost"), which has the list searched again once it is in. Nothing
    // goes in before a sync has made the archive, whose first sync brings it.
    void EntryPosted(const std::string& journal, const SyncedEvent& entry);
    // The journals of a log-on, as the History tab has them.
    void ForgetJournals();
    void AddJournal(const char* journal);

    // For the window's own tests; the caller holds the lock.
    BTextControl* SearchField() const { return fSearchField; }
    BListView* ListView() const { return fListView; }
    BStringView* StatusView() const { return fStatus; }
    BStatusBar* ProgressBar() const { return fProgress; }
    BButton* SyncButton() const { return fSyncButton; }
    BButton* ExportButton() const { return fExportButton; }
    // Made at the first "Export…"; null before.
    DLExportWindow* ExportWindow() const { return fExportWindow; }
    BMenuField* JournalField() const { return fJournalField; }
    BCheckBox* ShowDeletedBox() const { return fShowDeleted; }
    const std::string& SelectedJournal() const { return fJournals.Selected(); }
    bool IsSyncing() const { return fSyncing; }

private:
    friend int32 search_archive(void* data);
    friend int32 make_archive_texts(void* data);

    void _Search();
    // Ends the search under way, if any.
    void _CancelSearch();
    // Runs in the search thread with the window locked.
    void _ShowResult(status_t status, const SearchResult& result, const JournalSyncState& state,
                     const std::string& journal, const std::string& typed, bool withDeleted);
    // How many rows the list shows at once, at most: the ones a search makes texts for.
    int32 _RowsOnScreen() const;
    // Starts the making of texts for the rows that came into view without them.
    void _MakeShownTexts();
    // Runs in a texts thread with the window locked: the rows get their texts.
    void _PutTexts(const std::vector<FoundEntry>& texts);
    void _OpenSelectedEntry();
    void _ChooseJournal(BMessage* message);
    void _SyncPressed();
    // Syncs the journal now, or after the sync that runs.
    void _Sync(const std::string& journal);
    void _StartSync(const std::string& journal);
    void _StopSync();
    void _SyncOpened(BMessage* report);
    void _SyncProgress(BMessage* report);
    void _SyncEnded(BMessage* report);
    bool _IsCurrentReport(BMessage* report) const;
    void _SetSyncing(bool syncing);
    void _EmptyList();
    void _ShowStatus();
    void _ShowExport();
    void _OfferExport();

    BView* fBackground;
    BTextControl* fSearchField;
    BStringView* fJournalText;
    BMenuField* fJournalField;
    BCheckBox* fShowDeleted;
    BListView* fListView;
    BScrollView* fScrollView;
    BStringView* fStatus;
    BStatusBar* fProgress;
    BButton* fSyncButton;
    BButton* fExportButton;
    DLExportWindow* fExportWindow = nullptr;

    const std::shared_ptr<CommandSender> fSender;
    JournalChooser fJournals;
    std::string fPath;
    std::shared_ptr<ArchiveReader> fReader;
    FillGeneration fSearches;
    // Raised to end the newest search, which asks it as it runs.
    std::shared_ptr<std::atomic<bool>> fSearchCancel;
    std::optional<ShownSearch> fShown;
    // Journals synced, or being synced, since the log-on.
    std::set<std::string> fSynced;
    // Journals to sync once the running sync ends.
    std::set<std::string> fSyncNext;
    bool fSyncing = false;
    std::string fSyncJournal;
    uint64 fSyncGeneration = 0;
    std::shared_ptr<std::atomic<bool>> fSyncStop;
    bigtime_t fLastRefresh = 0;
    // The status line's parts: the counts of the last search, and the last sync's trouble, if
    // any, for the journal it synced.
    std::string fCounts;
    std::string fSyncedText;
    std::string fTroubleJournal;
    std::string fTrouble;
};
