// The menu bar from the keyboard, with keys the X server delivers: an item's shortcut wins over
// the focused text field's own use of the key, keys no item claims stay the field's, and F10 or
// Alt alone take the user into the bar, whose menus the arrows, Enter and Escape then work.
// xdotool speaks for the server; a test skips when it is missing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "BAutolock.h"
#include "BMenu.h"
#include "BMenuBar.h"
#include "BMenuItem.h"
#include "BTextControl.h"
#include "BTextView.h"
#include "ControlTestWindow.h"
#include "InterfaceDefs.h"
#include "QtMenuActions.h"
#include "ViewWidget.h"
#include "WindowWidget.h"
#include "XServerTools.h"
#include "XvfbServer.h"

namespace {

constexpr uint32 kMsgAccountManager = FourCC("bx13");
constexpr uint32 kMsgSettings = FourCC("bx21");
constexpr uint32 kMsgAbout = FourCC("_ABR");
constexpr uint32 kMsgClear = FourCC("bx27");

#define SKIP_WITHOUT(program) \
    if (!XvfbServer::IsInstalled(program)) GTEST_SKIP() << program " is not installed"

// Records a close request (the close box's, Escape's) and stays.
class StayingWindow : public ControlTestWindow {
public:
    using ControlTestWindow::ControlTestWindow;
    bool QuitRequested() override {
        log.Add("QuitRequested");
        return false;
    }
};

// A window as the program's are: a menu bar over a one-line field and a text view.
struct MenuWindow {
    explicit MenuWindow(uint32 flags = 0) : window(new StayingWindow(kFrame, flags)) {
        auto* bar = new BMenuBar(BRect(0, 0, 16494, 16), "MenuBar");
        auto* file = new BMenu("File");
        file->AddItem(new BMenuItem("Settings", new BMessage(kMsgSettings)));
        account = new BMenuItem("Account Manager", new BMessage(kMsgAccountManager), 'A');
        file->AddItem(account);
        file->AddItem(new BMenuItem("About", new BMessage(kMsgAbout)));
        auto* edit = new BMenu("Edit");
        edit->AddItem(new BMenuItem("Clear", new BMessage(kMsgClear)));
        bar->AddItem(file);
        bar->AddItem(edit);
        subject = new BTextControl(BRect(10, 30, 380, 49), "tc", "Subject", "", nullptr);
        entry = new BTextView(BRect(10, 60, 380, 200), "View", BRect(0, 0, 360, 130));
        {
            BAutolock lock(window);
            window->fBackground->AddChild(bar);
            window->fBackground->AddChild(subject);
            window->fBackground->AddChild(entry);
        }
        window->Show();
        EXPECT_TRUE(WaitUntil([&] { return IsExposed(window); }));
        const std::string id =
            std::to_string(GuiThread::Call([w = window] { return w->_Widget()->winId(); }));
        EXPECT_TRUE(RunTool({"xdotool", "windowfocus", "--sync", id}));
        EXPECT_TRUE(WaitUntil([&] { return window->IsActive(); }));
        qtBar = GuiThread::Call([bar] { return bar->_Widget()->findChild<QMenuBar*>(); });
    }
    ~MenuWindow() { window->Close(); }

