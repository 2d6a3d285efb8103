#include "DLEventEditor.h"

#include <memory>
#include <string>
#include <utility>

#include "BAlert.h"
#include "BApplication.h"
#include "BAutolock.h"
#include "BButton.h"
#include "BCheckBox.h"
#include "BFont.h"
#include "BInvoker.h"
#include "BMenuField.h"
#include "BMenuItem.h"
#include "BMessenger.h"
#include "BPopUpMenu.h"
#include "BScrollView.h"
#include "BStringView.h"
#include "BTextControl.h"
#include "BTextView.h"
#include "BView.h"
#include "BubbleHelper.h"
#include "CommandBlockManager.h"
#include "CommandSender.h"
#include "FriendGroupItems.h"
#include "MessageCodes.h"
#include "ReplyVerdict.h"
#include "ResponseBlockManager.h"
#include "ServerAlerts.h"
#include "ServerText.h"
#include "TargetLock.h"
#include "WorkerThread.h"

namespace {

constexpr char kThreadName[] = "EventEditor::GetEvent";
constexpr float kMinWidth = 395;
// The controls of the entry's options stand below the date, subject, text and buttons.
constexpr float kMinHeight = 307;
constexpr float kMaxSize = 16384;
constexpr float kTextFontSize = 13;
constexpr uint32 kTopLeft = B_FOLLOW_LEFT | B_FOLLOW_TOP;
constexpr uint32 kBottomRight = B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM;
constexpr uint32 kBottomLeft = B_FOLLOW_LEFT | B_FOLLOW_BOTTOM;
constexpr rgb_color kBackgroundColor = {219, 219, 219, 255};
// The labels of the "Comments" and "Security" menus, in the order of their choices.
constexpr const char* kCommentsLabels[] = {"Allowed", "Disabled", "Screened from non-friends",
                                           "Screened from everyone"};
constexpr const char* kSecurityLabels[] = {"Public", "Private", "Friends Only"};
constexpr uint32 kControlFlags = B_WILL_DRAW | B_NAVIGABLE;

BTextControl* MakeField(BRect frame, const char* label, float divider,
                        uint32 resizingMode = kTopLeft) {
    auto* field = new BTextControl(frame, "tc", label, "", new BMessage(kMsgNothing), resizingMode,
                                   kControlFlags);
    field->SetDivider(divider);
    return field;
}

// A menu of choices, each sending command, that shows the one marked, the first at first; the
// label names it.
template <size_t Count>
BMenuField* MakeChoices(BRect frame, const char* name, const char* label,
                        const char* const (&choices)[Count], uint32 command = kMsgNothing) {
    auto* menu = new BPopUpMenu(label, true, true);
    for (const char* choice : choices) menu->AddItem(new BMenuItem(choice, new BMessage(command)));
    menu->ItemAt(0)->SetMarked(true);
    auto* field = new BMenuField(frame, name, label, menu, true, kBottomLeft, kControlFlags);
    field->SetDivider(60);
    // Its label stands on the window's background.
    field->SetViewColor(kBackgroundColor);
    return field;
}

int32 MarkedIndex(const BMenuField* field) {
    const int32 index = field->Menu()->IndexOf(field->Menu()->FindMarked());
    return index < 0 ? 0 : index;
}

void Mark(BMenuField* field, int32 index) { field->Menu()->ItemAt(index)->SetMarked(true); }

BStringView* MakeSeparator(BRect frame, const char* text) {
    auto* separator = new BStringView(frame, "StringView", text, kTopLeft, kControlFlags);
    separator->SetAlignment(B_ALIGN_RIGHT);
    return separator;
}

// What a fetch thread takes with it: the editor, reached through its lock only, as it may be
// gone; the entry it asks for, and which fetch it is.
struct FetchJob {
    BMessenger editor;
    std::shared_ptr<CommandSender> sender;
    std::string itemId;
    std::string journal;
    FillGeneration::Ticket fetch;
};

// What a save or delete thread takes with it: the entry and the fields as they stood at "Save",
// or as they were fetched for "Delete".
struct SaveJob {
    BMessenger editor;
    std::shared_ptr<CommandSender> sender;
    std::string itemId;
    std::string journal;
    EventFields fields;
    // What the server keeps of the entry's options, which the save changes only where they
    // differ.
    EntryProperties kept;
};

}  // namespace

