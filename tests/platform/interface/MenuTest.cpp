/*
 * Checks both sides of a menu: the item tree a window owns, and the Qt menus that show it. A test
 * builds a small window, acts on it through Qt actions inside GuiThread::Call, then reads which
 * messages arrived and what marks and labels both sides now hold. Once a window is shown, the
 * tests take its lock to change or read its menus, and go to the GUI thread to look at Qt objects.
 * Changes can reach Qt later than they are made, so tests that depend on that poll with WaitUntil.
 * One test works on a bare tree with no window.
 */
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "BMenu.h"
#include "BMenuBar.h"
#include "BMenuField.h"
#include "BMenuItem.h"
#include "BPopUpMenu.h"
#include "BSeparatorItem.h"
#include "ControlTestWindow.h"
#include "DeliveredMessages.h"
#include "QtMenuActions.h"
#include "ViewWidget.h"
#include "WindowWidget.h"

namespace {

// DeliveredCodes gives these codes back as text, so expectations further down compare with strings
// such as "bx01" and "secl". A code changed here must be changed there too.
constexpr uint32 kMsgSettings = FourCC("bx01");
constexpr uint32 kMsgQuit = FourCC("bx02");
constexpr uint32 kMsgSecurity = FourCC("secl");

// The cast is unchecked: it relies on the bar's widget holding a QMenuBar as its content. Call
// this and ButtonOf on the GUI thread, as the uses below do.
QMenuBar* QtBarOf(BMenuBar* bar) { return static_cast<QMenuBar*>(bar->_Widget()->Content()); }
// findChild searches the whole widget subtree and gives null when there is no push button; callers
// use the result without testing it.
QPushButton* ButtonOf(BMenuField* field) { return field->_Widget()->findChild<QPushButton*>(); }

// What the field's pop-up shows, label by label; GUI thread.
std::vector<std::string> QtLabels(BMenuField* field) {
    std::vector<std::string> labels;
    for (QAction* action : ButtonOf(field)->menu()->actions())
        labels.push_back(action->text().toStdString());
    return labels;
}

// The window's side of the comparison with QtLabels. Hold the window's lock once the menu is in a
// shown window, so that count and items stay consistent during the loop. Each label must be
// non-null, since a std::string is built from it.
std::vector<std::string> Labels(BMenu* menu) {
    std::vector<std::string> labels;
    for (int32 i = 0; i < menu->CountItems(); i++) labels.push_back(menu->ItemAt(i)->Label());
    return labels;
}

// The login window's menu bar: File with Settings, a separator and Quit (Command+Q).
struct FileMenuWindow {
    // Members are initialised in the order they are declared, so the whole set exists before the
    // constructor body links them. The window is 296 - 100 = 196 wide, while the bar asks for
    // 16494; the width test below relies on that difference.
    ControlTestWindow* window = new ControlTestWindow(BRect(100, 0, 296, 329));
    BMenuBar* bar = new BMenuBar(BRect(0, 0, 16494, 16), "MenuBar");
    BMenu* file = new BMenu("File");
    BMenuItem* settings = new BMenuItem("Settings", new BMessage(kMsgSettings));
    BMenuItem* quit = new BMenuItem("Quit", new BMessage(kMsgQuit), 'Q');

    // The tree is complete before Show, so it is built without the lock that later changes take.
    // The order fixes the indexes: Settings 0, separator 1, Quit 2.
    FileMenuWindow() {
        file->AddItem(settings);
        file->AddSeparatorItem();
        file->AddItem(quit);
        bar->AddItem(file);
        window->fBackground->AddChild(bar);
        window->Show();
    }
    // Closes the window even when an ASSERT leaves the test early. The member pointers must not be
    // used after this.
    ~FileMenuWindow() { window->Close(); }
};

// The Post Options window's Security field.
struct SecurityField {
    ControlTestWindow* window = new ControlTestWindow;
    BPopUpMenu* menu;
    BMenuField* field;

