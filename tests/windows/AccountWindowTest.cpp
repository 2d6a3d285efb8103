// The Account Manager window on its own, with real widgets on the offscreen platform: its tabs
// and views as built, what its buttons post to the application, the mutual marks, and what its
// rows look like on screen.
#include <QAccessible>
#include <QImage>
#include <QTest>
#include <string>
#include <vector>

#include "BButton.h"
#include "BFont.h"
#include "BListView.h"
#include "BMessenger.h"
#include "BStringView.h"
#include "BTab.h"
#include "BTabView.h"
#include "BTextControl.h"
#include "DLAccount.h"
#include "DLViewFriends.h"
#include "DLViewFriendsOf.h"
#include "DLViewHistory.h"
#include "FriendListItem.h"
#include "GuiThread.h"
#include "MessageCodes.h"
#include "ViewWidget.h"
#include "WindowSnapshot.h"
#include "WindowsTestSupport.h"

namespace {

constexpr uint32 kTopLeft = B_FOLLOW_LEFT | B_FOLLOW_TOP;
constexpr uint32 kControlFlags = B_WILL_DRAW | B_NAVIGABLE;
const rgb_color kGrey216 = {216, 216, 216, 255};

// Presses a button as a user does and returns once its window has handled the click and the
// message the button then sends to its target, which queues behind the click.
void Click(BView* view) {
    // Qt widgets may be touched on the GUI thread only, so the click is handed over to it while
    // the test itself runs on another thread. The click lands in the middle of the widget, which
    // must therefore belong to the tab now selected.
    GuiThread::Call(
        [widget = view->_Widget()] { QTest::mouseClick(widget->Content(), Qt::LeftButton); });
    // One ping is not enough. Its reply shows that the window has handled the click, by which time
    // the button's message may only be waiting in the queue; the second ping lines up behind that
    // message, so its reply shows that the message has been handled too.
    for (int i = 0; i < 2; i++) {
        BMessage ping(kMsgNothing), reply;
        // Sending with a reply message blocks until the window answers. What the answer says does
        // not matter here, only when it comes. The caller must not hold the window's lock, or the
        // window could not get to the ping.
        BMessenger(view->Window()).SendMessage(&ping, &reply);
    }
}

std::string StringOf(const BMessage& message, const char* name) {
    const char* value = nullptr;
    // A missing field comes back as "(none)", so a failed comparison tells it from an empty name,
    // and no string is built from a null pointer.
    return message.FindString(name, &value) == B_OK ? value : "(none)";
}

// A list's rows as name and mutual mark; the caller holds the window's lock.
std::vector<std::pair<std::string, bool>> Rows(BListView* list) {
    std::vector<std::pair<std::string, bool>> rows;
    for (int32 i = 0; i < list->CountItems(); i++) {
        // The cast is unchecked, so the list handed in must hold FriendListItem rows and nothing
        // else.
        auto* row = static_cast<FriendListItem*>(list->ItemAt(i));
        // The name goes into a string of its own, so the result can still be compared after the
        // lock is released or the rows are replaced.
        rows.emplace_back(row->Name(), row->IsMutual());
    }
    return rows;
}

// What a screen reader reads for a list's rows, once the rows pushed so far have reached it.
std::vector<std::string> SpokenRows(BListView* list, const std::vector<std::string>& awaited) {
    // Kept outside the polling lambda, so that when the wait runs out the last reading is still
    // returned and the caller's EXPECT_EQ prints what was read instead of a bare timeout.
    std::vector<std::string> names;
    WaitUntil([&] {
        names = GuiThread::Call([widget = static_cast<QWidget*>(list->_Widget())] {
            std::vector<std::string> read;
            // Qt may have no accessible interface for the widget; the loop's null check then
            // yields an empty reading, and the poll simply tries again.
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
            for (int i = 0; iface != nullptr && i < iface->childCount(); ++i)
                read.push_back(iface->child(i)->text(QAccessible::Name).toStdString());
            return read;
        });
        return names == awaited;
    });
    return names;
}

class AccountWindowTest : public testing::Test {
protected:
    // A destructor's body runs before the members are destroyed, so the window is gone before the
    // application it posts to.
    ~AccountWindowTest() override { QuitWindow(window); }

    void SelectTab(int32 index) {
        BAutolock lock(window);
        window->TabView()->Select(index);
    }