// Runs in a worker thread; the window is locked only to write the fields.
int32 get_event(void* data) {
    std::unique_ptr<FetchJob> job = TakeJob<FetchJob>(data);
    CommandBlockManager request;
    EventRequest::FillFetch(&request, job->itemId, job->journal);
    std::unique_ptr<char[]> raw(job->sender->SendCommand(&request));
    if (raw == nullptr) return B_OK;
    ResponseBlockManager reply(raw.get());
    const ReplyVerdict verdict(reply);
    if (verdict.Refused() && verdict.ErrorMessage() != nullptr) {
        bool current;
        {
            TargetLock<DLEventEditor> editor(job->editor);
            current = editor.IsLocked() && job->fetch.IsCurrent();
        }
        // A refusal for an entry the user has moved on from is not worth an alert.
        if (current) ShowStopAlert(verdict.ErrorMessage());
    }
    if (!verdict.Done()) return B_OK;
    const FetchedEvent fetched = EventRequest::ReadFetched(reply);
    TargetLock<DLEventEditor> editor(job->editor);
    if (editor.IsLocked() && job->fetch.IsCurrent()) editor->_ShowFetched(fetched);
    return B_OK;
}

namespace {

// A save's or a delete's exchange, with the server's refusal in a stop alert; true when the
// server took it.
bool Taken(const SaveJob& job, CommandBlockManager* request) {
    std::unique_ptr<char[]> raw(job.sender->SendCommand(request));
    if (raw == nullptr) return false;
    ResponseBlockManager reply(raw.get());
    const ReplyVerdict verdict(reply);
    if (verdict.Refused() && verdict.ErrorMessage() != nullptr)
        ShowStopAlert(verdict.ErrorMessage());
    return verdict.Done();
}

// Runs in the save thread: the exchange and its alerts; true when the server took the entry.
bool SaveEntry(const SaveJob& job) {
    CommandBlockManager request;
    EventRequest::FillSave(&request, job.itemId, job.journal, job.fields, job.kept);
    if (!Taken(job, &request)) return false;
    // The application has the archive bring the change while the user reads the alert.
    BMessage saved(kMsgEntrySaved);
    saved.AddString("usejournal", job.journal.c_str());
    be_app->PostMessage(&saved);
    ShowInfoAlert("Event Updated");
    return true;
}

// Runs in the delete thread: the exchange and its alerts; true when the server took the deletion.
// The application then takes the entry out of the History tab and the archive.
bool DeleteEntry(const SaveJob& job) {
    CommandBlockManager request;
    EventRequest::FillDelete(&request, job.itemId, job.journal, job.fields);
    if (!Taken(job, &request)) return false;
    BMessage deleted(kMsgEntryDeleted);
    deleted.AddString("usejournal", job.journal.c_str());
    deleted.AddString("itemid", job.itemId.c_str());
    be_app->PostMessage(&deleted);
    return true;
}

// Whether a save of fields would change nothing the server keeps, kept being its options.
bool SameFields(const EventFields& fields, const EventFields& fetched,
                const EntryProperties& kept) {
    return fields.subject == fetched.subject && fields.text == fetched.text &&
           fields.date == fetched.date && EventRequest::Applied(kept, fields.options) == kept;
}

// The bytes of what was fetched that the field no longer holds as they came.
size_t ReplacedIn(const std::string& kept, const char* now) {
    return kept == now ? 0 : InvalidUtf8Bytes(kept);
}

}  // namespace

// Runs in a worker thread, which no lock holds during the exchange or the alerts. "Save" comes
// back on every path; the close after a save asks only when the user changed the entry since.
int32 send_event(void* data) {
    std::unique_ptr<SaveJob> job = TakeJob<SaveJob>(data);
    const bool saved = SaveEntry(*job);
    {
        TargetLock<DLEventEditor> editor(job->editor);
        if (editor.IsLocked()) editor->_SaveEnded(saved ? &job->fields : nullptr);
    }
    if (saved) job->editor.SendMessage(B_QUIT_REQUESTED);
    return B_OK;
}

