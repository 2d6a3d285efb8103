/*
 * Gathers the options of one entry and hands them to the application as a single message. Menu
 * choices go into fPending as they are made, while the text fields, the check boxes and the
 * comments choice are read in _Save, which posts a copy and hides the window. The mood, journal
 * and picture menus are filled by messages: kMsgNewLists empties them and remembers what was
 * marked, then each item message appends one entry and gives it back its mark. The security choice
 * and the friend group ticks depend on each other, and _Choose and _ChooseGroups keep both in step
 * with fPending. kMsgRestorePostOptions goes the other way, from a message back into the controls
 * and fPending.
 */
#include "DLPostOptionsWindow.h"

#include <cstring>
#include <string>

#include "BAlert.h"
#include "BApplication.h"
#include "BCheckBox.h"
#include "BMenuItem.h"
#include "BMessenger.h"
#include "BPopUpMenu.h"
#include "BTextControl.h"
#include "DLPostOptionsWindowMainView.h"
#include "EntryDate.h"
#include "FriendGroupItems.h"
#include "MediaPlayers.h"
#include "MessageCodes.h"
#include "PlayingTrackText.h"
#include "PostOptionLimits.h"
#include "ServerText.h"
#include "TagCompleter.h"

namespace {

constexpr float kWidth = 300;
constexpr float kHeight = DLPostOptionsWindowMainView::kHeight;

// One FindMarked is enough because a menu in radio mode has at most one marked item.
void Unmark(BMenu* menu) {
    if (BMenuItem* marked = menu->FindMarked()) marked->SetMarked(false);
}

// The value under field of the item's message; none when it carries none.
const char* Carried(const BMenuItem* item, const char* field) {
    // The string returned belongs to the item's message, so it is valid only while the item lives.
    const char* value = nullptr;
    if (item == nullptr || item->Message() == nullptr ||
        item->Message()->FindString(field, &value) != B_OK)
        return nullptr;
    return value;
}

// Deletes every item of menu; returns the value under field of the one that was marked.
std::optional<std::string> TakeItems(BMenu* menu, const char* field) {
    std::optional<std::string> marked;
    // Copied into a std::string before the items go, since value points into the message of an
    // item that RemoveItems deletes.
    if (const char* value = Carried(menu->FindMarked(), field)) marked = value;
    menu->RemoveItems(0, menu->CountItems(), true);
    return marked;
}

// Marks the first item whose message carries value under field; the menus are in radio mode.
void MarkCarrying(BMenu* menu, const char* field, const char* value) {
    // When no item carries the value, the menu keeps the mark it had.
    for (int32 i = 0; i < menu->CountItems(); i++) {
        BMenuItem* item = menu->ItemAt(i);
        const char* carried = Carried(item, field);
        if (carried != nullptr && strcmp(carried, value) == 0) {
            item->SetMarked(true);
            return;
        }
    }
}

// Only the last ".mp3" goes, wherever it stands, and only in lower case.
std::string WithoutLastMp3(std::string name) {
    // "Track 01.mp3" is found at 8 and becomes "Track 01"; "a.mp3.mp3" loses only its second
    // ending and becomes "a.mp3".
    const size_t found = name.rfind(".mp3");
    if (found != std::string::npos) name.erase(found, 4);
    return name;
}

constexpr char kBadDateText[] =
    "Type the entry date as YYYY-MM-DD HH:MM, for example 2027-01-03 09:30, or leave it empty "
    "for the time of posting.";

}  // namespace