    // Members are built in the order they are declared, and a window needs a running application,
    // so app has to stay above window. It also logs the messages that the buttons post, which the
    // tests read back through app.log.
    RunningApp app;
    DLAccount* window = new DLAccount(nullptr, nullptr);
};

}  // namespace

TEST_F(AccountWindowTest, HoldsThreeTabsWithTheirViewsAsTabled) {
    // Held to the end of the test, since nearly every line below reads or changes the window's
    // views.
    BAutolock lock(window);
    BTabView* tabs = window->TabView();
    ExpectView(tabs, {"View", BRect(3, 5, 358, 251), B_FOLLOW_ALL_SIDES,
                      B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW | B_NAVIGABLE_JUMP | B_FRAME_EVENTS |
                          B_NAVIGABLE});
    EXPECT_EQ(tabs->Parent(), window->ChildAt(0));
    EXPECT_EQ(tabs->TabWidth(), B_WIDTH_FROM_WIDEST);
    ASSERT_EQ(tabs->CountTabs(), 3);
    EXPECT_STREQ(tabs->TabAt(0)->Label(), "Friends");
    EXPECT_STREQ(tabs->TabAt(1)->Label(), "Friends Of");
    EXPECT_STREQ(tabs->TabAt(2)->Label(), "History");
    // The first tab is selected from the start, so the Friends view is already attached and its
    // children can be checked without a Select. The other two views have to be selected first.
    EXPECT_EQ(tabs->Selection(), 0);

    DLViewFriends* friends = window->FriendsView();
    ExpectView(friends, {"Friends", BRect(10, 10, 353, 222), B_FOLLOW_ALL_SIDES, kControlFlags});
    EXPECT_EQ(friends->ViewColor(), kGrey216);
    // The children are compared in the order they were added, and the ChildAt calls below count on
    // that order: 0 is the list's frame, 1 the name field, 2 and 3 the buttons, and 4 to 6 the
    // first three string views.
    ExpectChildren(friends,
                   {{"View", BRect(5, 25, 188, 206), kTopLeft, kControlFlags},
                    {"tc", BRect(196, 28, 336, 47), kTopLeft, kControlFlags},
                    {"ButtonAdd", BRect(228, 56, 337, 79), kTopLeft, kControlFlags},
                    {"ButtonDel", BRect(229, 97, 337, 121), kTopLeft, kControlFlags},
                    {"StringView", BRect(197, 60, 222, 73), kTopLeft, kControlFlags, true},
                    {"StringView", BRect(198, 103, 223, 114), kTopLeft, kControlFlags, true},
                    {"StringView", BRect(8, 3, 331, 15), kTopLeft, kControlFlags},
                    {"StringView", BRect(197, 140, 337, 152), kTopLeft, kControlFlags},
                    {"StringView", BRect(197, 156, 337, 168), kTopLeft, kControlFlags},
                    {"StringView", BRect(197, 172, 337, 184), kTopLeft, kControlFlags}});
    EXPECT_STREQ(static_cast<BStringView*>(friends->ChildAt(4))->Text(), "<-----");
    EXPECT_STREQ(static_cast<BStringView*>(friends->ChildAt(5))->Text(), "----->");
    EXPECT_STREQ(static_cast<BStringView*>(friends->ChildAt(6))->Text(),
                 "This is your Friends List, you can add a username or delete one.");
    BTextControl* name = friends->NameField();
    EXPECT_STREQ(name->Label(), "Name");
    EXPECT_STREQ(name->Text(), "");
    EXPECT_EQ(name->Divider(), 30);
    EXPECT_EQ(name->Command(), kMsgNothing);
    EXPECT_STREQ(friends->AddButton()->Label(), "Add To List");
    EXPECT_EQ(friends->AddButton()->Command(), kMsgAddFriend);
    EXPECT_STREQ(friends->DeleteButton()->Label(), "Delete Selected");
    EXPECT_EQ(friends->DeleteButton()->Command(), kMsgRemoveFriend);
    // Both Friends buttons send to their own view, while "Add Friend" of the Friends Of tab,
    // checked further down, sends to the window. A button moved to another target would still look
    // right but post nothing useful.
    EXPECT_EQ(friends->AddButton()->Target(), friends);
    EXPECT_EQ(friends->DeleteButton()->Target(), friends);

    DLViewFriendsOf* friendsOf = window->FriendsOfView();
    DLViewHistory* history = window->HistoryView();
    ExpectView(friendsOf, {"Friends Of", BRect(5, 5, 348, 217), kTopLeft, kControlFlags});
    ExpectView(history, {"History", BRect(5, 5, 348, 217), kTopLeft, kControlFlags});
    // Children come with the first attach only.
    EXPECT_EQ(friendsOf->CountChildren(), 0);
    // Selecting the tab attaches Friends Of for the first time, which is what brings its three
    // children in.
    tabs->Select(1);
    ExpectChildren(friendsOf, {{"View", BRect(5, 25, 188, 206), kTopLeft, kControlFlags},
                               {"StringView", BRect(8, 3, 331, 15), kTopLeft, kControlFlags},
                               {"Button", BRect(226, 48, 317, 74), kTopLeft, kControlFlags}});
    EXPECT_STREQ(static_cast<BStringView*>(friendsOf->ChildAt(1))->Text(),
                 "This is the list of user that have added you to their Friends List");
    EXPECT_STREQ(friendsOf->AddFriendButton()->Label(), "Add Friend");
    EXPECT_EQ(friendsOf->AddFriendButton()->Command(), kMsgFriendsOfAdd);
    EXPECT_EQ(friendsOf->AddFriendButton()->Target(), window);

    for (BListView* list : {friends->ListView(), friendsOf->ListView()}) {
        ExpectView(list, {"listview", BRect(2, 2, 167, 179), B_FOLLOW_ALL_SIDES,
                          B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW});
        EXPECT_EQ(list->ListType(), B_SINGLE_SELECTION_LIST);
        EXPECT_EQ(list->DrawingMode(), B_OP_OVER);
        // The expected font is the system's bold font brought to 12 points, so the check holds
        // whatever family the platform gives be_bold_font.
        BFont font, bold(be_bold_font);
        list->GetFont(&font);
        bold.SetSize(12);
        EXPECT_EQ(font, bold);
    }

    // Every attach sets the colours of Friends Of and History again; none adds children again.
    friendsOf->SetViewColor(1, 2, 3);
    // A colour far from the expected grey, so that finding 216 again later proves that an attach
    // set it.
    history->SetViewColor(1, 2, 3);
    // The selections from here on attach each view a second time. History comes first with
    // Select(2), Friends with Select(0), Friends Of with Select(1), and History once more with the
    // last Select(2). The child counts at the end, 4, 10 and 3, would be doubled if an attach
    // added the children again.
    tabs->Select(2);
    tabs->Select(0);
    tabs->Select(1);
    EXPECT_EQ(friendsOf->ViewColor(), kGrey216);
    tabs->Select(2);
    EXPECT_EQ(history->ViewColor(), kGrey216);
    EXPECT_EQ(history->CountChildren(), 4);
    EXPECT_EQ(friends->CountChildren(), 10);
    EXPECT_EQ(friendsOf->CountChildren(), 3);
}