    explicit SecurityField(bool labelFromMarked) {
        // The second argument turns on radio mode, so marking one item unmarks the others. The
        // third decides whether the field shows the marked item's label or keeps the menu's name.
        menu = new BPopUpMenu("Security", true, labelFromMarked);
        // The three messages share one code and differ in their "security" string, so a test that
        // sees "secl" still has to look at the mark to know which item was chosen.
        for (const char* level : {"Public", "Private", "Friends Only"}) {
            auto* message = new BMessage(kMsgSecurity);
            message->AddString("security", level);
            menu->AddItem(new BMenuItem(level, message));
        }
        menu->ItemAt(0)->SetMarked(true);
        field = new BMenuField(BRect(210, 70, 290, 89), "securityField", "Security", menu, true);
        field->SetDivider(0);
        window->fBackground->AddChild(field);
        window->Show();
    }
    ~SecurityField() { window->Close(); }

    // Call returns the lambda's result, so the lambda has finished by then and may capture locals
    // by reference. The text is copied out as a QString rather than read from the widget on the
    // test's thread.
    QString Shown() {
        return GuiThread::Call([&] { return ButtonOf(field)->text(); });
    }
    // Triggers the action directly, without opening the pop-up. The label must be in the menu:
    // ActionIn returns null for one it doesn't find, as the removal test shows, and the result is
    // used unchecked.
    void Choose(const char* label) {
        GuiThread::Call([&] { ActionIn(ButtonOf(field)->menu(), label)->trigger(); });
    }
};

}  // namespace

TEST(Menu, ChosenItemSendsItsMessageWithSourceAndIndexToTheWindow) {
    FileMenuWindow w;
    GuiThread::Call([&] { ActionIn(QtBarOf(w.bar), "Quit")->trigger(); });
    std::vector<BMessage> delivered = Delivered(w.window);
    ASSERT_EQ(delivered.size(), 1u);
    const BMessage& sent = delivered[0];
    EXPECT_EQ(sent.what, kMsgQuit);
    // The starting values are ones a correct message cannot carry, so a field that was not filled
    // in also fails the value checks.
    void* source = nullptr;
    int32 index = -1;
    int64 when = 0;
    EXPECT_EQ(sent.FindPointer("source", &source), B_OK);
    EXPECT_EQ(source, w.quit);
    EXPECT_EQ(sent.FindInt32("index", &index), B_OK);
    EXPECT_EQ(index, 2);  // after Settings and the separator
    EXPECT_EQ(sent.FindInt64("when", &when), B_OK);
    EXPECT_GT(when, 0);
}

TEST(Menu, ItemWithATargetSendsThereInstead) {
    FileMenuWindow w;
    auto* other = new ControlTestWindow;
    other->Show();
    {
        // The lock is that of the window holding the menu, not of the target. It is released at
        // the closing brace, before the GUI thread is asked to trigger anything.
        BAutolock lock(w.window);
        ASSERT_EQ(w.file->SetTargetForItems(other), B_OK);
    }
    GuiThread::Call([&] { ActionIn(QtBarOf(w.bar), "Settings")->trigger(); });
    // The menu's window turns the choice into the message for the target: only once it has
    // settled is the message in the target's queue, ahead of the target's own markers.
    EXPECT_TRUE(DeliveredCodes(w.window).empty());
    EXPECT_EQ(DeliveredCodes(other), std::vector<std::string>{"bx01"});
    other->Close();
}

TEST(Menu, CommandKeyShortcutWorksAsCtrlKey) {
    FileMenuWindow w;
    QString shown = GuiThread::Call([&] {
        // Focus is set first because Qt matches shortcuts against the active window. The key then
        // goes to the window's widget rather than to the bar, so the shortcut itself has to find
        // the item.
        FocusOn(QtBarOf(w.bar));
        QTest::keyClick(w.window->_Widget(), Qt::Key_Q, Qt::ControlModifier);
        return ActionIn(QtBarOf(w.bar), "Quit")->shortcut().toString();
    });
    EXPECT_EQ(shown, "Ctrl+Q");
    EXPECT_EQ(DeliveredCodes(w.window), std::vector<std::string>{"bx02"});

    // A disabled item answers neither its shortcut nor a choice that raced the change.
    {
        BAutolock lock(w.window);
        w.quit->SetEnabled(false);
    }
    // An ASSERT in a lambda only leaves the lambda, not the test; it also requires the lambda to
    // return void.
    GuiThread::Call([&] {
        QTest::keyClick(w.window->_Widget(), Qt::Key_Q, Qt::ControlModifier);
        ASSERT_FALSE(ActionIn(QtBarOf(w.bar), "Quit")->isEnabled());
        // Qt won't trigger a disabled action, so the late choice is made by hand: the event names
        // the item by its id and is posted straight to the bar's widget. The refusal then has to
        // come from the menu code, not from Qt.
        BMessage event(BMenu::_kItemChosen);
        event.AddInt64("item", int64(w.quit->_Id()));
        w.bar->_Widget()->PostEvent(event);
    });
    // The list covers the window's life so far, not just the time since the previous call. Had the
    // second key press or the posted event got through, "bx02" would appear more than once.
    EXPECT_EQ(DeliveredCodes(w.window), std::vector<std::string>{"bx02"});  // the first only
}

