// The Event Editor: the window in which one past entry is changed. It shows the entry's date and
// time in six fields, its subject and its text; "Save" sends them back to the server. Created
// hidden at start-up; its close box and "Cancel" only hide it.
//
// Threads: the application thread sets the item id and the journal, clears the editor and asks
// for the entry (GetItem), with the window locked. The entry is fetched on a worker thread and
// saved on another ("EventEditor::GetEvent" both), which lock the window to read or write the
// fields and hold no lock during the exchange. Each takes the item id and journal with it when it
// starts, and a fetch that a newer one has replaced writes nothing. "Save" is disabled from a
// clear until a fetch has filled the editor, so a save never sends an entry that was not shown.
#pragma once

#include <memory>
#include <string>

#include "BWindow.h"
#include "EventRequest.h"
#include "FillGeneration.h"

class BButton;
class BScrollView;
class BStringView;
class BTextControl;
class BTextView;
class CommandSender;
class SpellChecker;

// The fetch and save threads' functions; data is the job the editor hands them.
int32 get_event(void* data);
int32 send_event(void* data);

class DLEventEditor : public BWindow {
public:
    // The sender runs the fetch and save exchanges, each of which holds it as long as it runs.
    explicit DLEventEditor(std::shared_ptr<CommandSender> sender);
    ~DLEventEditor() override;

    // Runs in the window thread: "Save" starts the save, "Cancel" hides the window; every other
    // message is dropped.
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

private:
    friend int32 get_event(void* data);
    friend int32 send_event(void* data);

    void _AddChildren();
    void _StartSave();
    // Runs in the fetch thread with the window locked.
    void _ShowFetched(const FetchedEvent& fetched);
    void _SetHasEntry(bool hasEntry);

    BView* fBackground;
    BScrollView* fScrollView;
    BTextView* fTextView;
    BButton* fSaveButton;
    BButton* fCancelButton;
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
};
