#include "DLArchiveWindow.h"

#include <time.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "AccountLists.h"
#include "ArchiveListItem.h"
#include "ArchiveLocation.h"
#include "ArchiveQuery.h"
#include "ArchiveReader.h"
#include "ArchiveSync.h"
#include "BAlert.h"
#include "BAutolock.h"
#include "BButton.h"
#include "BCheckBox.h"
#include "BListView.h"
#include "BMenu.h"
#include "BMenuBar.h"
#include "BMenuField.h"
#include "BMenuItem.h"
#include "BMessenger.h"
#include "BPopUpMenu.h"
#include "BScrollView.h"
#include "BStatusBar.h"
#include "BStringView.h"
#include "BTextControl.h"
#include "CommandSender.h"
#include "DLExportWindow.h"
#include "EntryOpening.h"
#include "JournalArchive.h"
#include "MessageCodes.h"
#include "ServerAlerts.h"
#include "TargetLock.h"
#include "WorkerThread.h"

namespace {

constexpr char kSearchThread[] = "DLArchiveWindow::Search";
constexpr char kSyncThread[] = "DLArchiveWindow::Sync";
constexpr char kKeepPostThread[] = "DLArchiveWindow::KeepPost";
constexpr char kTextsThread[] = "DLArchiveWindow::Texts";
constexpr float kWidth = 520;
constexpr float kHeight = 380;
// The menu bar's height; the views lie below it.
constexpr float kMenuBarHeight = 17;
constexpr float kMinWidth = 420;
constexpr float kMinHeight = 240;
constexpr float kMaxSize = 16384;
constexpr float kRowFontSize = 11;
constexpr rgb_color kBackground = {216, 216, 216, 255};
constexpr uint32 kControlFlags = B_WILL_DRAW | B_NAVIGABLE;
// While a sync brings pages, the list is searched again at most this often.
constexpr bigtime_t kRefreshInterval = 500000;

// Report puts this into each message of a sync, and _IsCurrentReport turns away a message without
// it.
constexpr char kGenerationField[] = "generation";

// 1234567 as "1,234,567".
std::string Grouped(int64 number) {
    std::string digits = std::to_string(number < 0 ? -number : number);
    // Works from the right, so a comma put in does not move the places still to come: 1234567 gets
    // one at 4, then at 1. The loop ends before 0, so 123 gets no leading comma.
    for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(size_t(i), ",");
    return number < 0 ? "-" + digits : digits;
}

// Only 1 takes the singular; 0 gives "0 entries".
std::string Entries(int64 count) { return Grouped(count) + (count == 1 ? " entry" : " entries"); }

std::string LocalTime(int64 seconds) {
    const time_t when = time_t(seconds);
    // localtime_r fills this local struct rather than a shared one, as the search threads come
    // here through _ShowResult.
    struct tm parts;
    localtime_r(&when, &parts);
    char text[32];
    strftime(text, sizeof(text), "%Y-%m-%d %H:%M", &parts);
    return text;
}

// What a search takes with it: the window, reached through its lock only, as it may be gone,
// and the flag that the next search, or the window's closing, raises to end it.
struct SearchJob {
    BMessenger window;
    std::shared_ptr<ArchiveReader> reader;
    std::string journal;
    std::string typed;
    bool withDeleted;
    std::shared_ptr<std::atomic<bool>> cancel;
    FillGeneration::Ticket ticket;
    // The rows that get their texts at once.
    int32 withTexts;
};

// What the making of rows' texts takes with it: the rows from newest to oldest of the search
// that found them.
struct TextsJob {
    BMessenger window;
    std::shared_ptr<ArchiveReader> reader;
    DLArchiveWindow::ShownSearch search;
    int64 newest;
    int64 oldest;
};

SearchOptions OptionsOf(bool withDeleted, const std::shared_ptr<std::atomic<bool>>& cancel) {
    SearchOptions options;
    options.withDeleted = withDeleted;
    options.cancelled = [cancel] { return cancel->load(); };
    return options;
}

// What a sync takes with it.
struct SyncJob {
    BMessenger window;
    std::shared_ptr<CommandSender> sender;
    std::string path;
    std::string journal;
    // Shared with the window, which sets it while the thread reads it; it lasts until both have
    // let go.
    std::shared_ptr<std::atomic<bool>> stop;
    uint64 generation;
};

// What the writing of a posted entry takes with it.
struct PostJob {
    BMessenger window;
    std::string path;
    std::string journal;
    SyncedEvent entry;
};

// Stamps the report with the generation the job was started with, not the window's present one, so
// a late report can be told apart. If the window is gone the message goes nowhere and the thread
// carries on.
void Report(const SyncJob& job, BMessage* report) {
    report->AddInt64(kGenerationField, int64(job.generation));
    job.window.SendMessage(report);
}

// What went wrong in an exchange, in the status line's words: read from the failure's kind and
// cause, not from the alert's text.
std::string FailureText(const ExchangeFailure& failure) {
    using Kind = ExchangeFailure::Kind;
    using Cause = ExchangeFailure::Cause;
    if (failure.cause == Cause::kTooLarge) return "the answer was too large";
    switch (failure.kind) {
        case Kind::kCantOpen:
            return "no connection could be opened";
        case Kind::kCantConnect:
            return failure.cause == Cause::kTimedOut ? "the server did not answer the connection"
                                                     : "the server could not be reached";
        case Kind::kNoAnswer:
            return "no answer from the server";
        case Kind::kClosedEarly:
            return "the connection closed without an answer";
        case Kind::kSecure:
            return "the secure connection failed";
        case Kind::kTunnelRefused:
            return "the proxy refused the connection";
        case Kind::kStatus:
            return "the server answered with an error";
        case Kind::kIncomplete:
            if (failure.announced > 0)
                return "the connection closed after " + Grouped(int64(failure.received)) + " of " +
                       Grouped(int64(failure.announced)) + " bytes";
            return "the answer was incomplete";
        case Kind::kMalformed:
            return "the answer was malformed";
        case Kind::kProxyAuthentication:
            return failure.credentialsOffered ? "the proxy refused its user name and password"
                                              : "the proxy asks for a user name and password";
    }
    return "no answer from the server";
}

// The question of a sync that marked many entries deleted, on the sync's thread; keeping is the
// last button, which Enter presses, and what an alert closed without an answer does.
bool KeepLocalCopies(int64 listed, int64 kept) {
    const std::string text = "The server lists " + Grouped(listed) + " of your " + Grouped(kept) +
                             " entries as deleted. Keep local copies?";
    auto* alert = new BAlert("", text.c_str(), "Remove Them", "Keep Local Copies", nullptr,
                             B_WIDTH_AS_USUAL, B_WARNING_ALERT);
    return alert->Go() != 0;
}

}  // namespace

