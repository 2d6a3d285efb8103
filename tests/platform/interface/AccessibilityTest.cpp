// What a screen reader learns of our windows and views, read through Qt's accessibility on the
// offscreen platform (the same interfaces Qt's bridge speaks over the accessibility bus), and
// the keys that make the windows usable without the pointer: Tab in reading order, Escape.
#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Accessibility.h"
#include "BAlert.h"
#include "BButton.h"
#include "BCheckBox.h"
#include "BListItem.h"
#include "BListView.h"
#include "BMenuField.h"
#include "BPopUpMenu.h"
#include "BStringView.h"
#include "BTab.h"
#include "BTabView.h"
#include "BTextControl.h"
#include "BTextView.h"
#include "ControlTestWindow.h"
#include "ViewWidget.h"
#include "WindowWidget.h"

namespace {

// The window's log gives message codes as text, so the tests below compare with "lsel" and "linv".
constexpr uint32 kMsgSelected = FourCC("lsel");
constexpr uint32 kMsgInvoked = FourCC("linv");

// A row that draws nothing, so its accessible text is all a reader could learn of it.
class TextRow : public BListItem {
public:
    explicit TextRow(std::string text) : fText(std::move(text)) {}
    void DrawItem(BView*, BRect, bool) override {}
    const char* AccessibleText() const override { return fText.c_str(); }
    // Replaces the string AccessibleText points into, so change a row that is in a list only under
    // the window's lock, and call InvalidateItem to have the new name shown.
    void SetText(std::string text) { fText = std::move(text); }

private:
    std::string fText;
};

// Role, name and the names of the children of a widget's interface, read on the GUI thread.
struct Seen {
    // These defaults also stand for a widget that has no interface at all.
    QAccessible::Role role = QAccessible::NoRole;
    std::string name;
    std::vector<std::string> children;
    std::vector<QAccessible::Role> childRoles;
};

// Must run on the GUI thread. A missing child is recorded as "?" with NoRole, so both lists keep
// one entry per child and their indexes match.
Seen Look(QAccessibleInterface* iface) {
    Seen seen;
    if (iface == nullptr) return seen;
    seen.role = iface->role();
    seen.name = iface->text(QAccessible::Name).toStdString();
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        seen.children.push_back(child ? child->text(QAccessible::Name).toStdString() : "?");
        seen.childRoles.push_back(child ? child->role() : QAccessible::NoRole);
    }
    return seen;
}

Seen LookAt(QWidget* widget) { return Look(QAccessible::queryAccessibleInterface(widget)); }

// Waits until the GUI side shows what the view pushed.
Seen Await(QWidget* widget, const std::function<bool(const Seen&)>& done) {
    Seen seen;
    // The last state read is returned whether or not done accepted it, so callers still check it
    // and a failure shows what was there instead.
    WaitUntil([&] {
        seen = GuiThread::Call([&] { return LookAt(widget); });
        return done(seen);
    });
    return seen;
}

}  // namespace