TEST(Menu, RadioModeMarksTheChosenItemAndUnmarksTheOthers) {
    SecurityField s(false);
    s.Choose("Private");
    // Collecting the messages comes before looking at the marks, so that the window has dealt with
    // the choice by the time they are read.
    ASSERT_EQ(DeliveredCodes(s.window), std::vector<std::string>{"secl"});
    {
        BAutolock lock(s.window);
        EXPECT_EQ(s.menu->FindMarked(), s.menu->ItemAt(1));
        EXPECT_FALSE(s.menu->ItemAt(0)->IsMarked());
        // Marking from code must follow the same radio rule as a choice by the user. The mark goes
        // from item 0 to 1 by the choice and from 1 to 2 here, which gives false, false, true in
        // the pop-up.
        s.menu->ItemAt(2)->SetMarked(true);
        EXPECT_FALSE(s.menu->ItemAt(1)->IsMarked());
    }
    // The pop-up shows the marks the window thread made.
    std::vector<bool> checked = GuiThread::Call([&] {
        std::vector<bool> marks;
        for (QAction* action : ButtonOf(s.field)->menu()->actions())
            marks.push_back(action->isChecked());
        return marks;
    });
    EXPECT_EQ(checked, (std::vector<bool>{false, false, true}));
}

// Toggles: the pop-up shows every item as checkable, unmarked ones too, and marking one leaves
// the others.
TEST(Menu, CheckModeShowsEveryItemAsACheckItem) {
    SecurityField s(false);
    auto* groups = new BMenu("Friend Groups");
    {
        BAutolock lock(s.window);
        // Radio mode belongs to one menu, so it is turned off here for the outer menu and check
        // mode is set separately on the submenu. The submenu is attached before it gets its mode
        // and items, so these arrive as changes to a menu already on show.
        s.menu->SetRadioMode(false);
        s.menu->AddItem(groups);
        groups->SetCheckMode(true);
        for (const char* name : {"Family", "Book club"})
            groups->AddItem(new BMenuItem(name, new BMessage(kMsgSecurity)));
        groups->ItemAt(0)->SetMarked(true);
        groups->ItemAt(1)->SetMarked(true);
        EXPECT_TRUE(groups->ItemAt(0)->IsMarked());
    }
    // Takes a fresh snapshot of (checkable, checked) pairs. Only items inside a submenu are
    // counted; the three security levels have none and are skipped, so a size of 2 means Family
    // and Book club have both arrived.
    const auto shown = [&] {
        return GuiThread::Call([&] {
            std::vector<std::pair<bool, bool>> states;
            for (QAction* action : ButtonOf(s.field)->menu()->actions())
                if (QMenu* submenu = action->menu())
                    for (QAction* item : submenu->actions())
                        states.emplace_back(item->isCheckable(), item->isChecked());
            return states;
        });
    };
    EXPECT_TRUE(WaitUntil([&] { return shown().size() == 2; }));
    EXPECT_EQ(shown(), (std::vector<std::pair<bool, bool>>{{true, true}, {true, true}}));
    {
        BAutolock lock(s.window);
        groups->ItemAt(0)->SetMarked(false);
    }
    // Family goes from {true, true} to {true, false}: it loses its mark but stays checkable. Book
    // club must not change.
    EXPECT_TRUE(WaitUntil([&] {
        return shown() == std::vector<std::pair<bool, bool>>{{true, false}, {true, true}};
    }));
}