// fPending gets the save command as its code here, so a copy of it can be posted as it stands.
// MakeEmpty drops its fields but not that code.
DLPostOptionsWindow::DLPostOptionsWindow(BubbleHelper* help)
    : BWindow(BRect(100, 100, 100 + kWidth, 100 + kHeight), "Post Options", B_TITLED_WINDOW,
              B_CLOSE_ON_ESCAPE, B_CURRENT_WORKSPACE),
      fPending(kMsgSavePostOptions) {
    fMainView = new DLPostOptionsWindowMainView(BRect(0, 0, kWidth, kHeight), help);
    AddChild(fMainView);
    SetDefaultButton(fMainView->SaveButton());
    // Equal limits: the window cannot be resized.
    SetSizeLimits(kWidth, kWidth, kHeight, kHeight);
    // Made last, as it needs the tags field of the finished main view.
    fTagCompleter = std::make_unique<TagCompleter>(fMainView->Tags(), this);
}

// The body runs before the members are destroyed, so the completer leaves the window's handler
// list while it still exists.
DLPostOptionsWindow::~DLPostOptionsWindow() { RemoveHandler(fTagCompleter.get()); }

// Runs in the window thread.
void DLPostOptionsWindow::MessageReceived(BMessage* message) {
    switch (message->what) {
        case kMsgNothing:
            break;
        case kMsgMoodChosen:
            _ChooseMood(message);
            break;
        case kMsgJournalChosen:
            _Choose(message, "usejournal");
            break;
        case kMsgPictureChosen:
            _Choose(message, "picture");
            break;
        case kMsgSecurityChosen:
            _Choose(message, "security");
            break;
        case kMsgCommentsChosen:
            // "Save" reads the marked choice.
            break;
        case kMsgSavePostOptions:
            _Save();
            break;
        case kMsgClearPostOptions:
            _Clear();
            break;
        case kMsgGetTrackName:
            _QueryTrack();
            break;
        // Has to arrive before the item messages of a new list: those only append, so without it
        // the old items would stay beside the new ones.
        case kMsgNewLists:
            _BeginLists();
            break;
        case kMsgNewMood:
            _AddMood(message);
            break;
        case kMsgNewJournal:
            _AddJournal(message);
            break;
        case kMsgNewPicture:
            _AddPicture(message);
            break;
        case kMsgFriendGroups:
            _SetFriendGroups(message);
            break;
        case kMsgFriendGroupChosen:
            _ToggleGroup(message);
            break;
        case kMsgRestorePostOptions:
            _RestoreChoices(message);
            break;
        default:
            BWindow::MessageReceived(message);
    }
}

// Runs in the window thread: the close box only hides the window.
bool DLPostOptionsWindow::QuitRequested() {
    // Closing drops the choices, unlike the Hide in _Save, after which the controls and fPending
    // keep theirs.
    clearCurrents();
    Hide();
    return false;
}

// Empties the controls and fPending together, so that nothing no longer shown is sent by the next
// save. The auto-format box is left as it is.
void DLPostOptionsWindow::clearCurrents() {
    fMainView->OtherMood()->SetText("");
    fMainView->Music()->SetText("");
    fMainView->Tags()->SetText("");
    fMainView->EntryDate()->SetText("");
    fMainView->BackdateBox()->SetValue(B_CONTROL_OFF);
    fMainView->AllowComments();
    Unmark(fMainView->MoodMenu());
    Unmark(fMainView->JournalMenu());
    Unmark(fMainView->PictureMenu());
    Unmark(fMainView->SecurityMenu());
    _TickGroups(0);
    fPending.MakeEmpty();
    _ForgetMarks();
}

// Without this, a list still arriving would mark again a choice that has just been cleared.
void DLPostOptionsWindow::_ForgetMarks() {
    fMarkedMood.reset();
    fMarkedJournal.reset();
    fMarkedPicture.reset();
}

BCheckBox* DLPostOptionsWindow::AutoFormatBox() const { return fMainView->AutoFormatBox(); }

// AddString appends to the values already under a name and FindString reads the first, so without
// the removal an older choice would win over the new one.
void DLPostOptionsWindow::_Replace(const char* name, const char* value) {
    fPending.RemoveName(name);
    fPending.AddString(name, value);
}