// Runs in a worker thread; the window is locked only to check the ticket and to show the rows.
int32 search_archive(void* data) {
    std::unique_ptr<SearchJob> job = TakeJob<SearchJob>(data);
    {
        // A search overtaken before it began has nothing left to do.
        TargetLock<DLArchiveWindow> window(job->window);
        if (!window.IsLocked() || !job->ticket.IsCurrent()) return B_OK;
    }
    SearchResult result;
    JournalSyncState state;
    SearchOptions options = OptionsOf(job->withDeleted, job->cancel);
    options.withTexts = job->withTexts;
    const status_t status = job->reader->Search(
        job->journal, job->typed, DLArchiveWindow::kShownRows, options, &result, &state);
    if (status == B_INTERRUPTED) return B_OK;
    TargetLock<DLArchiveWindow> window(job->window);
    if (!window.IsLocked() || !job->ticket.IsCurrent()) return B_OK;
    window->_ShowResult(status, result, state, job->journal, job->typed, job->withDeleted);
    window->fShown.emplace(DLArchiveWindow::ShownSearch{job->journal, job->typed, job->withDeleted,
                                                        job->cancel, job->ticket});
    return B_OK;
}

// Runs in a worker thread, as a search does.
int32 make_archive_texts(void* data) {
    std::unique_ptr<TextsJob> job = TakeJob<TextsJob>(data);
    const DLArchiveWindow::ShownSearch& search = job->search;
    std::vector<FoundEntry> texts;
    if (job->reader->Texts(search.journal, search.typed, job->newest, job->oldest,
                           OptionsOf(search.withDeleted, search.cancel), &texts) != B_OK)
        return B_OK;
    TargetLock<DLArchiveWindow> window(job->window);
    if (window.IsLocked() && search.ticket.IsCurrent()) window->_PutTexts(texts);
    return B_OK;
}