TEST(Menu, FieldShowsTheMarkedLabelOrKeepsTheMenuName) {
    struct Case {
        bool labelFromMarked;
        const char* atStart;
        const char* afterChoosing;
        const char* afterUnmarking;
    };
    // In the first row the label follows the mark: Public at the start, then the chosen Friends
    // Only, then the menu's own name once nothing is marked. In the second row the name stays
    // through the same steps.
    const Case cases[] = {
        {true, "Public", "Friends Only", "Security"},
        {false, "Security", "Security", "Security"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.labelFromMarked ? "label from marked" : "fixed label");
        // A new window for each case, closed at the end of the loop body, so neither messages nor
        // marks carry over.
        SecurityField s(c.labelFromMarked);
        EXPECT_EQ(s.Shown(), c.atStart);
        s.Choose("Friends Only");
        ASSERT_EQ(DeliveredCodes(s.window), std::vector<std::string>{"secl"});
        EXPECT_EQ(s.Shown(), c.afterChoosing);
        {
            BAutolock lock(s.window);
            EXPECT_STREQ(s.field->MenuItem()->Label(), c.afterChoosing);
            // The chosen item is marked even when the label is fixed, so FindMarked is expected to
            // be non-null in both cases.
            s.menu->FindMarked()->SetMarked(false);
        }
        EXPECT_EQ(s.Shown(), c.afterUnmarking);
    }
}

TEST(Menu, ItemsAddedAtRunTimeFromAnotherThreadCanBeChosen) {
    SecurityField s(true);
    auto* journals = new BPopUpMenu("Journals");
    journals->AddItem(new BMenuItem("default", new BMessage(FourCC("hsel"))));
    journals->ItemAt(0)->SetMarked(true);
    auto* field = new BMenuField(BRect(10, 10, 90, 29), "journalField", "Access", journals, true);
    {
        BAutolock lock(s.window);
        s.window->fBackground->AddChild(field);
    }
    // The lock is taken anew for each item, so the two additions are separate changes and the
    // window can work in between.
    std::thread logOn([&] {
        for (const char* name : {"friends_a", "friends_b"}) {
            BAutolock lock(s.window);
            journals->AddItem(new BMenuItem(name, new BMessage(FourCC("hsel"))));
        }
    });
    // The thread uses locals by reference and adds the item chosen next, so it must finish first.
    logOn.join();
    GuiThread::Call([&] { ActionIn(ButtonOf(field)->menu(), "friends_b")->trigger(); });
    std::vector<BMessage> delivered = Delivered(s.window);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].what, FourCC("hsel"));
    void* source = nullptr;
    delivered[0].FindPointer("source", &source);
    // Held to the end of the test, because source is used as a live item. Declared after s, it is
    // released before s closes the window.
    BAutolock lock(s.window);
    ASSERT_EQ(source, journals->ItemAt(2));
    EXPECT_STREQ(static_cast<BMenuItem*>(source)->Label(), "friends_b");
    EXPECT_STREQ(field->MenuItem()->Label(), "friends_b");
}

TEST(Menu, RemovedItemIsNoLongerInvoked) {
    SecurityField s(true);
    BMenuItem* removed;
    {
        BAutolock lock(s.window);
        // Removing by index hands the item to the caller. Removing by pointer returns a bool,
        // false below because the item is no longer in this menu.
        removed = s.menu->RemoveItem(1);
        ASSERT_NE(removed, nullptr);
        EXPECT_EQ(removed->Menu(), nullptr);
        EXPECT_EQ(s.menu->CountItems(), 2);
        EXPECT_FALSE(s.menu->RemoveItem(removed));
    }
    // A choice made on the old pop-up, still on its way, names an item no longer in the tree.
    GuiThread::Call([&] {
        BMessage event(BMenu::_kItemChosen);
        event.AddInt64("item", int64(removed->_Id()));
        s.field->_Widget()->PostEvent(event);
        EXPECT_EQ(ActionIn(ButtonOf(s.field)->menu(), "Private"), nullptr);
    });
    EXPECT_TRUE(DeliveredCodes(s.window).empty());
    // Deleted only now because its id was still needed for the posted event.
    delete removed;
}

