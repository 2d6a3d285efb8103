// The Event Editor: the window in which one past entry is changed. It shows the entry's date and
// time in six fields, its subject and its text, and below them its tags, "Comments", "Backdate"
// and "Security" as the server keeps them; "Save" sends back what changed, "Delete" deletes the
// entry. Created
// hidden at start-up; its close box and "Cancel" only hide it.
//
// Threads: the application thread sets the item id and the journal, clears the editor and asks
// for the entry (GetItem), with the window locked. The entry is fetched on a worker thread and
// saved or deleted on another ("EventEditor::GetEvent" all), which lock the window to read or
// write the fields and hold no lock during the exchange. Each takes the item id and journal with it
// when it starts, and a fetch that a newer one has replaced writes nothing. "Save" is disabled from
// a clear until a fetch has filled the editor, so a save never sends an entry that was not shown,
// and from its click until that save has ended, so one click saves once; "Delete" asks first and
// is held the same way, and neither starts while the other runs. Escape, "Cancel",
// Ctrl+W and the close box on an entry changed since its fetch ask before the changes go; an
// edited text that is not UTF-8 is saved only once the user has heard what it changes.
#pragma once

#include <memory>
#include <string>

#include "BWindow.h"
#include "EventRequest.h"
#include "FillGeneration.h"

class BButton;
class BCheckBox;
class BMenu;
class BMenuField;
class BubbleHelper;
class BScrollView;
class BStringView;
class BTextControl;
class BTextView;
class CommandSender;
class SpellChecker;

// The fetch and save threads' functions; data is the job the editor hands them.
int32 get_event(void* data);
int32 send_event(void* data);
int32 delete_event(void* data);

class DLEventEditor : public BWindow {
public:
    // The sender runs the fetch, save and delete exchanges, each of which holds it as long as it
    // runs. The help texts of the controls go to help, if any.
    explicit DLEventEditor(std::shared_ptr<CommandSender> sender, BubbleHelper* help = nullptr);
    ~DLEventEditor() override;

    // Runs in the window thread: "Save" starts the save, "Delete" asks before the deletion,
    // "Cancel" hides the window, the log-on's friend groups ("frgs") fill the Security menu's
    // "Friend Groups"; every other message is dropped.
    void MessageReceived(BMessage* message) override;
    // Hides the window and answers false.
    bool QuitRequested() override;
    // Keeps the text laid out in the text view's whole bounds.
    void FrameResized(float newWidth, float newHeight) override;

    // The server's item id of the entry to edit, copied; null empties it.
    void SetItemId(const char* itemId);
    const char* ItemId() const { return fItemId.c_str(); }
    // The journal the entry belongs to, copied; empty means the user's own. Null empties it.
    void SetJournal(const char* journal);
    const char* Journal() const { return fJournal.c_str(); }

    // Underlines misspelt words in the subject and the text as checker finds them; null stops
    // it. Locks the window.
    void SetSpellChecking(std::shared_ptr<SpellChecker> checker);

    // Locks the window and empties the text, then the subject, year, month, day, hour, minute and
    // second fields, in that order.
    void ClearEditor();
    // Starts the fetch of the entry named by the item id and journal, and returns.
    void GetItem();

    // What the fields hold now; the caller holds the window's lock.
    EventFields Fields() const;
    // Whether a fetch has filled the editor since it was last cleared, so "Save" is enabled.
    bool HasEntry() const { return fHasEntry; }
    // Whether a save or a deletion is under way.
    bool IsSending() const { return fSending; }
    // Whether the fields differ from the entry as it was fetched or last saved.
    bool HasChanges() const;

    // The question a close on a changed entry asks, and its buttons.
    static constexpr const char* kDiscardQuestion = "Discard your changes to this entry?";
    static constexpr const char* kKeepEditingButton = "Keep Editing";
    static constexpr const char* kDiscardButton = "Discard";
    // The warning before a save that would change bytes the editor cannot show, and its buttons.
    static std::string ReplacedBytesWarning(size_t bytes);
    static constexpr const char* kDontSaveButton = "Don't Save";
    static constexpr const char* kSaveAnywayButton = "Save Anyway";
    // The question "Delete" asks, and its buttons; "Cancel" is what Enter and Escape press.
    static constexpr const char* kDeleteQuestion =
        "Delete this entry from the server? This cannot be undone.";
    static constexpr const char* kCancelButton = "Cancel";
    static constexpr const char* kDeleteButton = "Delete";

private:
    friend int32 get_event(void* data);
    friend int32 send_event(void* data);
    friend int32 delete_event(void* data);

    void _AddChildren();
    void _StartSave();
    // "Save" once the user has answered the warning, if there was one.
    void _SaveAnswered(BMessage* message);
    void _Save();
    // Runs in the save thread with the window locked: saved holds the fields the server took,
    // none after any failure.
    void _SaveEnded(const EventFields* saved);
    void _DeleteAsked();
    void _DeleteAnswered(BMessage* message);
    // Runs in the delete thread with the window locked: the editor closes after a deletion of
    // the entry it still shows.
    void _DeleteEnded(bool deleted, const std::string& itemId, const std::string& journal);
    void _CloseAsked();
    void _DiscardAnswered(BMessage* message);
    // How many bytes of the fetched texts a save of the fields as they are would change.
    size_t _ReplacedBytes() const;
    // Runs in the fetch thread with the window locked.
    void _ShowFetched(const FetchedEvent& fetched);
    void _SetHasEntry(bool hasEntry);
    void _ShowOptions(const EventOptions& options);
    SecurityChoice _SecurityChoice() const;
    // The friend groups' bits the options name: those ticked, and those of the server's the
    // log-on did not list, while "Friend Groups" is chosen.
    uint32 _Groups() const;
    uint32 _GroupBits() const;
    void _SetFriendGroups(BMessage* message);
    void _ToggleGroup(BMessage* message);
    void _RegisterHelp(BubbleHelper* help);

    BView* fBackground;
    BScrollView* fScrollView;
    BTextView* fTextView;
    BButton* fSaveButton;
    BButton* fCancelButton;
    BTextControl* fTags;
    BMenuField* fComments;
    BCheckBox* fBackdate;
    BMenuField* fSecurity;
    BMenu* fGroups;
    BButton* fDeleteButton;
    BTextControl* fSubject;
    BTextControl* fMonth;
    BTextControl* fDay;
    BTextControl* fYear;
    BStringView* fDateSlash1;
    BStringView* fDateSlash2;
    BTextControl* fHour;
    BTextControl* fMinute;
    BTextControl* fSecond;
    BStringView* fTimeColon1;
    BStringView* fTimeColon2;
    std::string fItemId;
    std::string fJournal;

    const std::shared_ptr<CommandSender> fSender;
    // Only the newest fetch may write into the fields.
    FillGeneration fFetches;
    bool fHasEntry = false;
    // A save or a deletion is under way; either holds both.
    bool fSending = false;
    // A question is open, so a second close, "Save" or "Delete" asks nothing more.
    bool fAsking = false;
    // The entry as fetched, then as last saved; and what the server keeps of its options.
    EventFields fKept;
    EntryProperties fKeptProperties;
};