// "Add To List" posts the typed name, "Delete Selected" the selected row and "Add Friend" the
// selected Friends Of user; with nothing typed or selected each posts nothing.
TEST_F(AccountWindowTest, ButtonsPostOnlyANameOrASelectedRow) {
    window->Show();
    DLViewFriends* friends = window->FriendsView();
    FriendListItem* first;
    {
        BAutolock lock(window);
        friends->ReplaceRows({"alice", "bob"});
        // The row's address is kept to be compared with the pointer that "Delete Selected" posts.
        first = static_cast<FriendListItem*>(friends->ListView()->ItemAt(0));
    }
    // The name field is still empty, so nothing may be posted. There is no message to wait for; a
    // stray one would show up as message 0 below, where "dave" is expected.
    Click(friends->AddButton());
    {
        BAutolock lock(window);
        friends->NameField()->SetText("dave");
    }
    Click(friends->AddButton());
    // An ASSERT, because MessageAt(0) needs a logged message to read.
    ASSERT_EQ(app.log.WaitFor(1).size(), 1u);
    BMessage add = app.log.MessageAt(0);
    EXPECT_EQ(add.what, kMsgAddFriend);
    EXPECT_EQ(StringOf(add, "username"), "dave");

    // No row is selected yet, so this click posts nothing and the row is not yet counted as handed
    // out, which the next block checks. The typed name also has to survive the add.
    Click(friends->DeleteButton());
    {
        BAutolock lock(window);
        EXPECT_STREQ(friends->NameField()->Text(), "dave");
        EXPECT_FALSE(friends->HandedOut(first));
        friends->ListView()->Select(0);
    }
    Click(friends->DeleteButton());
    ASSERT_EQ(app.log.WaitFor(2).size(), 2u);
    BMessage remove = app.log.MessageAt(1);
    EXPECT_EQ(remove.what, kMsgRemoveFriend);
    void* row = nullptr;
    EXPECT_EQ(remove.FindPointer("friendItem", &row), B_OK);
    // The message carries the row's own address and not a copy of its name, so the row has to stay
    // alive until the application is done with it. HandedOut, checked next, is how the view
    // remembers that such a pointer is out.
    EXPECT_EQ(row, first);
    {
        BAutolock lock(window);
        EXPECT_TRUE(friends->HandedOut(first));
        window->FriendsOfView()->AddRow("carol");
        // The Friends Of tab must be in front before its button can be clicked. The row was added
        // before the view's first attach and has to be there afterwards.
        window->TabView()->Select(1);
    }
    DLViewFriendsOf* friendsOf = window->FriendsOfView();
    Click(friendsOf->AddFriendButton());
    {
        BAutolock lock(window);
        friendsOf->ListView()->Select(0);
    }
    Click(friendsOf->AddFriendButton());
    ASSERT_EQ(app.log.WaitFor(3).size(), 3u);
    BMessage addFriendOf = app.log.MessageAt(2);
    EXPECT_EQ(addFriendOf.what, kMsgAddFriend);
    EXPECT_EQ(StringOf(addFriendOf, "username"), "carol");
    // Six clicks and three posts: the clicks with an empty field, no selected friend and no
    // selected Friends Of user left nothing in the log.
    EXPECT_EQ(app.log.Codes().size(), 3u);
}