TEST(Menu, TreeOperations) {
    BMenu top("File");
    auto* sub = new BMenu("Recent");
    auto* deep = new BMenuItem("deep.txt", new BMessage(FourCC("open")));
    sub->AddItem(deep);
    auto* first = new BMenuItem("First", nullptr);
    auto* last = new BMenuItem("Last", nullptr);
    // Inserting Last, then First at 0, then the submenu at 1 gives First, Recent, Last. The
    // refused additions below must leave the count at 3.
    EXPECT_TRUE(top.AddItem(last));
    EXPECT_TRUE(top.AddItem(first, 0));
    EXPECT_TRUE(top.AddItem(sub, 1));
    EXPECT_FALSE(top.AddItem(first));  // already in a menu
    // Can live on the stack because the menu refuses it and so does not take ownership.
    BSeparatorItem stray;
    EXPECT_FALSE(top.AddItem(&stray, 9));  // out of range
    EXPECT_EQ(top.CountItems(), 3);
    EXPECT_EQ(top.IndexOf(sub), 1);
    // A submenu sits in its parent through an item made for it, which takes the submenu's name as
    // its label.
    EXPECT_EQ(sub->Superitem(), top.ItemAt(1));
    EXPECT_EQ(sub->Supermenu(), &top);
    EXPECT_STREQ(top.ItemAt(1)->Label(), "Recent");
    // The search goes down into submenus, by label or by message code: deep.txt is inside Recent,
    // not directly in top.
    EXPECT_EQ(top.FindItem("deep.txt"), deep);
    EXPECT_EQ(top.FindItem(FourCC("open")), deep);
    EXPECT_EQ(top.FindItem("missing"), nullptr);
    EXPECT_EQ(top.ItemAt(3), nullptr);
    EXPECT_EQ(top.RemoveItem(-1), nullptr);

    uint32 modifiers = 0;
    // Only Shift is passed; the Command key is added to the modifiers of an item with a shortcut.
    BMenuItem quit("Quit", nullptr, 'Q', B_SHIFT_KEY);
    EXPECT_EQ(quit.Shortcut(&modifiers), 'Q');
    EXPECT_EQ(modifiers, B_COMMAND_KEY | B_SHIFT_KEY);
    BSeparatorItem separator;
    separator.SetEnabled(true);
    EXPECT_FALSE(separator.IsEnabled());

    EXPECT_TRUE(top.RemoveItem(sub));  // the caller owns the submenu now
    EXPECT_EQ(sub->Superitem(), nullptr);
    delete sub;
    // Arguments are start index, count and whether to delete. With the submenu gone, First and
    // Last are the two left.
    EXPECT_TRUE(top.RemoveItems(0, 2, true));
    EXPECT_EQ(top.CountItems(), 0);
}

TEST(Menu, BarTakesItsParentsWidthAndFollowsTheWindow) {
    FileMenuWindow w;
    {
        BAutolock lock(w.window);
        EXPECT_EQ(w.bar->Frame(), BRect(0, 0, 196, 16));
    }
    w.window->ResizeTo(246, 329);
    // The new size takes effect later, so the frame is polled. The lock is taken inside each
    // attempt and dropped between them, which lets the window handle the resize.
    EXPECT_TRUE(WaitUntil([&] {
        BAutolock lock(w.window);
        return w.bar->Frame() == BRect(0, 0, 246, 16);
    }));
}

// Menus that do not fit go into Qt's overflow button, whose arrows are drawn, not read from an
// image file: they must still show.
TEST(Menu, OverflowButtonOfANarrowBarShowsItsArrows) {
    // Only 150 - 100 = 50 wide, too narrow for four menu titles, so Qt has to bring in its
    // overflow button.
    auto* window = new ControlTestWindow(BRect(100, 0, 150, 100));
    auto* bar = new BMenuBar(BRect(0, 0, 16494, 16), "MenuBar");
    for (const char* name : {"File", "Edit", "View", "Help"}) bar->AddItem(new BMenu(name));
    window->fBackground->AddChild(bar);
    window->Show();
    EXPECT_TRUE(WaitUntil([&] {
        return GuiThread::Call([&] {
            // This is the object name Qt itself gives the overflow button; the search depends on
            // it.
            auto* button = QtBarOf(bar)->findChild<QToolButton*>("qt_menubar_ext_button");
            return button != nullptr && button->isVisible();
        });
    }));
    int painted = GuiThread::Call([&] {
        auto* button = QtBarOf(bar)->findChild<QToolButton*>("qt_menubar_ext_button");
        QImage arrows = button->icon().pixmap(16, 16).toImage();
        // Counts pixels that are more than half opaque. An icon that failed to load would be empty
        // and give 0; asking for more than 8 also rules out a few stray dots.
        int opaque = 0;
        for (int y = 0; y < arrows.height(); ++y)
            for (int x = 0; x < arrows.width(); ++x) opaque += qAlpha(arrows.pixel(x, y)) > 128;
        return opaque;
    });
    EXPECT_GT(painted, 8);
    window->Close();
}