    // Clicks into a view, as a user who is about to type there.
    void ClickOn(BView* view) {
        BPoint centre;
        {
            BAutolock lock(window);
            BRect bounds = view->ConvertToScreen(view->Bounds());
            centre = BPoint((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
        }
        EXPECT_TRUE(RunTool(
            {"xdotool", "mousemove", "--sync", Number(centre.x), Number(centre.y), "click", "1"}));
        EXPECT_TRUE(WaitUntil([&] { return FocusIsIn(view); }));
    }

    bool FocusIsIn(BView* view) {
        return GuiThread::Call([widget = view->_Widget()] {
            QWidget* focus = QApplication::focusWidget();
            return focus != nullptr && widget->isAncestorOf(focus);
        });
    }

    // How many messages the window has received so far, markers left out.
    size_t Received() {
        std::vector<std::string> codes = window->log.Codes();
        return codes.size() - size_t(std::count(codes.begin(), codes.end(), "mark"));
    }

    std::string TextOf(BView* view) {
        BAutolock lock(window);
        if (view == subject) return subject->Text();
        return entry->Text();
    }

    // The title of the menu that is open, "" for none.
    std::string OpenMenu() {
        return GuiThread::Call([] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu != nullptr ? menu->title().toStdString() : std::string();
        });
    }

    // The menu the bar has lit while it has the focus without an open menu, "" otherwise.
    std::string LitInBar() {
        return GuiThread::Call([bar = qtBar] {
            if (QApplication::focusWidget() != bar || bar->activeAction() == nullptr)
                return std::string();
            return bar->activeAction()->text().toStdString();
        });
    }

    // Whether the screen shows the bar's first menu title in the highlight colour, as it does
    // while that menu is lit or open.
    bool FirstMenuShownLit() {
        auto [where, highlight] = GuiThread::Call([bar = qtBar] {
            const QRect title = bar->actionGeometry(bar->actions().front());
            const QPoint inside = bar->mapToGlobal(QPoint(title.left() + 3, title.center().y()));
            return std::pair(BPoint(inside.x(), inside.y()),
                             bar->palette().color(QPalette::Highlight));
        });
        const rgb_color shown = ScreenPixel(where);
        return shown.red == highlight.red() && shown.green == highlight.green() &&
               shown.blue == highlight.blue();
    }

    static inline const BRect kFrame{100, 100, 499, 399};
    StayingWindow* window;
    BMenuItem* account;
    BTextControl* subject;
    BTextView* entry;
    QMenuBar* qtBar;  // GUI-thread data: used only inside GuiThread::Call
};

bool Keys(std::vector<std::string> keys) {
    keys.insert(keys.begin(), {"xdotool", "key", "--clearmodifiers", "--delay", "30"});
    return RunTool(keys);
}

bool Type(const std::string& text) {
    return RunTool({"xdotool", "type", "--clearmodifiers", "--delay", "30", text});
}

}  // namespace

// Ctrl+A chooses "Account Manager" from a focused field or text view, whose select-all it would
// be; the field keeps its text and its caret. With the item disabled no item claims the key, and
// Ctrl+A, Ctrl+X and Ctrl+V are the field's select-all, cut and paste again.
TEST(MenuKeys, AnItemsShortcutWinsOverTheFocusedFieldAndUnclaimedKeysStayTheFields) {
    SKIP_WITHOUT("xdotool");
    MenuWindow w;
    std::vector<std::string> sent;
    for (BView* view : {static_cast<BView*>(w.subject), static_cast<BView*>(w.entry)}) {
        SCOPED_TRACE(view == w.subject ? "text control" : "text view");
        w.ClickOn(view);
        EXPECT_TRUE(Type("abc"));
        EXPECT_TRUE(WaitUntil([&] { return w.TextOf(view) == "abc"; })) << w.TextOf(view);

        EXPECT_TRUE(Keys({"ctrl+a"}));
        sent.push_back("bx13");
        EXPECT_TRUE(WaitUntil([&] { return w.Received() == sent.size(); }));
        EXPECT_EQ(w.window->Settle(), sent);
        // Nothing was selected: the next letter goes after the others.
        EXPECT_TRUE(Type("d"));
        EXPECT_TRUE(WaitUntil([&] { return w.TextOf(view) == "abcd"; })) << w.TextOf(view);

        {
            BAutolock lock(w.window);
            w.account->SetEnabled(false);
        }
        EXPECT_TRUE(WaitUntil([&] {
            return GuiThread::Call(
                [bar = w.qtBar] { return !ActionIn(bar, "Account Manager")->isEnabled(); });
        }));
        EXPECT_TRUE(Keys({"ctrl+a", "ctrl+x"}));
        EXPECT_TRUE(WaitUntil([&] { return w.TextOf(view).empty(); })) << w.TextOf(view);
        EXPECT_TRUE(Keys({"ctrl+v", "ctrl+v"}));
        EXPECT_TRUE(WaitUntil([&] { return w.TextOf(view) == "abcdabcd"; })) << w.TextOf(view);
        EXPECT_EQ(w.window->Settle(), sent) << "the disabled item sent nothing";
        {
            BAutolock lock(w.window);
            w.account->SetEnabled(true);
            w.subject->SetText("");
            w.entry->SetText("");
        }
        EXPECT_TRUE(WaitUntil([&] {
            return GuiThread::Call(
                [bar = w.qtBar] { return ActionIn(bar, "Account Manager")->isEnabled(); });
        }));
    }
}

// F10 opens the first menu with its first item lit, from a text field; the arrows move through
// the items and the menus, Enter chooses, and the typing goes on in the field afterwards. Escape
// closes the menu and then leaves the bar; only then does it close a window that closes on it.
// Alt pressed and released alone lights the first menu in the bar; Down opens it.
TEST(MenuKeys, F10AndAltTakeTheKeyboardIntoTheMenuBar) {
    SKIP_WITHOUT("xdotool");
    MenuWindow w(B_CLOSE_ON_ESCAPE);
    w.ClickOn(w.subject);

    EXPECT_TRUE(Keys({"F10"}));
    EXPECT_TRUE(WaitUntil([&] { return w.OpenMenu() == "File"; })) << w.OpenMenu();
    EXPECT_TRUE(WaitUntil([&] { return w.FirstMenuShownLit(); }));
    EXPECT_TRUE(Keys({"Down", "Down", "Return"}));
    EXPECT_TRUE(WaitUntil([&] { return w.Received() == 1; }));
    EXPECT_EQ(w.window->Settle(), std::vector<std::string>{"_ABR"});
    EXPECT_TRUE(WaitUntil([&] { return w.FocusIsIn(w.subject); }));
    EXPECT_TRUE(Type("x"));
    EXPECT_TRUE(WaitUntil([&] { return w.TextOf(w.subject) == "x"; })) << w.TextOf(w.subject);

    EXPECT_TRUE(Keys({"F10", "Right"}));
    EXPECT_TRUE(WaitUntil([&] { return w.OpenMenu() == "Edit"; })) << w.OpenMenu();
    EXPECT_TRUE(Keys({"Left"}));
    EXPECT_TRUE(WaitUntil([&] { return w.OpenMenu() == "File"; })) << w.OpenMenu();
    EXPECT_TRUE(Keys({"Escape"}));
    EXPECT_TRUE(WaitUntil([&] { return w.OpenMenu().empty(); })) << w.OpenMenu();
    EXPECT_TRUE(Keys({"Escape"}));
    EXPECT_TRUE(WaitUntil([&] { return w.FocusIsIn(w.subject); }));
    EXPECT_EQ(w.window->Settle(), std::vector<std::string>{"_ABR"}) << "the window stayed";
    EXPECT_TRUE(Keys({"Escape"}));
    EXPECT_TRUE(WaitUntil([&] { return w.Received() == 2; }));
    EXPECT_EQ(w.window->Settle(), (std::vector<std::string>{"_ABR", "QuitRequested"}));

    EXPECT_TRUE(WaitUntil([&] { return !w.FirstMenuShownLit(); }));
    EXPECT_TRUE(Keys({"alt"}));
    EXPECT_TRUE(WaitUntil([&] { return w.LitInBar() == "File"; })) << w.LitInBar();
    EXPECT_TRUE(w.OpenMenu().empty());
    EXPECT_TRUE(WaitUntil([&] { return w.FirstMenuShownLit(); })) << "the lit menu shows it";
    EXPECT_TRUE(Keys({"Down"}));
    EXPECT_TRUE(WaitUntil([&] { return w.OpenMenu() == "File"; })) << w.OpenMenu();
    EXPECT_TRUE(Keys({"Return"}));
    EXPECT_TRUE(WaitUntil([&] { return w.Received() == 3; }));
    EXPECT_EQ(w.window->Settle(), (std::vector<std::string>{"_ABR", "QuitRequested", "bx21"}));
    EXPECT_TRUE(WaitUntil([&] { return w.FocusIsIn(w.subject); }));
}
