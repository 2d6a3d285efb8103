// The History tab of the Account Manager: the user's latest entries, fetched anew each time the
// tab is shown or a journal is chosen in "Journal to Edit:", and opened in the Event Editor when
// a row is invoked (a double click, or Enter in the list).
//
// Threads: the window thread runs the hooks and the messages, with the window locked. The log-on
// hands "newj" to MessageReceived directly on the application thread and calls ForgetJournals
// there; both lock the window themselves. The list is filled on a worker thread
// ("DLViewHistory::FillList"), which locks the window only to empty the list and to append the
// rows, never during the exchange. Of fills that overlap, only the newest one's rows reach the
// list.
#pragma once

#include <memory>
#include <string>

#include "BView.h"
#include "FillGeneration.h"
#include "JournalChooser.h"

class BListView;
class BMenuField;
class BPopUpMenu;
class BScrollView;
class BStringView;
class BWindow;
class BubbleHelper;
class CommandSender;

// The fill thread's function; data is the job the view hands it.
int32 fillhistory(void* data);

class DLViewHistory : public BView {
public:
    // window: the Account Manager, whose lock guards the list and the journals menu whether or
    // not the tab is shown, which outlives the view. The sender runs the fill exchanges, and
    // each fill holds it as long as it runs; without a sender nothing is fetched. The help text
    // of the journal field goes to help, if any.
    DLViewHistory(BWindow* window, std::shared_ptr<CommandSender> sender, BubbleHelper* help);
    // Deletes the rows, and the children when they were never added.
    ~DLViewHistory() override;

    // "ehev" from the list, "hsel" from a journal item (through the window), "newj" from the
    // log-on; other messages are ignored.
    void MessageReceived(BMessage* message) override;
    // Adds the children on the first attach; on every attach sets the colour and the list's
    // target and starts a fill.
    void AttachedToWindow() override;

    // Removes the journal items a previous log-on appended; a journal chosen among them gives
    // way to "default" until the new log-on hands it over again. Locks the window.
    void ForgetJournals();
    // An entry was deleted: the shown tab lists the entries again (a hidden one does when it is
    // next shown). Locks the window.
    void Refill();
    // Deletes every row and drops the rows of fills still running; the caller holds the lock.
    void EmptyList();

    // The empty text for the user's own journal ("default"), else the journal's name; the caller
    // holds the lock.
    const std::string& SelectedJournal() const { return fJournals.Selected(); }
    BListView* ListView() const { return fListView; }
    BPopUpMenu* JournalMenu() const { return fJournals.Menu(); }

private:
    friend int32 fillhistory(void* data);

    void _AddChildren();
    void _StartFill();
    void _OpenSelectedEntry();
    void _ChooseJournal(BMessage* message);
    void _AddJournal(BMessage* message);
    void _DeleteRows();

    BScrollView* fScrollView;
    BListView* fListView;
    BStringView* fExplanation;
    BStringView* fJournalText;
    BMenuField* fJournalField;
    bool fChildrenAdded = false;

    BWindow* const fWindow;
    const std::shared_ptr<CommandSender> fSender;
    FillGeneration fFills;
    JournalChooser fJournals;
};