// Thousands of changes at once reach the GUI thread over several turns of its loop; inserts and
// removals anywhere in the menu, made meanwhile, land where the window's menu has them.
TEST(Menu, ABurstOfChangesEndsInTheSameItemsAsTheWindowsMenu) {
    auto* window = new ControlTestWindow;
    auto* menu = new BPopUpMenu("Mood", true, false);
    auto add = [menu](const std::string& label, int32 index) {
        menu->AddItem(new BMenuItem(label.c_str(), new BMessage(FourCC("mood"))), index);
    };
    // Items the field finds in its menu as it is made, then more from another thread.
    for (int i = 0; i < 3000; i++) add("mood " + std::to_string(i), i);
    auto* field = new BMenuField(BRect(10, 10, 95, 29), "menufield", nullptr, menu, true);
    window->fBackground->AddChild(field);
    window->Show();
    std::thread logOn([&] {
        BAutolock lock(window);
        // Each insertion at 0 pushes the earlier ones down, so the front items end up in reverse
        // order. The next loop works out the middle again for each item as the count grows.
        for (int i = 0; i < 2000; i++) add("front " + std::to_string(i), 0);
        for (int i = 0; i < 2000; i++) add("middle " + std::to_string(i), menu->CountItems() / 2);
        menu->RemoveItems(1000, 1500, true);
        // The cast picks the overload that takes an index; a plain 0 could also be read as a null
        // pointer.
        delete menu->RemoveItem(int32(0));
        // Mark and rename come after the insertions and removals, so 7 and 9 are final positions.
        menu->ItemAt(7)->SetMarked(true);
        menu->ItemAt(9)->SetLabel("renamed");
    });
    logOn.join();
    std::vector<std::string> expected;
    {
        BAutolock lock(window);
        expected = Labels(menu);
    }
    // 3000 + 2000 + 2000 = 7000 items, less the 1500 removed as a range and the single one after
    // them, leaves 5499.
    ASSERT_EQ(expected.size(), 5499u);
    EXPECT_TRUE(
        WaitUntil([&] { return GuiThread::Call([&] { return QtLabels(field); }) == expected; }));
    std::vector<bool> checked = GuiThread::Call([&] {
        std::vector<bool> marks;
        for (QAction* action : ButtonOf(field)->menu()->actions())
            marks.push_back(action->isChecked());
        return marks;
    });
    // Matching labels alone would not show a mark left on the wrong action, so exactly one is
    // expected, at index 7.
    EXPECT_EQ(std::count(checked.begin(), checked.end(), true), 1);
    EXPECT_TRUE(checked[7]);
    window->Close();
}

// An open menu does not change under the pointer: what changed meanwhile shows once it closes.
TEST(Menu, ChangesMadeWhileTheMenuIsOpenShowWhenItCloses) {
    SecurityField s(false);
    // popup returns at once, unlike exec, so the menu stays open while the test goes on to change
    // it.
    GuiThread::Call([&] { ButtonOf(s.field)->menu()->popup(QPoint(300, 100)); });
    {
        BAutolock lock(s.window);
        s.menu->AddItem(new BMenuItem("Custom", new BMessage(kMsgSecurity)));
        s.menu->ItemAt(1)->SetMarked(true);
    }
    // The old labels are checked and the menu closed in one call, so the GUI thread's loop does
    // not run in between.
    GuiThread::Call([&] {
        EXPECT_EQ(QtLabels(s.field),
                  (std::vector<std::string>{"Public", "Private", "Friends Only"}));
        ButtonOf(s.field)->menu()->close();
    });
    EXPECT_TRUE(
        WaitUntil([&] { return GuiThread::Call([&] { return QtLabels(s.field).size() == 4; }); }));
    s.Choose("Custom");
    EXPECT_EQ(DeliveredCodes(s.window), std::vector<std::string>{"secl"});
    // Custom was appended after the three levels, so it is item 3. The lock is released before s
    // closes the window, being declared later.
    BAutolock lock(s.window);
    EXPECT_EQ(s.menu->FindMarked(), s.menu->ItemAt(3));
}