// Runs in a worker thread, which no lock holds during the exchange or the alerts; "Save" and
// "Delete" come back on every path.
int32 delete_event(void* data) {
    std::unique_ptr<SaveJob> job = TakeJob<SaveJob>(data);
    const bool deleted = DeleteEntry(*job);
    TargetLock<DLEventEditor> editor(job->editor);
    if (editor.IsLocked()) editor->_DeleteEnded(deleted, job->itemId, job->journal);
    return B_OK;
}

DLEventEditor::DLEventEditor(std::shared_ptr<CommandSender> sender, BubbleHelper* help)
    : BWindow(BRect(100, 100, 100 + kMinWidth, 100 + kMinHeight), "Event Editor", B_TITLED_WINDOW,
              B_CLOSE_ON_ESCAPE, B_CURRENT_WORKSPACE),
      fSender(std::move(sender)) {
    fBackground = new BView(BRect(0, 0, kMinWidth, kMinHeight), "View", B_FOLLOW_ALL_SIDES,
                            B_WILL_DRAW | B_NAVIGABLE);
    fBackground->SetViewColor(kBackgroundColor);
    AddChild(fBackground);

    fTextView = new BTextView(BRect(11, 81, 370, 172), "View", BRect(0, 0, 90, 90),
                              B_FOLLOW_ALL_SIDES, B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW);
    fTextView->SetAccessibleName("Entry");
    fScrollView = new BScrollView("View", fTextView, B_FOLLOW_ALL_SIDES, kControlFlags, false, true,
                                  B_FANCY_BORDER);
    fSaveButton = new BButton(BRect(318, 186, 382, 208), "Button", "Save",
                              new BMessage(kMsgSaveEvent), kBottomRight, kControlFlags);
    fCancelButton = new BButton(BRect(240, 185, 304, 208), "Button", "Cancel",
                                new BMessage(kMsgCancelEdit), kBottomRight, kControlFlags);
    fSubject = MakeField(BRect(8, 46, 386, 65), "Subject", 40, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
    fMonth = MakeField(BRect(8, 12, 86, 31), "Month", 30);
    fDay = MakeField(BRect(82, 12, 151, 31), "Day", 20);
    fYear = MakeField(BRect(145, 12, 217, 31), "Year", 25);
    fDateSlash1 = MakeSeparator(BRect(72, 15, 82, 28), "/");
    fDateSlash2 = MakeSeparator(BRect(134, 15, 145, 28), "/");
    fHour = MakeField(BRect(222, 12, 279, 31), "H", 10);
    fMinute = MakeField(BRect(278, 12, 336, 31), "M", 10);
    fSecond = MakeField(BRect(331, 12, 387, 31), "S", 10);
    fTimeColon1 = MakeSeparator(BRect(266, 15, 277, 28), ":");
    fTimeColon2 = MakeSeparator(BRect(318, 15, 330, 28), ":");
    fTags = MakeField(BRect(8, 224, 386, 243), "Tags", 40, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
    fComments = MakeChoices(BRect(8, 250, 260, 269), "commentsField", "Comments", kCommentsLabels);
    fBackdate = new BCheckBox(BRect(272, 250, 386, 269), "backdateBox", "Backdate",
                              new BMessage(kMsgNothing), kBottomLeft, kControlFlags);
    fSecurity = MakeChoices(BRect(8, 276, 260, 295), "securityField", "Security", kSecurityLabels,
                            kMsgSecurityChosen);
    fSecurity->Menu()->AddSeparatorItem();
    // Marked in the radio menu while groups are ticked, which unmarks the plain choices; the
    // log-on fills it.
    fGroups = new BMenu("Friend Groups");
    fSecurity->Menu()->AddItem(fGroups);
    fDeleteButton = new BButton(BRect(318, 275, 382, 297), "deleteButton", kDeleteButton,
                                new BMessage(kMsgDeleteEvent), kBottomRight, kControlFlags);
    _AddChildren();
    if (help != nullptr) _RegisterHelp(help);

    fTextView->SetTextRect(fTextView->Bounds());
    BFont font(be_plain_font);
    font.SetSize(kTextFontSize);
    fTextView->SetFontAndColor(&font, B_FONT_ALL);
    SetSizeLimits(kMinWidth, kMaxSize, kMinHeight, kMaxSize);
    _SetHasEntry(false);
}

DLEventEditor::~DLEventEditor() = default;

void DLEventEditor::_AddChildren() {
    BView* children[] = {fScrollView, fSaveButton, fCancelButton, fSubject,     fMonth,
                         fDay,        fYear,       fDateSlash1,   fDateSlash2,  fHour,
                         fMinute,     fSecond,     fTimeColon1,   fTimeColon2,  fTags,
                         fComments,   fBackdate,   fSecurity,     fDeleteButton};
    for (BView* child : children) fBackground->AddChild(child);
}

void DLEventEditor::MessageReceived(BMessage* message) {
    switch (message->what) {
        case kMsgSaveEvent:
            _StartSave();
            break;
        case kMsgCancelEdit:
            _CloseAsked();
            break;
        case kMsgDiscardAnswer:
            _DiscardAnswered(message);
            break;
        case kMsgSaveAnswer:
            _SaveAnswered(message);
            break;
        case kMsgDeleteEvent:
            _DeleteAsked();
            break;
        case kMsgDeleteAnswer:
            _DeleteAnswered(message);
            break;
        case kMsgFriendGroups:
            _SetFriendGroups(message);
            break;
        case kMsgFriendGroupChosen:
            _ToggleGroup(message);
            break;
        case kMsgSecurityChosen:
            TickFriendGroups(fGroups, 0);
            break;
        default:
            break;
    }
}

// Runs in the window thread: the close box, Ctrl+W and Escape only hide the window.
bool DLEventEditor::QuitRequested() {
    _CloseAsked();
    return false;
}

// Runs in the window thread; the question leaves the window running while it is open.
void DLEventEditor::_CloseAsked() {
    if (fAsking) return;
    if (!HasChanges()) {
        Hide();
        return;
    }
    fAsking = true;
    // Enter presses the last button: a stray key keeps the changes.
    auto* alert = new BAlert("", kDiscardQuestion, kDiscardButton, kKeepEditingButton, nullptr,
                             B_WIDTH_AS_USUAL, B_WARNING_ALERT);
    alert->Go(new BInvoker(new BMessage(kMsgDiscardAnswer), this));
}

void DLEventEditor::_DiscardAnswered(BMessage* message) {
    fAsking = false;
    int32 which = -1;
    if (message->FindInt32("which", &which) == B_OK && which == 0) Hide();
}

void DLEventEditor::_RegisterHelp(BubbleHelper* help) {
    help->SetHelp(fTags, "Tags for this entry, separated by commas");
    help->SetHelp(fComments, "Who may comment on this entry, and whose comments wait for you");
    help->SetHelp(fBackdate, "Keep this entry's date and leave it off your friends' pages");
    help->SetHelp(fSecurity, "Who should be allowed to see this entry?");
    help->SetHelp(fDeleteButton, "Delete this entry from the server");
}

bool DLEventEditor::HasChanges() const {
    return fHasEntry && !SameFields(Fields(), fKept, fKeptProperties);
}

// Runs in the window thread, after the views have followed the new size.
void DLEventEditor::FrameResized(float, float) { fTextView->SetTextRect(fTextView->Bounds()); }

void DLEventEditor::SetSpellChecking(std::shared_ptr<SpellChecker> checker) {
    BAutolock lock(this);
    fSubject->SetSpellChecking(checker);
    fTextView->SetSpellChecking(std::move(checker));
}

void DLEventEditor::SetItemId(const char* itemId) { fItemId = itemId != nullptr ? itemId : ""; }

void DLEventEditor::SetJournal(const char* journal) {
    fJournal = journal != nullptr ? journal : "";
}

void DLEventEditor::ClearEditor() {
    BAutolock lock(this);
    fTextView->SetText("");
    for (BTextControl* field : {fSubject, fYear, fMonth, fDay, fHour, fMinute, fSecond})
        field->SetText("");
    fKeptProperties = EntryProperties();
    _ShowOptions(EventRequest::OptionsOf(fKeptProperties));
    _SetHasEntry(false);
}

// Runs in the application thread with the window locked; the thread gets copies.
void DLEventEditor::GetItem() {
    BAutolock lock(this);
    StartWorker(get_event, kThreadName,
                std::make_unique<FetchJob>(
                    FetchJob{BMessenger(this), fSender, fItemId, fJournal, fFetches.Begin()}));
}

EventFields DLEventEditor::Fields() const {
    return {fSubject->Text(),
            fTextView->Text(),
            {fYear->Text(), fMonth->Text(), fDay->Text(), fHour->Text(), fMinute->Text(),
             fSecond->Text()},
            {fTags->Text(), fBackdate->Value() == B_CONTROL_ON,
             CommentsChoice(MarkedIndex(fComments)), _SecurityChoice(), _Groups()}};
}

void DLEventEditor::_ShowOptions(const EventOptions& options) {
    fTags->SetText(options.tags.c_str());
    fBackdate->SetValue(options.backdated ? B_CONTROL_ON : B_CONTROL_OFF);
    Mark(fComments, int32(options.comments));
    const bool groups = options.security == SecurityChoice::kFriendGroups;
    TickFriendGroups(fGroups, groups ? options.groups : 0);
    if (groups)
        fGroups->Superitem()->SetMarked(true);
    else
        Mark(fSecurity, int32(options.security));
}

SecurityChoice DLEventEditor::_SecurityChoice() const {
    if (fSecurity->Menu()->FindMarked() == fGroups->Superitem())
        return SecurityChoice::kFriendGroups;
    return SecurityChoice(MarkedIndex(fSecurity));
}

// Groups the log-on did not list cannot be ticked, so the server's bits of those stay as they
// are rather than go with a save of something else.
uint32 DLEventEditor::_Groups() const {
    return _SecurityChoice() == SecurityChoice::kFriendGroups ? _GroupBits() : 0;
}

uint32 DLEventEditor::_GroupBits() const {
    const uint32 unlisted =
        EventRequest::OptionsOf(fKeptProperties).groups & ~ListedFriendGroups(fGroups);
    return TickedFriendGroups(fGroups) | unlisted;
}

// Runs in the window thread: each log-on's groups replace the earlier ones.
void DLEventEditor::_SetFriendGroups(BMessage* message) {
    const uint32 shown = _Groups();
    FillFriendGroups(fGroups, message, this);
    TickFriendGroups(fGroups, shown);
}

// With no group ticked the mask would let only the writer read the entry, which "Private" says.
void DLEventEditor::_ToggleGroup(BMessage* message) {
    if (!ToggleFriendGroup(fGroups, message)) return;
    if (_GroupBits() != 0)
        fGroups->Superitem()->SetMarked(true);
    else
        Mark(fSecurity, int32(SecurityChoice::kPrivate));
}

// Runs in the window thread. Text the editor could not show as it came (bytes that are not
// UTF-8) changes once edited, so the user hears how much before it goes.
void DLEventEditor::_StartSave() {
    if (!fHasEntry || fSending || fAsking) return;
    const size_t replaced = _ReplacedBytes();
    if (replaced == 0) {
        _Save();
        return;
    }
    fAsking = true;
    auto* alert = new BAlert("", ReplacedBytesWarning(replaced).c_str(), kSaveAnywayButton,
                             kDontSaveButton, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
    alert->Go(new BInvoker(new BMessage(kMsgSaveAnswer), this));
}

void DLEventEditor::_SaveAnswered(BMessage* message) {
    fAsking = false;
    int32 which = -1;
    if (message->FindInt32("which", &which) == B_OK && which == 0 && fHasEntry && !fSending)
        _Save();
}

std::string DLEventEditor::ReplacedBytesWarning(size_t bytes) {
    return "This entry holds " + std::to_string(bytes) +
           (bytes == 1 ? " byte that is" : " bytes that are") +
           " not UTF-8 text. Saving your changes replaces " + (bytes == 1 ? "it" : "them") +
           " with \u201C\uFFFD\u201D.";
}

size_t DLEventEditor::_ReplacedBytes() const {
    return ReplacedIn(fKept.text, fTextView->Text()) + ReplacedIn(fKept.subject, fSubject->Text());
}

// Runs in the window thread, which holds the lock: the fields go with the thread as they stand,
// so a later "cled" or "ehev" cannot mix into the save. "Save" stays disabled until it ends.
void DLEventEditor::_Save() {
    fSending = true;
    _SetHasEntry(fHasEntry);
    StartWorker(send_event, kThreadName,
                std::make_unique<SaveJob>(SaveJob{BMessenger(this), fSender, fItemId, fJournal,
                                                  Fields(), fKeptProperties}));
}

void DLEventEditor::_SaveEnded(const EventFields* saved) {
    fSending = false;
    if (saved != nullptr) {
        fKept = *saved;
        fKeptProperties = EventRequest::Applied(fKeptProperties, saved->options);
    }
    _SetHasEntry(fHasEntry);
}

// Runs in the window thread; the question leaves the window running while it is open. Enter and
// Escape press "Cancel": nothing is deleted without a deliberate choice.
void DLEventEditor::_DeleteAsked() {
    if (!fHasEntry || fSending || fAsking) return;
    fAsking = true;
    auto* alert = new BAlert("", kDeleteQuestion, kCancelButton, kDeleteButton, nullptr,
                             B_WIDTH_AS_USUAL, B_WARNING_ALERT);
    alert->SetShortcut(0, B_ESCAPE);
    {
        BAutolock lock(alert);
        alert->ButtonAt(0)->MakeDefault(true);
    }
    alert->Go(new BInvoker(new BMessage(kMsgDeleteAnswer), this));
}

// Runs in the window thread, which holds the lock: the entry goes as it was fetched, whatever
// the fields hold now, and "Save" and "Delete" stay disabled until it has gone or failed.
void DLEventEditor::_DeleteAnswered(BMessage* message) {
    fAsking = false;
    int32 which = -1;
    if (message->FindInt32("which", &which) != B_OK || which != 1 || !fHasEntry || fSending) return;
    fSending = true;
    _SetHasEntry(fHasEntry);
    StartWorker(delete_event, kThreadName,
                std::make_unique<SaveJob>(
                    SaveJob{BMessenger(this), fSender, fItemId, fJournal, fKept, fKeptProperties}));
}

void DLEventEditor::_DeleteEnded(bool deleted, const std::string& itemId,
                                 const std::string& journal) {
    fSending = false;
    if (!deleted || itemId != fItemId || journal != fJournal) {
        _SetHasEntry(fHasEntry);
        return;
    }
    // Nothing is left to save or to ask about.
    _SetHasEntry(false);
    Hide();
}

void DLEventEditor::_ShowFetched(const FetchedEvent& fetched) {
    if (fetched.text) fTextView->SetText(fetched.text->c_str());
    if (fetched.date) {
        if (fetched.subject) fSubject->SetText(fetched.subject->c_str());
        const EventDate& date = *fetched.date;
        fYear->SetText(date.year.c_str());
        fMonth->SetText(date.month.c_str());
        fDay->SetText(date.day.c_str());
        fHour->SetText(date.hour.c_str());
        fMinute->SetText(date.minute.c_str());
        fSecond->SetText(date.second.c_str());
    }
    if (fetched.properties) {
        fKeptProperties = *fetched.properties;
        _ShowOptions(EventRequest::OptionsOf(fKeptProperties));
    }
    // An answer without the entry's text leaves nothing to save: saving the empty text would
    // delete the entry on the server.
    _SetHasEntry(fetched.text.has_value());
    fKept = Fields();
}

void DLEventEditor::_SetHasEntry(bool hasEntry) {
    fHasEntry = hasEntry;
    fSaveButton->SetEnabled(hasEntry && !fSending);
    fDeleteButton->SetEnabled(hasEntry && !fSending);
}
