/*
 * Checks that a menu bar only 17 pixels high still works in Qt: both menus must fit inside it, and
 * a click on File must open the menu and lead on to an item's message. Each test builds the same
 * shown window from one helper, then measures and clicks Qt's own widgets inside GuiThread::Call.
 * The helper closes the window when it goes out of scope.
 */
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

#include "BMenu.h"
#include "BMenuBar.h"
#include "BMenuItem.h"
#include "ControlTestWindow.h"
#include "DeliveredMessages.h"
#include "ViewWidget.h"

namespace {

constexpr uint32 kMsgSettings = FourCC("bx01");

// A bar of the height the windows give their menu bars, with a File and an Edit menu.
struct SeventeenPixelBar {
    ControlTestWindow* window = new ControlTestWindow(BRect(100, 0, 296, 329));
    // Both edges of a BRect count, so 0 to 16 makes the 17 pixels that the first test expects.
    BMenuBar* bar = new BMenuBar(BRect(0, 0, 16494, 16), "MenuBar");

    SeventeenPixelBar() {
        auto* file = new BMenu("File");
        file->AddItem(new BMenuItem("Settings", new BMessage(kMsgSettings)));
        file->AddSeparatorItem();
        file->AddItem(new BMenuItem("Quit", new BMessage(B_QUIT_REQUESTED), 'Q'));
        bar->AddItem(file);
        auto* edit = new BMenu("Edit");
        edit->AddItem(new BMenuItem("Cut", new BMessage(FourCC("cut ")), 'X'));
        bar->AddItem(edit);
        window->fBackground->AddChild(bar);
        window->Show();
    }
    ~SeventeenPixelBar() { window->Close(); }

    QMenuBar* Qt() const { return static_cast<QMenuBar*>(bar->_Widget()->Content()); }
};

// Looks at the bar's own entries only, not inside their submenus; null when no title matches.
QAction* MenuNamed(QMenuBar* bar, const QString& title) {
    for (QAction* action : bar->actions())
        if (action->text() == title) return action;
    return nullptr;
}

}  // namespace

TEST(MenuBarHeight, EveryMenuShowsInTheBarWithNoOverflowButton) {
    SeventeenPixelBar b;
    GuiThread::Call([&] {
        QMenuBar* bar = b.Qt();
        EXPECT_EQ(bar->height(), 17);
        auto* overflow = bar->findChild<QToolButton*>();
        // Qt may keep the button as a hidden child, so finding one is no failure; finding it
        // visible is.
        EXPECT_TRUE(overflow == nullptr || !overflow->isVisibleTo(bar));
        for (const char* title : {"File", "Edit"}) {
            QRect item = bar->actionGeometry(MenuNamed(bar, title));
            EXPECT_FALSE(item.isEmpty()) << title;
            EXPECT_TRUE(bar->rect().contains(item)) << title;
        }
    });
}

TEST(MenuBarHeight, ClickingFileOpensItAndItsItemsWork) {
    SeventeenPixelBar b;
    GuiThread::Call([&] {
        QMenuBar* bar = b.Qt();
        QAction* file = MenuNamed(bar, "File");
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file).center());
        QMenu* menu = file->menu();
        ASSERT_TRUE(menu->isVisible());
        QAction* settings = menu->actions().at(0);
        ASSERT_EQ(settings->text(), "Settings");
        // The menu opened by the first click takes this second one itself, at the spot where it
        // shows Settings.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(settings).center());
        EXPECT_FALSE(menu->isVisible());
    });
    EXPECT_EQ(DeliveredCodes(b.window), std::vector<std::string>{"bx01"});
}