// Runs in a worker thread with no lock held. A sync that writes a page meanwhile is waited for,
// as the store waits for the file's write lock; the next sync lists the entry and brings it
// again, so an entry that could not be written here is not lost.
int32 keep_posted_entry(void* data) {
    std::unique_ptr<PostJob> job = TakeJob<PostJob>(data);
    std::unique_ptr<JournalArchive> archive;
    if (JournalArchive::OpenExisting(job->path, &archive) != B_OK ||
        archive->StoreEntries(job->journal, {job->entry}) != B_OK)
        return 0;
    BMessage search(kMsgArchiveSearch);
    job->window.SendMessage(&search);
    return 0;
}

// Runs in a worker thread with no lock held; reports to the window by message.
int32 sync_archive(void* data) {
    std::unique_ptr<SyncJob> job = TakeJob<SyncJob>(data);
    BMessage ended(kMsgArchiveSyncEnded);
    std::unique_ptr<JournalArchive> archive;
    JournalArchive::Opening opening = JournalArchive::Opening::kOpened;
    const status_t status = JournalArchive::Open(job->path, &archive, &opening);
    if (status != B_OK) {
        ended.AddInt32("outcome", int32(ArchiveSync::Outcome::kStoreFailed));
        ended.AddInt32("status", status);
        Report(*job, &ended);
        return B_OK;
    }
    BMessage opened(kMsgArchiveSyncOpened);
    opened.AddBool("rebuilt", opening == JournalArchive::Opening::kRebuilt);
    Report(*job, &opened);

    const auto progress = [&job](const ArchiveSync::Progress& reached) {
        BMessage report(kMsgArchiveSyncProgress);
        report.AddBool("listing", reached.listing);
        report.AddInt64("done", reached.done);
        report.AddInt64("total", reached.total);
        Report(*job, &report);
    };
    const ArchiveSync::Result result = ArchiveSync(job->sender.get(), archive.get(), job->journal)
                                           .Run(*job->stop, progress, KeepLocalCopies);
    ended.AddInt32("outcome", int32(result.outcome));
    if (result.failure) ended.AddString("failure", FailureText(*result.failure).c_str());
    ended.AddBool("cut", result.listingCut);
    ended.AddString("errmsg", result.errorMessage.c_str());
    ended.AddInt64("pending", result.pending);
    ended.AddInt32("status", result.storeStatus);
    Report(*job, &ended);
    // The window is already told; the refusal's own words block only this thread.
    if (result.outcome == ArchiveSync::Outcome::kRefused && !result.errorMessage.empty() &&
        !*job->stop)
        ShowStopAlert(result.errorMessage.c_str());
    return B_OK;
}