// A choice the user makes while a log-on's lists arrive stands: no earlier mark comes back.
void DLPostOptionsWindow::_ChooseMood(BMessage* message) {
    const char* id = nullptr;
    if (message->FindString("mood_id", &id) == B_OK) _Replace("mood_id", id);
    // The menu and the typed mood exclude each other here; _Save copies the typed one only when it
    // holds text.
    fMainView->OtherMood()->SetText("");
    fMarkedMood.reset();
}

void DLPostOptionsWindow::_Choose(BMessage* message, const char* name) {
    const char* value = nullptr;
    if (message->FindString(name, &value) == B_OK) _Replace(name, value);
    // The mask goes with "usemask" only, so picking another security level from the menu drops
    // both the ticks and the recorded mask.
    if (message->what == kMsgSecurityChosen) {
        _TickGroups(0);
        fPending.RemoveName(kAllowMaskField);
    }
    if (message->what == kMsgJournalChosen) fMarkedJournal.reset();
    if (message->what == kMsgPictureChosen) fMarkedPicture.reset();
}

// The date is checked before fPending is touched, so a refused save changes nothing and leaves the
// window open for a correction. An empty date passes.
void DLPostOptionsWindow::_Save() {
    const char* date = fMainView->EntryDate()->Text();
    if (date[0] != '\0' && !ParseEntryDate(date)) {
        auto* alert = new BAlert("bad_entry_date", kBadDateText, "OK", nullptr, nullptr,
                                 B_WIDTH_AS_USUAL, B_STOP_ALERT);
        // With a null invoker Go returns at once, so the window thread does not wait for the
        // answer.
        alert->Go(nullptr);
        fMainView->EntryDate()->MakeFocus(true);
        return;
    }
    const char* otherMood = fMainView->OtherMood()->Text();
    if (otherMood[0] != '\0') _Replace("mood_name", otherMood);
    const char* music = fMainView->Music()->Text();
    if (music[0] != '\0') _Replace("music", music);
    // The entry's own settings are handed over whole: what is not set is not there.
    fPending.RemoveName(kTagsField);
    const char* tags = fMainView->Tags()->Text();
    if (tags[0] != '\0') fPending.AddString(kTagsField, tags);
    // date still points into the text of the entry date field, which nothing above has changed.
    _RecordEntrySettings(date);
    // A box that is off removes the flag, which the application reads as off.
    fPending.RemoveName("autoformat");
    if (fMainView->AutoFormatBox()->Value() == B_CONTROL_ON) fPending.AddBool("autoformat", true);
    // fPending itself keeps its fields, so a later save starts from the same choices. That is why
    // the fields written here are removed before they are added.
    BMessage copy(fPending);
    be_app->PostMessage(&copy);
    Hide();
}

// Expects a date that is empty or has passed the check in _Save. All three fields go first, so an
// emptied date, a box turned off or a missing mark leaves no value from an earlier save.
void DLPostOptionsWindow::_RecordEntrySettings(const char* date) {
    for (const char* name : {kEntryDateField, kBackdatedField, kCommentsField})
        fPending.RemoveName(name);
    if (date[0] != '\0') fPending.AddString(kEntryDateField, date);
    if (fMainView->BackdateBox()->Value() == B_CONTROL_ON) fPending.AddBool(kBackdatedField, true);
    const char* comments = Carried(fMainView->CommentsMenu()->FindMarked(), kCommentsField);
    if (comments != nullptr) fPending.AddString(kCommentsField, comments);
}

void DLPostOptionsWindow::_Clear() {
    Unmark(fMainView->MoodMenu());
    Unmark(fMainView->JournalMenu());
    fMainView->OtherMood()->SetText("");
    fMainView->Music()->SetText("");
    fMarkedMood.reset();
    fMarkedJournal.reset();
}

