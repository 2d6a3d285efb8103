// The Account Manager: a fixed-size window with three tabs, "Friends" (DLViewFriends), "Friends
// Of" (DLViewFriendsOf) and "History" (DLViewHistory). Created hidden at start-up; its close box
// only hides it. Each showing fills both friends lists from the server on worker threads and then
// ticks the Friends Of users who are in the Friends list too; a log-off empties the lists.
//
// Threads: the application thread calls FillList, CleanUp and CompareLists and hands the History
// tab its journals; the fill threads ("wait_filllist", "DLViewFriends::FillList",
// "DLViewFriendsOf::FillList") change the lists with the window locked and hold no lock during
// their exchanges. Only the newest fill's rows reach the lists, and none after a log-off.
#pragma once

#include <memory>

#include "BWindow.h"
#include "FillGeneration.h"

class BTabView;
class BubbleHelper;
class CommandSender;
class DLViewFriends;
class DLViewFriendsOf;
class DLViewHistory;

class DLAccount : public BWindow {
public:
    // The sender runs the fills' exchanges, which hold it as long as they run; the History tab
    // registers its help text with help, which outlives the window. A window that is never
    // filled may have no sender, and one without help shows none.
    DLAccount(std::shared_ptr<CommandSender> sender, BubbleHelper* help);
    ~DLAccount() override;

    // Runs in the window thread: hands "hsel" to the History tab and "bx06" to the Friends Of
    // tab, shows "ckst"'s status on the Friends tab; the rest goes to the default.
    void MessageReceived(BMessage* message) override;
    // Hides the window and answers false.
    bool QuitRequested() override;

    // Each locks the window. CleanUp empties the three lists and the Friends tab's "Name" field
    // and keeps everything else; a fill
    // still under way writes nothing more. CompareLists marks each Friends Of row whose user,
    // compared byte for byte, stands in the Friends list, and redraws it. FillList starts the
    // thread "wait_filllist", which runs both fills at once, waits for them and calls CompareLists,
    // and returns at once.
    void CleanUp();
    void CompareLists();
    void FillList();

    BTabView* TabView() const { return fTabView; }
    DLViewFriends* FriendsView() const { return fFriends; }
    DLViewFriendsOf* FriendsOfView() const { return fFriendsOf; }
    // The log-on hands it every journal but "default" on the application's thread; it locks
    // this window itself.
    DLViewHistory* HistoryView() const { return fHistory; }

private:
    BView* fBackground;
    BTabView* fTabView;
    DLViewFriends* fFriends;
    DLViewFriendsOf* fFriendsOf;
    DLViewHistory* fHistory;
    FillGeneration fFriendsFills;
};