DLArchiveWindow::DLArchiveWindow(std::shared_ptr<CommandSender> sender)
    : BWindow(BRect(100, 100, 100 + kWidth, 100 + kMenuBarHeight + kHeight), "Archive",
              B_TITLED_WINDOW, B_CLOSE_ON_ESCAPE, B_CURRENT_WORKSPACE),
      fSender(std::move(sender)),
      fJournals(kMsgArchiveJournalChosen) {
    fBackground = new BView(BRect(0, kMenuBarHeight, kWidth, kMenuBarHeight + kHeight), "View",
                            B_FOLLOW_ALL_SIDES, kControlFlags);
    fBackground->SetViewColor(kBackground);
    AddChild(fBackground);
    auto* menuBar = new BMenuBar(BRect(0, 0, kMaxSize, kMenuBarHeight - 1), "MenuBar",
                                 B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_ITEMS_IN_ROW, true);
    auto* fileMenu = new BMenu("File", B_ITEMS_IN_COLUMN);
    fileMenu->AddItem(new BMenuItem("Export…", new BMessage(kMsgArchiveExport), 'E'));
    menuBar->AddItem(fileMenu);
    AddChild(menuBar);

    // Every edit searches; a commit (Enter, or leaving the field) has nothing left to do.
    fSearchField =
        new BTextControl(BRect(8, 9, 300, 28), "search", "Find:", "", new BMessage(kMsgNothing),
                         B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, kControlFlags);
    fSearchField->SetDivider(32);
    fSearchField->SetModificationMessage(new BMessage(kMsgArchiveSearch));
    fJournalText = new BStringView(BRect(312, 11, 362, 26), "journalText",
                                   "Journal:", B_FOLLOW_RIGHT | B_FOLLOW_TOP);
    fJournalField =
        new BMenuField(BRect(364, 9, 512, 28), "journalField", "Journal", fJournals.Menu(), true,
                       B_FOLLOW_RIGHT | B_FOLLOW_TOP, kControlFlags);
    fJournalField->SetDivider(0);
    fJournalField->SetAccessibleName("Journal");
    fShowDeleted = new BCheckBox(BRect(8, 34, 240, 52), "showDeleted", "Show deleted entries",
                                 new BMessage(kMsgArchiveShowDeleted), B_FOLLOW_LEFT | B_FOLLOW_TOP,
                                 kControlFlags);
    fListView = new BListView(BRect(10, 60, 496, 314), "listview", B_SINGLE_SELECTION_LIST,
                              B_FOLLOW_ALL_SIDES, B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW);
    BFont font(be_plain_font);
    font.SetSize(kRowFontSize);
    fListView->SetFont(&font, B_FONT_ALL);
    fListView->SetInvocationMessage(new BMessage(kMsgArchiveOpenEntry));
    fScrollView = new BScrollView("View", fListView, B_FOLLOW_ALL_SIDES, kControlFlags, false, true,
                                  B_FANCY_BORDER);
    fStatus = new BStringView(BRect(8, 322, 512, 340), "status", "",
                              B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
    fProgress = new BStatusBar(BRect(8, 345, 424, 372), "progress");
    fProgress->SetResizingMode(B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
    fSyncButton =
        new BButton(BRect(432, 347, 512, 372), "Button", "Sync", new BMessage(kMsgArchiveSync),
                    B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, kControlFlags);
    fExportButton =
        new BButton(BRect(432, 30, 512, 55), "export", "Export…", new BMessage(kMsgArchiveExport),
                    B_FOLLOW_RIGHT | B_FOLLOW_TOP, kControlFlags);
    for (BView* child :
         std::initializer_list<BView*>{fSearchField, fJournalText, fJournalField, fShowDeleted,
                                       fExportButton, fScrollView, fStatus, fProgress, fSyncButton})
        fBackground->AddChild(child);
    fProgress->Hide();
    SetSizeLimits(kMinWidth, kMaxSize, kMinHeight, kMaxSize);
    _ShowStatus();
}

DLArchiveWindow::~DLArchiveWindow() {
    // The loop has ended; the views are still the window's, which BWindow's lock guards.
    BAutolock lock(this);
    if (fSyncStop != nullptr) *fSyncStop = true;
    _CancelSearch();
    _EmptyList();
    if (fExportWindow != nullptr && fExportWindow->Lock()) fExportWindow->Quit();
}

void DLArchiveWindow::MessageReceived(BMessage* message) {
    switch (message->what) {
        case kMsgArchiveSearch:
        case kMsgArchiveShowDeleted:
            _Search();
            break;
        case kMsgArchiveSync:
            _SyncPressed();
            break;
        case kMsgArchiveJournalChosen:
            _ChooseJournal(message);
            break;
        case kMsgArchiveOpenEntry:
            _OpenSelectedEntry();
            break;
        case kMsgArchiveRowsShown:
            _MakeShownTexts();
            break;
        case kMsgArchiveSyncOpened:
            _SyncOpened(message);
            break;
        case kMsgArchiveSyncProgress:
            _SyncProgress(message);
            break;
        case kMsgArchiveSyncEnded:
            _SyncEnded(message);
            break;
        case kMsgArchiveExport:
            _ShowExport();
            break;
        default:
            BWindow::MessageReceived(message);
            break;
    }
}

// Runs in the window thread: the close box only hides the window, and a search under way ends
// at once; the next opening searches again.
bool DLArchiveWindow::QuitRequested() {
    _CancelSearch();
    fSearches.Retire();
    Hide();
    return false;
}

void DLArchiveWindow::_CancelSearch() {
    if (fSearchCancel != nullptr) *fSearchCancel = true;
    fSearchCancel.reset();
}

void DLArchiveWindow::SetArchive(const std::string& path) {
    BAutolock lock(this);
    _StopSync();
    fPath = path;
    fReader = path.empty() ? nullptr : std::make_shared<ArchiveReader>(path);
    fSynced.clear();
    fSyncNext.clear();
    fTrouble.clear();
    fTroubleJournal.clear();
    fCounts.clear();
    fSyncedText.clear();
    _EmptyList();
    _ShowStatus();
    _OfferExport();
    if (!IsHidden()) Opened();
}

void DLArchiveWindow::CleanUp() { SetArchive(""); }

void DLArchiveWindow::ClearFind() {
    BAutolock lock(this);
    fSearchField->SetText("");
}

void DLArchiveWindow::Opened() {
    BAutolock lock(this);
    fSearchField->MakeFocus(true);
    // Searched before the sync starts, so the entries already on disk show while new ones are
    // fetched.
    _Search();
    if (!fPath.empty() && !fSynced.contains(fJournals.Selected())) _Sync(fJournals.Selected());
}

void DLArchiveWindow::EntryChanged(const std::string& journal) {
    BAutolock lock(this);
    if (!fPath.empty() && fSynced.contains(journal)) _Sync(journal);
    if (journal == fJournals.Selected()) _Search();
}

void DLArchiveWindow::EntryPosted(const std::string& journal, const SyncedEvent& entry) {
    BAutolock lock(this);
    if (fPath.empty()) return;
    StartWorker(keep_posted_entry, kKeepPostThread,
                std::make_unique<PostJob>(PostJob{BMessenger(this), fPath, journal, entry}));
}

void DLArchiveWindow::ForgetJournals() {
    BAutolock lock(this);
    // A copy, to compare with after Forget may have changed the choice. The rows are searched anew
    // only if it did, as they belong to the journal chosen before.
    const std::string chosen = fJournals.Selected();
    fJournals.Forget();
    if (chosen != fJournals.Selected()) _Search();
}

void DLArchiveWindow::AddJournal(const char* journal) {
    BAutolock lock(this);
    const std::string chosen = fJournals.Selected();
    fJournals.Add(journal);
    if (chosen != fJournals.Selected()) _Search();
}

// The window is locked: the search takes the journal, the typed text and the check box as they
// are now, and ends the one before, whose rows would not be shown.
void DLArchiveWindow::_Search() {
    _CancelSearch();
    if (fReader == nullptr) {
        fSearches.Retire();
        _EmptyList();
        _ShowStatus();
        return;
    }
    fSearchCancel = std::make_shared<std::atomic<bool>>(false);
    StartWorker(search_archive, kSearchThread,
                std::make_unique<SearchJob>(
                    SearchJob{BMessenger(this), fReader, fJournals.Selected(), fSearchField->Text(),
                              fShowDeleted->Value() == B_CONTROL_ON, fSearchCancel,
                              fSearches.Begin(), _RowsOnScreen()}));
}

int32 DLArchiveWindow::_RowsOnScreen() const {
    BFont font;
    fListView->GetFont(&font);
    font_height height;
    // Measured once by the list, as for its rows.
    fListView->_FontHeight(font, &height);
    const float row =
        ArchiveListItem::HeightFor(std::ceil(height.ascent + height.descent + height.leading));
    // A row cut at the top and one at the bottom.
    return int32(std::ceil(fListView->Bounds().Height() / row)) + 1;
}

void DLArchiveWindow::_MakeShownTexts() {
    if (fReader == nullptr || !fShown || !fShown->ticket.IsCurrent()) return;
    int64 newest = -1, oldest = -1;
    for (int32 i = 0; i < fListView->CountItems(); i++) {
        auto* row = static_cast<ArchiveListItem*>(fListView->ItemAt(i));
        if (!row->TakeTextsWanted()) continue;
        if (newest < 0) newest = row->Row();
        oldest = row->Row();
    }
    if (newest < 0) return;
    StartWorker(
        make_archive_texts, kTextsThread,
        std::make_unique<TextsJob>(TextsJob{BMessenger(this), fReader, *fShown, newest, oldest}));
}

// Rows and texts both come newest first.
void DLArchiveWindow::_PutTexts(const std::vector<FoundEntry>& texts) {
    auto text = texts.begin();
    for (int32 i = 0; i < fListView->CountItems() && text != texts.end(); i++) {
        auto* row = static_cast<ArchiveListItem*>(fListView->ItemAt(i));
        while (text != texts.end() && text->row > row->Row()) ++text;
        if (text == texts.end() || text->row != row->Row()) continue;
        row->SetTexts(*text);
        fListView->InvalidateItem(i);
    }
}

void DLArchiveWindow::_ShowResult(status_t status, const SearchResult& result,
                                  const JournalSyncState& state, const std::string& journal,
                                  const std::string& typed, bool withDeleted) {
    _EmptyList();
    for (const FoundEntry& entry : result.entries)
        fListView->AddItem(new ArchiveListItem(entry, journal));
    // No file yet, or no folder it could be in: whatever a sync could not make is said beside.
    if (status == B_ENTRY_NOT_FOUND || status == B_NOT_A_DIRECTORY ||
        (status == B_OK && state.entries == 0 && state.deleted == 0)) {
        fCounts = "No entries yet";
    } else if (status != B_OK) {
        fCounts = "The archive cannot be read";
    } else {
        // The entries searched: those the server still has, and with the check box those it
        // deleted too; the deleted ones are told either way.
        const int64 searched = state.entries + (withDeleted ? state.deleted : 0);
        fCounts = ArchiveQuery::FromTyped(typed).empty()
                      ? Entries(searched)
                      : Grouped(result.matches) + (result.moreMatches ? "+" : "") + " of " +
                            Entries(searched) + " match";
        if (result.moreMatches || result.matches > int64(result.entries.size()))
            fCounts += ", the newest " + Grouped(int64(result.entries.size())) + " shown";
        if (state.deleted > 0)
            fCounts +=
                " (" + Grouped(state.deleted) +
                (withDeleted ? " of them deleted on the server)" : " more deleted on the server)");
    }
    fSyncedText = state.syncedAt > 0 ? "last synced " + LocalTime(state.syncedAt) : "never synced";
    _ShowStatus();
}

void DLArchiveWindow::_ShowStatus() {
    if (fPath.empty()) {
        fStatus->SetText("Log on to keep your journal on this machine.");
        return;
    }
    std::string text = fCounts;
    // Trouble is shown only with the journal it befell; with another one chosen, the time of the
    // last sync stands there.
    const std::string& sync =
        !fTrouble.empty() && fTroubleJournal == fJournals.Selected() ? fTrouble : fSyncedText;
    // The dot comes only between two texts, as in "12 entries · sync stopped"; before the first
    // search fCounts is empty and the sync text stands alone.
    if (!sync.empty()) text += (text.empty() ? "" : " · ") + sync;
    fStatus->SetText(text.c_str());
}

void DLArchiveWindow::_OpenSelectedEntry() {
    const int32 selected = fListView->CurrentSelection();
    if (selected < 0) return;
    // Rows come only from _ShowResult, so the cast holds. The journal is taken from the row, as
    // the menu may already show another while a new search runs.
    auto* row = static_cast<ArchiveListItem*>(fListView->ItemAt(selected));
    OpenInEventEditor(row->ItemId(), row->Journal());
}

void DLArchiveWindow::_ChooseJournal(BMessage* message) {
    if (!fJournals.Choose(message)) return;
    _OfferExport();
    _Search();
    if (!fPath.empty() && !fSynced.contains(fJournals.Selected())) _Sync(fJournals.Selected());
}

// "Sync" syncs the journal shown; while a sync runs the button stops it.
void DLArchiveWindow::_SyncPressed() {
    if (fSyncing) {
        *fSyncStop = true;
        // The queue goes too, or _SyncEnded would start the next journal right after the stop.
        fSyncNext.clear();
        // The thread ends only when it notices the flag. Until its last report arrives the button
        // stays off, and _SetSyncing turns it on again.
        fSyncButton->SetEnabled(false);
        return;
    }
    _Sync(fJournals.Selected());
}

void DLArchiveWindow::_Sync(const std::string& journal) {
    if (fPath.empty()) return;
    // Noted when asked for, not when done: a sync that fails is not repeated by showing the
    // journal again, but by "Sync" or a changed entry.
    fSynced.insert(journal);
    // One sync runs at a time. Asking several times for a waiting journal queues it once, while
    // asking for the one being synced queues another run, which picks up a change made after its
    // listing.
    if (fSyncing)
        fSyncNext.insert(journal);
    else
        _StartSync(journal);
}

void DLArchiveWindow::_StartSync(const std::string& journal) {
    fSyncJournal = journal;
    // A new flag for each run: the thread of a stopped sync may still be reading the old one, and
    // clearing that would let it go on.
    fSyncStop = std::make_shared<std::atomic<bool>>(false);
    // Raised before the job is made, so that the job carries the new number.
    fSyncGeneration++;
    if (fTroubleJournal == journal) fTrouble.clear();
    const thread_id thread =
        StartWorker(sync_archive, kSyncThread,
                    std::make_unique<SyncJob>(SyncJob{BMessenger(this), fSender, fPath, journal,
                                                      fSyncStop, fSyncGeneration}));
    if (thread < 0) return;
    // The thread may have sent reports already, but they are handled only once this window's lock
    // is free, and by then fSyncing is set.
    _SetSyncing(true);
    fProgress->Reset();
    // A value of 0 out of 1 keeps the bar empty until the first progress report brings a real
    // total.
    fProgress->SetMaxValue(1);
    fProgress->Update(0, "Listing changes");
    _ShowStatus();
}

// The running sync, if any, stops and is forgotten: its reports are not heeded.
void DLArchiveWindow::_StopSync() {
    if (fSyncStop != nullptr) *fSyncStop = true;
    // The stopped thread still sends its last report; with the number raised, it cannot be taken
    // for the end of a sync started after it.
    fSyncGeneration++;
    _SetSyncing(false);
}

bool DLArchiveWindow::_IsCurrentReport(BMessage* report) const {
    // The number travels as an int64 and is cast back for the comparison. A report that was
    // already waiting when _StopSync ran fails here.
    int64 generation = -1;
    return fSyncing && report->FindInt64(kGenerationField, &generation) == B_OK &&
           uint64(generation) == fSyncGeneration;
}

// A damaged file was set aside for a new one: searches open the new one.
void DLArchiveWindow::_SyncOpened(BMessage* report) {
    if (!_IsCurrentReport(report)) return;
    bool rebuilt = false;
    // A current report means a sync is running, which needs a path, so fReader is set here.
    if (report->FindBool("rebuilt", &rebuilt) == B_OK && rebuilt) fReader->Reopen();
    _Search();
}

void DLArchiveWindow::_SyncProgress(BMessage* report) {
    if (!_IsCurrentReport(report)) return;
    bool listing = true;
    int64 done = 0, total = 0;
    report->FindBool("listing", &listing);
    report->FindInt64("done", &done);
    report->FindInt64("total", &total);
    std::string text;
    if (listing)
        text = "Listing " + Grouped(std::min(done, total)) + " of " + Grouped(total);
    else if (total == 0)
        text = "Up to date";
    else
        text = "Fetched " + Grouped(done) + " of " + Entries(total);
    // BStatusBar's Update adds to the value and Reset puts the maximum back to 100, so both are
    // set anew each time, in this order; without the Reset, 30 and then 60 would show as 90.
    fProgress->Reset();
    // A total of 0 is drawn as 1 of 1, a full bar, as a maximum of 0 would have no meaning. With
    // 30 of 120 the bar is a quarter full.
    fProgress->SetMaxValue(float(total > 0 ? total : 1));
    fProgress->Update(float(total > 0 ? done : 1), text.c_str());
    // Entries arrive page by page: the list follows them now and then, not at every page.
    if (system_time() - fLastRefresh >= kRefreshInterval) {
        // Pages that come before the interval is over start no search; the one in _SyncEnded shows
        // what they brought.
        fLastRefresh = system_time();
        _Search();
    }
}

void DLArchiveWindow::_SyncEnded(BMessage* report) {
    if (!_IsCurrentReport(report)) return;
    int32 outcome = int32(ArchiveSync::Outcome::kDone);
    int32 status = B_OK;
    int64 pending = 0;
    const char* errorMessage = "";
    const char* failure = "";
    bool cut = false;
    report->FindString("errmsg", &errorMessage);
    report->FindString("failure", &failure);
    report->FindBool("cut", &cut);
    report->FindInt32("outcome", &outcome);
    report->FindInt32("status", &status);
    report->FindInt64("pending", &pending);
    fTroubleJournal = fSyncJournal;
    switch (ArchiveSync::Outcome(outcome)) {
        case ArchiveSync::Outcome::kDone:
            fTrouble.clear();
            break;
        case ArchiveSync::Outcome::kStopped:
            fTrouble = "sync stopped";
            break;
        case ArchiveSync::Outcome::kNoReply:
            fTrouble = std::string("sync failed: ") +
                       (*failure != '\0' ? failure : "no answer from the server");
            break;
        case ArchiveSync::Outcome::kRefused:
            fTrouble = "the server refused the sync";
            if (*errorMessage != '\0') fTrouble += std::string(": ") + errorMessage;
            break;
        case ArchiveSync::Outcome::kUnusable:
            fTrouble = "sync failed: the server's answer could not be used";
            break;
        case ArchiveSync::Outcome::kIncomplete:
            fTrouble = cut ? std::string("sync incomplete: the server's listing did not end")
                           : "sync incomplete: " + Entries(pending) + " did not come";
            break;
        case ArchiveSync::Outcome::kStoreFailed:
            fTrouble = status == B_DEVICE_FULL ? std::string("sync stopped: the disk is full")
                                               : std::string("the archive cannot be written: ") +
                                                     status_description(status);
            break;
    }
    _SetSyncing(false);
    _Search();
    if (fSyncNext.empty()) return;
    const std::string next = *fSyncNext.begin();
    fSyncNext.erase(fSyncNext.begin());
    _StartSync(next);
}

void DLArchiveWindow::_SetSyncing(bool syncing) {
    fSyncing = syncing;
    fSyncButton->SetLabel(syncing ? "Stop" : "Sync");
    // Turned on in both states, which also undoes the switching off in _SyncPressed. Hide and Show
    // nest in a BView, so the bar is asked for its state first: a second Hide would need a second
    // Show.
    fSyncButton->SetEnabled(true);
    if (syncing && fProgress->IsHidden())
        fProgress->Show();
    else if (!syncing && !fProgress->IsHidden())
        fProgress->Hide();
}

void DLArchiveWindow::_EmptyList() {
    fShown.reset();
    EmptyAccountList(fListView);
}

void DLArchiveWindow::_ShowExport() {
    if (fExportWindow == nullptr) fExportWindow = new DLExportWindow();
    _OfferExport();
    if (fExportWindow->IsHidden())
        fExportWindow->Show();
    else
        fExportWindow->Activate();
}

// The export window reads the archive as the window shows it: its file and its journal.
void DLArchiveWindow::_OfferExport() {
    if (fExportWindow != nullptr)
        fExportWindow->Offer(fPath, ArchiveLocation::User(fPath), fJournals.Selected());
}