// Runs in the window thread, which waits up to twice the time-out for the player, then up to
// kDesktopPlayersTimeout for the desktop's players when that gave no name.
void DLPostOptionsWindow::_QueryTrack() {
    BMessage request(B_GET_PROPERTY);
    // The last specifier added is resolved first: the "info" of track 0.
    request.AddSpecifier("info");
    // Together the two read as "info" of "track 0"; added the other way round, they would ask for
    // the track of an "info".
    request.AddSpecifier("track", 0);
    BMessenger player(kPlayerSignature);
    // name points into reply, so reply has to outlive the SetText below.
    BMessage reply;
    const char* name = nullptr;
    // The first time-out limits the delivery of the request, the second the wait for the reply.
    if (player.SendMessage(&request, &reply, kTrackQueryTimeout, kTrackQueryTimeout) == B_OK &&
        reply.FindString("name", &name) == B_OK)
        fMainView->Music()->SetText(WithoutLastMp3(name).c_str());
    else
        _AskDesktopPlayers();
}

// Runs in the window thread. No player, no answer or no text changes nothing.
void DLPostOptionsWindow::_AskDesktopPlayers() {
    std::optional<PlayingTrack> track = MediaPlayers::CurrentTrack(kDesktopPlayersTimeout);
    if (!track) return;
    const std::string text = CutToCharacterBoundary(PlayingTrackText(*track).c_str(), kOptionLimit);
    if (!text.empty()) fMainView->Music()->SetText(text.c_str());
}

// Only the three menus filled by messages are emptied; the security and comments menus keep their
// items. fPending is not touched either, so a choice already recorded survives the refill.
void DLPostOptionsWindow::_BeginLists() {
    fMarkedMood = TakeItems(fMainView->MoodMenu(), "mood_id");
    fMarkedJournal = TakeItems(fMainView->JournalMenu(), "usejournal");
    fMarkedPicture = TakeItems(fMainView->PictureMenu(), "picture");
}

// Takes over chosen, which the new item owns. remembered is the mark saved by _BeginLists: with
// "15" in it, an item "3" is added plain, then "15" is marked and remembered emptied, so a second
// "15" would stay unmarked.
void DLPostOptionsWindow::_AddItem(BMenu* menu, const char* label, BMessage* chosen,
                                   const char* field, std::optional<std::string>* remembered) {
    // The label only shows the server's text; the message keeps it byte for byte.
    auto* item = new BMenuItem(NeutraliseBidiControls(label).c_str(), chosen);
    // Sends the choice to this window, where MessageReceived records it.
    item->SetTarget(this);
    const char* value = nullptr;
    if (remembered->has_value() && chosen->FindString(field, &value) == B_OK &&
        **remembered == value) {
        item->SetMarked(true);
        remembered->reset();
    }
    menu->AddItem(item);
}

// A message without both the id and the name adds nothing. The mark is matched by id, so a mood
// that comes back under another name keeps it.
void DLPostOptionsWindow::_AddMood(BMessage* message) {
    const char* id = nullptr;
    const char* name = nullptr;
    if (message->FindString("mood_id", &id) != B_OK ||
        message->FindString("mood_name", &name) != B_OK)
        return;
    auto* chosen = new BMessage(kMsgMoodChosen);
    chosen->AddString("mood_id", id);
    chosen->AddString("mood_name", name);
    _AddItem(fMainView->MoodMenu(), name, chosen, "mood_id", &fMarkedMood);
}

void DLPostOptionsWindow::_AddJournal(BMessage* message) {
    const char* journal = nullptr;
    if (message->FindString("usejournal", &journal) != B_OK) return;
    auto* chosen = new BMessage(kMsgJournalChosen);
    chosen->AddString("usejournal", journal);
    _AddItem(fMainView->JournalMenu(), journal, chosen, "usejournal", &fMarkedJournal);
}

void DLPostOptionsWindow::_AddPicture(BMessage* message) {
    const char* picture = nullptr;
    if (message->FindString("picture", &picture) != B_OK) return;
    auto* chosen = new BMessage(kMsgPictureChosen);
    chosen->AddString("picture", picture);
    _AddItem(fMainView->PictureMenu(), picture, chosen, "picture", &fMarkedPicture);
}