// A replaced item's Qt action may be used again for the next one: it carries none of the old
// item's label, mark, shortcut or message.
TEST(Menu, AnItemPutInPlaceOfARemovedOneShowsOnlyItsOwnState) {
    FileMenuWindow w;
    // Uses the same code as Settings on purpose or not, the code alone cannot tell the two apart,
    // so the test also compares the source pointer.
    BMenuItem* close = new BMenuItem("Close", new BMessage(kMsgSettings));
    {
        BAutolock lock(w.window);
        // Gives Quit a mark on top of its label and Ctrl+Q, so there is some of each kind of state
        // that could wrongly pass to its successor. After the delete below, w.quit must not be
        // used.
        w.quit->SetMarked(true);
        delete w.file->RemoveItem(w.file->IndexOf(w.quit));
        w.file->AddItem(close);
    }
    GuiThread::Call([&] {
        QAction* action = ActionIn(QtBarOf(w.bar), "Close");
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(ActionIn(QtBarOf(w.bar), "Quit"), nullptr);
        EXPECT_FALSE(action->isChecked());
        EXPECT_TRUE(action->shortcut().isEmpty());
        action->trigger();
    });
    std::vector<BMessage> delivered = Delivered(w.window);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].what, kMsgSettings);
    void* source = nullptr;
    delivered[0].FindPointer("source", &source);
    EXPECT_EQ(source, close);
}

// Submenus added to a shown bar, and items of theirs, show; a removed one goes with its items.
TEST(Menu, SubmenusComeAndGoInAShownBar) {
    FileMenuWindow w;
    auto* edit = new BMenu("Edit");
    auto* recent = new BMenu("Recent");
    // One item is added before the submenu is attached and list.txt after it, so both ways of
    // reaching Qt are covered, two levels below the bar.
    recent->AddItem(new BMenuItem("notes.txt", new BMessage(FourCC("open"))));
    {
        BAutolock lock(w.window);
        w.bar->AddItem(edit);
        edit->AddItem(new BMenuItem("Copy", new BMessage(FourCC("copy"))));
        edit->AddItem(recent);
        recent->AddItem(new BMenuItem("list.txt", new BMessage(FourCC("open"))));
        recent->SetEnabled(false);
    }
    GuiThread::Call([&] {
        QAction* list = ActionIn(QtBarOf(w.bar), "list.txt");
        ASSERT_NE(list, nullptr);
        EXPECT_NE(ActionIn(QtBarOf(w.bar), "notes.txt"), nullptr);
        EXPECT_FALSE(ActionIn(QtBarOf(w.bar), "Recent")->isEnabled());
        EXPECT_EQ(QtBarOf(w.bar)->actions().size(), 2);
    });
    {
        BAutolock lock(w.window);
        // Removing by submenu pointer leaves the submenu with the caller, who deletes it. Removing
        // by index returns the item that holds File, and deleting that is the end of w.file as far
        // as this test is concerned.
        EXPECT_TRUE(edit->RemoveItem(recent));
        delete recent;
        delete w.bar->RemoveItem(w.bar->IndexOf(w.file));
    }
    GuiThread::Call([&] {
        EXPECT_EQ(ActionIn(QtBarOf(w.bar), "list.txt"), nullptr);
        EXPECT_EQ(ActionIn(QtBarOf(w.bar), "Quit"), nullptr);
        ASSERT_EQ(QtBarOf(w.bar)->actions().size(), 1);
        EXPECT_EQ(QtBarOf(w.bar)->actions()[0]->text(), "Edit");
        // The remaining submenu must still work after its neighbours are gone, not just be shown.
        ActionIn(QtBarOf(w.bar), "Copy")->trigger();
    });
    EXPECT_EQ(DeliveredCodes(w.window), std::vector<std::string>{"copy"});
}