// Names are compared byte for byte, case and spaces included; Friends rows are never marked.
TEST_F(AccountWindowTest, CompareListsMarksFriendsOfRowsWhoseNameIsAFriendsExactly) {
    BAutolock lock(window);
    // "carol" stands twice, so the comparison also has to cope with a name that occurs more than
    // once among the friends.
    window->FriendsView()->ReplaceRows({"alice", "Bob", "carol", "carol"});
    for (const char* name : {"bob", "carol", "alice", "Alice", "carol ", "Bob"})
        window->FriendsOfView()->AddRow(name);
    window->CompareLists();
    using Marks = std::vector<std::pair<std::string, bool>>;
    // The rows keep the order in which they were added. "bob" and "Alice" differ from a friend by
    // case alone and "carol " by its trailing space, so these three stay unmarked.
    EXPECT_EQ(Rows(window->FriendsOfView()->ListView()), (Marks{{"bob", false},
                                                                {"carol", true},
                                                                {"alice", true},
                                                                {"Alice", false},
                                                                {"carol ", false},
                                                                {"Bob", true}}));
    for (const auto& [name, mutual] : Rows(window->FriendsView()->ListView()))
        EXPECT_FALSE(mutual) << name;
    // A screen reader hears the tick.
    const std::vector<std::string> spoken{
        "bob",    "carol, mutual friend", "alice, mutual friend", "Alice",
        "carol ", "Bob, mutual friend"};
    EXPECT_EQ(SpokenRows(window->FriendsOfView()->ListView(), spoken), spoken);

    // The marks follow the Friends list as it is now.
    window->FriendsView()->ReplaceRows({"Alice"});
    // A second comparison has to take marks away as well as set them: carol, alice and Bob lose
    // theirs, and "Alice" gains one.
    window->CompareLists();
    EXPECT_EQ(Rows(window->FriendsOfView()->ListView()), (Marks{{"bob", false},
                                                                {"carol", false},
                                                                {"alice", false},
                                                                {"Alice", true},
                                                                {"carol ", false},
                                                                {"Bob", false}}));
    const std::vector<std::string> now{"bob",    "carol", "alice", "Alice, mutual friend",
                                       "carol ", "Bob"};
    EXPECT_EQ(SpokenRows(window->FriendsOfView()->ListView(), now), now);
}