void DLPostOptionsWindow::_SetFriendGroups(BMessage* message) {
    BMenu* menu = fMainView->GroupsMenu();
    // Read before the refill, to know whether groups were in use at all. With none ticked the
    // method stops early, because _ChooseGroups would turn any other security level into
    // "private".
    const uint32 ticked = TickedFriendGroups(menu);
    FillFriendGroups(menu, message, this);
    if (ticked == 0) return;
    // A ticked group that is gone is not sent.
    _ChooseGroups();
}

void DLPostOptionsWindow::_ToggleGroup(BMessage* message) {
    // When the toggle reports false, the security choice and the mask stay as they are.
    if (ToggleFriendGroup(fMainView->GroupsMenu(), message)) _ChooseGroups();
}

uint32 DLPostOptionsWindow::_TickedGroups() const {
    return TickedFriendGroups(fMainView->GroupsMenu());
}

void DLPostOptionsWindow::_TickGroups(uint32 bits) {
    TickFriendGroups(fMainView->GroupsMenu(), bits);
}

// With no group ticked the mask would let only the writer read the entry, which "Private" says.
void DLPostOptionsWindow::_ChooseGroups() {
    const uint32 bits = _TickedGroups();
    fPending.RemoveName(kAllowMaskField);
    BMenu* security = fMainView->SecurityMenu();
    if (bits == 0) {
        _Replace("security", "private");
        MarkCarrying(security, "security", "private");
        return;
    }
    _Replace("security", "usemask");
    fPending.AddUInt32(kAllowMaskField, bits);
    // The groups menu is a submenu, so the mark goes on the item that opens it.
    fMainView->GroupsMenu()->Superitem()->SetMarked(true);
}

void DLPostOptionsWindow::_RestoreChoices(BMessage* message) {
    // Comes first, so an option the message lacks ends up empty instead of keeping its previous
    // value.
    clearCurrents();
    struct Choice {
        const char* field;
        BMenu* menu;  // null: a text
        BTextControl* text;
    };
    const Choice choices[] = {
        {"mood_id", fMainView->MoodMenu(), nullptr},
        {"mood_name", nullptr, fMainView->OtherMood()},
        {"music", nullptr, fMainView->Music()},
        {kTagsField, nullptr, fMainView->Tags()},
        {kEntryDateField, nullptr, fMainView->EntryDate()},
        {"usejournal", fMainView->JournalMenu(), nullptr},
        {"picture", fMainView->PictureMenu(), nullptr},
        {"security", fMainView->SecurityMenu(), nullptr},
    };
    for (const Choice& choice : choices) {
        const char* value = nullptr;
        if (message->FindString(choice.field, &value) != B_OK) continue;
        // Marking an item or setting a text sends no message to the window, so the value has to be
        // recorded here as well. It is recorded even when no menu item carries it.
        _Replace(choice.field, value);
        if (choice.menu != nullptr)
            MarkCarrying(choice.menu, choice.field, value);
        else
            choice.text->SetText(value);
    }
    // The backdate flag and the comments choice go to the controls only, as _Save reads them from
    // there.
    bool backdated = false;
    if (message->FindBool(kBackdatedField, &backdated) == B_OK && backdated)
        fMainView->BackdateBox()->SetValue(B_CONTROL_ON);
    const char* comments = nullptr;
    if (message->FindString(kCommentsField, &comments) == B_OK)
        MarkCarrying(fMainView->CommentsMenu(), kCommentsField, comments);
    uint32 groups = 0;
    // Runs after the loop because _ChooseGroups replaces the security value recorded there. It
    // reads the ticks back from the menu, so the mask holds only what is ticked, and a mask that
    // ticks nothing ends as "private".
    if (message->FindUInt32(kAllowMaskField, &groups) == B_OK) {
        _TickGroups(groups);
        _ChooseGroups();
    }
}