TEST(Accessibility, WindowsAreFramesNamedByTheirTitlesAlertsDialogs) {
    ControlTestWindow* window = new ControlTestWindow;
    window->SetTitle("Quillbeam v1.61");
    window->Show();
    // The title reaches the widget some time after SetTitle, so the name is awaited, not read
    // once.
    Seen frame =
        Await(window->_Widget(), [](const Seen& seen) { return seen.name == "Quillbeam v1.61"; });
    EXPECT_EQ(frame.role, QAccessible::Window);
    window->Close();

    // The alert has no title; its text has to serve as the name.
    auto* alert =
        new BAlert("", "Invalid password", "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_STOP_ALERT);
    // With an invoker argument, even a null one, Go does not wait for a button, so the test can go
    // on to look at the dialog.
    alert->Go(nullptr);
    Seen dialog =
        Await(alert->_Widget(), [](const Seen& seen) { return seen.name == "Invalid password"; });
    EXPECT_EQ(dialog.role, QAccessible::Dialog);
    alert->Lock();
    alert->Quit();
}

TEST(Accessibility, FieldsAreNamedByTheirLabelsWhichNameThem) {
    ControlTestWindow* w = new ControlTestWindow;
    // The field's name is the label without its ending: "Other:" gives "Other" and "Wait " gives
    // "Wait".
    auto* other = new BTextControl(BRect(10, 10, 180, 30), "otherMood", "Other:", "", nullptr);
    other->SetDivider(50);
    auto* wait = new BTextControl(BRect(10, 40, 180, 60), "tc", "Wait ", "", nullptr);
    auto* named = new BTextControl(BRect(10, 70, 180, 90), "tc", "Month", "", nullptr);
    // A name set explicitly wins over the label "Month".
    named->SetAccessibleName("Month of the entry");
    auto* text = new BStringView(BRect(10, 100, 180, 112), "StringView", "Journal to Edit:");
    auto* entry = new BTextView(BRect(10, 120, 180, 200), "View", BRect(0, 0, 90, 90));
    entry->SetAccessibleName("Entry");
    {
        BAutolock lock(w);
        for (BView* view : std::vector<BView*>{other, wait, named, text, entry})
            w->fBackground->AddChild(view);
    }
    w->Show();
    w->Settle();
    struct Row {
        BView* view;
        QAccessible::Role role;
        std::string name;
    };
    // For a text control the row holds its inner text view, where the typing happens, not the
    // control around it. The plain string view keeps its colon, as its text is read out as it
    // stands.
    const Row rows[] = {
        {other->TextView(), QAccessible::EditableText, "Other"},
        {wait->TextView(), QAccessible::EditableText, "Wait"},
        {named->TextView(), QAccessible::EditableText, "Month of the entry"},
        {text, QAccessible::StaticText, "Journal to Edit:"},
        {entry, QAccessible::EditableText, "Entry"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // NamedWidget picks the widget that carries the name, which need not be the view's
        // outermost one.
        QWidget* widget = GuiThread::Call([&] { return row.view->_Widget()->NamedWidget(); });
        Seen seen = GuiThread::Call([&] { return LookAt(widget); });
        EXPECT_EQ(seen.role, row.role);
        EXPECT_EQ(seen.name, row.name);
    }
    // The drawn label is a label of the control's own, and it names the field.
    bool labelNamesField = GuiThread::Call([&] {
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(other->_Widget());
        QAccessibleInterface* label = control->child(0);
        if (label == nullptr || label->role() != QAccessible::StaticText ||
            label->text(QAccessible::Name) != "Other:")
            return false;
        // There must be exactly one relation, and it must lead to the widget that takes the input,
        // since that is the one a reader meets when the focus arrives.
        auto related = label->relations(QAccessible::Labelled);
        return related.size() == 1 &&
               related[0].first->object() == other->TextView()->_Widget()->Content();
    });
    EXPECT_TRUE(labelNamesField);
    // A new label renames the field.
    {
        BAutolock lock(w);
        // The name has to be derived anew, colon removed, and not only when the control is made.
        other->SetLabel("Mood:");
    }
    QWidget* field = GuiThread::Call([&] { return other->TextView()->_Widget()->Content(); });
    EXPECT_EQ(Await(field, [](const Seen& seen) { return seen.name == "Mood"; }).name, "Mood");
    w->Close();
}

TEST(Accessibility, AMenuFieldIsNamedByItsLabelOrTheNameGivenIt) {
    ControlTestWindow* w = new ControlTestWindow;
    auto* labelled =
        new BMenuField(BRect(10, 10, 200, 30), "mf", "Security:", new BPopUpMenu("Public"));
    // The divider at 0 leaves the label no room, so the name is given separately; it must win over
    // the label "Access".
    auto* hidden = new BMenuField(BRect(10, 40, 200, 60), "journalField", "Access",
                                  new BPopUpMenu("default"), true);
    hidden->SetDivider(0);
    hidden->SetAccessibleName("Journal to Edit");
    // With neither a label nor a given name, the menu's own title becomes the name.
    auto* untitled = new BMenuField(BRect(10, 70, 200, 90), "mf", nullptr, new BPopUpMenu("Mood"));
    {
        BAutolock lock(w);
        w->fBackground->AddChild(labelled);
        w->fBackground->AddChild(hidden);
        w->fBackground->AddChild(untitled);
    }
    w->Show();
    w->Settle();
    // Joins name and description with a bar, as in "Security|Public": what the field is for, then
    // what it shows. For the untitled field the title is already the name, so the description
    // stays empty and is not read twice.
    auto button = [](BMenuField* field) {
        return GuiThread::Call([field] {
            QAccessibleInterface* iface =
                QAccessible::queryAccessibleInterface(field->_Widget()->NamedWidget());
            return iface->text(QAccessible::Name).toStdString() + "|" +
                   iface->text(QAccessible::Description).toStdString();
        });
    };
    EXPECT_EQ(button(labelled), "Security|Public");
    EXPECT_EQ(button(hidden), "Journal to Edit|default");
    EXPECT_EQ(button(untitled), "Mood|");
    w->Close();
}

TEST(Accessibility, ListRowsAreItemsNamedByTheirTextsAndActOnTheList) {
    ControlTestWindow* w = new ControlTestWindow;
    auto* list = new BListView(BRect(10, 10, 180, 200), "listview", B_SINGLE_SELECTION_LIST,
                               B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    list->SetSelectionMessage(new BMessage(kMsgSelected));
    list->SetInvocationMessage(new BMessage(kMsgInvoked));
    // The test keeps these pointers to move and rename rows, and deletes the rows itself at the
    // end.
    std::vector<TextRow*> rows{new TextRow("alice"), new TextRow("bob"), new TextRow("carol")};
    {
        BAutolock lock(w);
        w->fBackground->AddChild(list);
        for (TextRow* row : rows) list->AddItem(row);
    }
    w->Show();
    QWidget* widget = GuiThread::Call([&] { return static_cast<QWidget*>(list->_Widget()); });
    Seen seen = Await(widget, [](const Seen& s) { return s.children.size() == 3; });
    EXPECT_EQ(seen.role, QAccessible::List);
    EXPECT_EQ(seen.children, (std::vector<std::string>{"alice", "bob", "carol"}));
    EXPECT_EQ(seen.childRoles, std::vector<QAccessible::Role>(3, QAccessible::ListItem));

    // Removed, inserted and renamed rows follow; the selection is the selected row's state.
    {
        BAutolock lock(w);
        // Alice, bob, carol becomes bob, carol; alice goes back in at index 2; bob is renamed to
        // robert and index 0 invalidated. That leaves robert, carol, alice with alice selected.
        // The cast makes 0 an index, as a bare 0 could also be a null item pointer.
        list->RemoveItem(int32(0));
        list->AddItem(rows[0], 2);
        rows[1]->SetText("robert");
        list->InvalidateItem(0);
        list->Select(2);
    }
    seen = Await(widget, [](const Seen& s) {
        return s.children == std::vector<std::string>{"robert", "carol", "alice"};
    });
    EXPECT_EQ(seen.children, (std::vector<std::string>{"robert", "carol", "alice"}));
    auto selected = [&] {
        return GuiThread::Call([&] {
            std::vector<bool> states;
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
            for (int i = 0; i < iface->childCount(); ++i)
                states.push_back(iface->child(i)->state().selected);
            return states;
        });
    };
    // Awaited separately, since the new names do not show that the selection has arrived too.
    EXPECT_TRUE(WaitUntil([&] { return selected() == std::vector<bool>{false, false, true}; }));

    // A screen reader's actions: focus selects a row, press invokes it.
    const size_t before = w->Settle().size();
    // Settle gives the whole log, and before is fixed once, after the selection above has been
    // logged. The second result therefore repeats the first "lsel" ahead of its own codes.
    auto since = [&] {
        std::vector<std::string> codes = w->Settle();
        return std::vector<std::string>(codes.begin() + long(before), codes.end());
    };
    auto act = [&](int index, const QString& action) {
        // Actions come from the GUI thread, as they do from Qt's bridge; their effect on the list
        // is seen after the next Settle.
        GuiThread::Call([&] {
            QAccessibleInterface* row = QAccessible::queryAccessibleInterface(widget)->child(index);
            row->actionInterface()->doAction(action);
        });
    };
    act(0, QAccessibleActionInterface::setFocusAction());
    EXPECT_EQ(since(), (std::vector<std::string>{"lsel"}));
    EXPECT_EQ(list->CurrentSelection(), 0);
    // Pressing selects the row before it invokes it, so whoever receives "linv" finds row 1 as the
    // current selection.
    act(1, QAccessibleActionInterface::pressAction());
    EXPECT_EQ(since(), (std::vector<std::string>{"lsel", "lsel", "linv"}));
    EXPECT_EQ(list->CurrentSelection(), 1);
    {
        BAutolock lock(w);
        // The rows may be deleted only once the list has let go of them and the GUI side shows no
        // children.
        list->MakeEmpty();
    }
    EXPECT_TRUE(Await(widget, [](const Seen& s) { return s.children.empty(); }).children.empty());
    for (TextRow* row : rows) delete row;
    w->Close();
}

TEST(Accessibility, TabsArePageTabsThatTheirActionsSelect) {
    ControlTestWindow* w = new ControlTestWindow;
    auto* tabs = new BTabView(BRect(3, 5, 358, 251), "View", B_WIDTH_FROM_WIDEST);
    for (const char* name : {"Friends", "Friends Of", "History"})
        tabs->AddTab(new BView(BRect(5, 5, 300, 200), name, B_FOLLOW_NONE, 0));
    {
        BAutolock lock(w);
        w->fBackground->AddChild(tabs);
    }
    w->Show();
    QWidget* widget = GuiThread::Call([&] { return static_cast<QWidget*>(tabs->_Widget()); });
    // Three tabs make four children; the tabs come first, so a tab's index is also its child
    // index.
    Seen seen = Await(widget, [](const Seen& s) { return s.children.size() == 4; });
    EXPECT_EQ(seen.role, QAccessible::PageTabList);
    EXPECT_EQ(seen.children[0], "Friends");
    EXPECT_EQ(seen.children[2], "History");
    EXPECT_EQ(seen.childRoles[1], QAccessible::PageTab);
    // Pressing the third tab's interface must change the selection of the BTabView itself, not
    // just what the widget shows.
    GuiThread::Call([&] {
        QAccessibleInterface* history = QAccessible::queryAccessibleInterface(widget)->child(2);
        history->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    });
    w->Settle();
    EXPECT_EQ(tabs->Selection(), 2);
    // The arrows move between the tabs while the tab view has the focus.
    GuiThread::Call([&] {
        // Focus and key go in one call on the GUI thread, so nothing else there can take the focus
        // between them. Left from tab 2 leads to tab 1.
        FocusOn(widget);
        QTest::keyClick(widget, Qt::Key_Left);
    });
    w->Settle();
    EXPECT_EQ(tabs->Selection(), 1);
    w->Close();
}

TEST(Accessibility, TabFollowsTheReadingOrderNotTheOrderOfAdding) {
    ControlTestWindow* w = new ControlTestWindow;
    // As the login window adds them: the button before the check box above it.
    auto* username = new BTextControl(BRect(10, 220, 188, 239), "tc", "Username", "", nullptr);
    auto* password = new BTextControl(BRect(10, 243, 188, 262), "tc", "Password", "", nullptr);
    auto* logOn = new BButton(BRect(13, 296, 184, 319), "Button", "Log On", nullptr);
    auto* remember =
        new BCheckBox(BRect(65, 267, 188, 285), "checkbox", "Remember Password", nullptr);
    // A row whose second control stands a little lower, and a plain navigable view.
    auto* clear = new BButton(BRect(142, 109, 206, 133), "Clear", "Clear", nullptr);
    // Its top is at 112 and the Clear button's at 109, yet their heights overlap, so they count as
    // one row and the check box, being further left, comes first.
    auto* box = new BCheckBox(BRect(10, 112, 107, 130), "checkbox", "Auto-Formatting", nullptr);
    // Placed above everything else and navigable, but it must not turn up in the Tab order.
    auto* plain = new BView(BRect(300, 0, 340, 40), "View", B_FOLLOW_NONE, B_NAVIGABLE);
    {
        BAutolock lock(w);
        for (BView* view :
             std::vector<BView*>{username, password, logOn, remember, clear, box, plain})
            w->fBackground->AddChild(view);
    }
    w->Show();
    w->Settle();
    // Call it on the GUI thread only. A focus without an interface gives an empty name, which then
    // shows up in the list.
    auto focusName = [] {
        QWidget* focus = QApplication::focusWidget();
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(focus);
        return iface != nullptr ? iface->text(QAccessible::Name).toStdString() : "";
    };
    std::vector<std::string> order = GuiThread::Call([&] {
        QWidget* window = w->_Widget();
        std::vector<std::string> names;
        // Starts at the check box's inner widget, the one that takes the keys.
        FocusOn(box->_Widget()->Content());
        names.push_back(focusName());
        // Six controls need six Tabs to get back to the first: Clear, Username, Password, Remember
        // Password, Log On, Auto-Formatting. The Backtab after them must wrap the other way, to
        // Log On.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            names.push_back(focusName());
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        names.push_back(focusName());
        (void)window;
        return names;
    });
    // Remember Password comes before Log On because its top is at 267 and the button's at 296,
    // although the button was added first.
    EXPECT_EQ(order, (std::vector<std::string>{"Auto-Formatting", "Clear", "Username", "Password",
                                               "Remember Password", "Log On", "Auto-Formatting",
                                               "Log On"}));
    w->Close();
}

TEST(Accessibility, EscapeClosesTheWindowsThatAskForItAndAnAlertsOneButton) {
    struct Case {
        uint32 flags;
        bool closes;
    };
    // The second case is the counterpart: without the flag, Escape must leave the window alone.
    for (const Case& c : {Case{B_CLOSE_ON_ESCAPE, true}, Case{0, false}}) {
        SCOPED_TRACE(c.flags);
        // Outlives the window, which keeps a pointer to it.
        MessageLog log;
        class Window : public BWindow {
        public:
            Window(uint32 flags, MessageLog* log)
                : BWindow(BRect(100, 100, 300, 200), "Post Options", B_TITLED_WINDOW, flags),
                  fLog(log) {
                fList = new BListView(BRect(0, 0, 100, 100), "listview");
                AddChild(fList);
            }
            // Refusing keeps the window alive, so its requests can be counted and the test decides
            // when it goes.
            bool QuitRequested() override {
                fLog->Add("quit requested");
                return false;
            }
            BListView* fList;

        private:
            MessageLog* fLog;
        };
        auto* window = new Window(c.flags, &log);
        window->Show();
        // Also from a drawn view with the focus, which otherwise takes every key.
        GuiThread::Call([&] {
            FocusOn(window->fList->_Widget());
            QTest::keyClick(window->fList->_Widget(), Qt::Key_Escape);
        });
        if (c.closes) {
            EXPECT_TRUE(WaitUntil([&] { return log.Codes().size() == 1; }));
        }
        // A request the window must receive in both cases: the count goes from 1 to 2 with the
        // flag, and from 0 to 1 without it.
        window->PostMessage(B_QUIT_REQUESTED);
        EXPECT_TRUE(WaitUntil([&] { return log.Codes().size() == (c.closes ? 2u : 1u); }));
        // The refusal above means the window never closes by itself, so it is ended here, with its
        // lock held as Quit expects.
        window->Lock();
        window->Quit();
    }

    auto* alert = new BAlert("", "Event Updated", "OK");
    // Go without an invoker blocks this thread until a button is chosen, so the key has to come
    // from another one, which first waits for the alert to be shown.
    std::thread press([alert] {
        WaitUntil([alert] { return !alert->IsHidden(); });
        GuiThread::Call([alert] { QTest::keyClick(alert->_Widget(), Qt::Key_Escape); });
    });
    // Escape stands for the only button, whose index is 0.
    EXPECT_EQ(alert->Go(), 0);
    press.join();
}