// A mutual row shows the green tick with its black outline in the square at its right end, over
// the row's own background; other rows show neither colour there. A selected row is light blue
// inside a dotted black and white outline.
TEST_F(AccountWindowTest, RowsShowTheTickAndTheSelectionInTheirPixels) {
    window->Show();
    BRect frames[3];
    {
        BAutolock lock(window);
        window->TabView()->Select(1);
        window->FriendsView()->ReplaceRows({"bob", "dave"});
        // One row for each look: bob is mutual, carol is not, and dave is mutual and gets selected
        // below.
        for (const char* name : {"bob", "carol", "dave"}) window->FriendsOfView()->AddRow(name);
        window->CompareLists();
        BListView* list = window->FriendsOfView()->ListView();
        list->Select(2);
        // The row frames are turned into screen coordinates and then moved back by the window's
        // corner, so that they count from the window's top left, as the pixels of the snapshot do.
        const BPoint origin = window->Frame().LeftTop();
        for (int32 i = 0; i < 3; i++) {
            frames[i] = list->ConvertToScreen(list->ItemFrame(i));
            frames[i].OffsetBy(-origin.x, -origin.y);
        }
    }
    const std::string path = SnapshotPath("account-friends-of");
    ASSERT_EQ(WindowSnapshot::SavePng(window, path.c_str()), B_OK);
    QImage shot(QString::fromStdString(path));
    ASSERT_FALSE(shot.isNull());

    struct Colours {
        int green = 0, black = 0, white = 0, selected = 0;
    };
    auto count = [&](BRect area) {
        Colours colours;
        // A BRect includes its right and bottom edges, so both loops run up to and including them;
        // a rectangle from 0 to 9 covers ten pixels.
        for (int y = int(area.top); y <= int(area.bottom); y++)
            for (int x = int(area.left); x <= int(area.right); x++) {
                const QColor c = shot.pixelColor(x, y);
                // A range and not one exact colour, so that blended edge pixels count too. White
                // and the light blue of a selected row stay out of it, since their red is 255 and
                // 180.
                if (c.green() > 150 && c.red() < 100 && c.blue() < 150) colours.green++;
                if (c.red() < 40 && c.green() < 40 && c.blue() < 40) colours.black++;
                if (c == QColor(255, 255, 255)) colours.white++;
                if (c == QColor(180, 210, 255)) colours.selected++;
            }
        return colours;
    };
    auto square = [](BRect row) {
        // As wide as the row is high, measured from the right end. A row with left 0, top 0, right
        // 165 and bottom 15 gives a square from 150 to 165.
        return BRect(row.right - (row.bottom - row.top), row.top, row.right, row.bottom);
    };
    // Guards the counts below: a row that was never laid out would have next to no pixels to
    // count.
    ASSERT_GT(frames[0].Height(), 8);
    const Colours ticked = count(square(frames[0]));
    EXPECT_GT(ticked.green, 10);
    EXPECT_GT(ticked.black, 10);
    EXPECT_GT(ticked.white, 10);
    const Colours plain = count(square(frames[1]));
    EXPECT_EQ(plain.green, 0);
    EXPECT_EQ(plain.black, 0);
    // The selected, ticked row: the tick over the light blue, which fills the row's inside.
    const Colours selectedSquare = count(square(frames[2]).InsetByCopy(1, 1));
    EXPECT_GT(selectedSquare.green, 10);
    EXPECT_GT(selectedSquare.selected, 10);
    EXPECT_EQ(selectedSquare.white, 0);
    const BRect selected = frames[2];
    EXPECT_EQ(shot.pixelColor(int(selected.left) + 1, int(selected.top) + 1),
              QColor(180, 210, 255));
    // The outline alternates black and the low colour along each edge; under the list's
    // B_OP_OVER the low colour's pixels leave the light blue below.
    for (int x = int(selected.left); x < int(selected.right); x++) {
        const QColor here = shot.pixelColor(x, int(selected.top));
        const QColor next = shot.pixelColor(x + 1, int(selected.top));
        ASSERT_TRUE(here == QColor(0, 0, 0) || here == QColor(180, 210, 255)) << x;
        // With only two colours allowed, neighbours that differ mean strict alternation along the
        // whole edge.
        EXPECT_NE(here, next) << x;
    }
    for (int y = int(selected.top); y < int(selected.bottom); y++)
        EXPECT_NE(shot.pixelColor(int(selected.left), y),
                  shot.pixelColor(int(selected.left), y + 1))
            << y;
}
