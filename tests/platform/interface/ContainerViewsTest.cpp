/*
 * Tests the views that hold other views: BScrollView around a text view, BTabView and its tabs,
 * and a window that shows both with boxes and text controls. Geometry is checked as BRect frames
 * and also as Qt's widget geometry, fetched through GuiThread::Call because widgets belong to the
 * GUI thread. Where a test locks a window, it lets the lock go before it clicks or waits, so that
 * the window can handle what follows.
 */
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include "BBox.h"
#include "BScrollView.h"
#include "BStringView.h"
#include "BTab.h"
#include "BTabView.h"
#include "BTextControl.h"
#include "BTextView.h"
#include "ControlTestWindow.h"
#include "ViewWidget.h"
#include "WindowSnapshot.h"

namespace {

// A tab's view that counts its attaches, as the History tab refetches on each.
class CountingView : public BView {
public:
    CountingView(BRect frame, const char* name)
        : BView(frame, name, B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE) {}
    // The hooks only count. The counters are plain ints, so the tab test reads them with the
    // window locked.
    void AttachedToWindow() override { ++attaches; }
    void DetachedFromWindow() override { ++detaches; }
    int attaches = 0;
    int detaches = 0;
};

// Relative to the parent widget, as a BView frame is to its parent view. QRect takes a width and
// height where BRect names the last pixel: BRect(5, 5, 348, 217) is 344 by 213 pixels.
QRect GeometryOf(BView* view) {
    return GuiThread::Call([widget = view->_Widget()] { return widget->geometry(); });
}

}  // namespace

TEST(ScrollView, FrameIsTheTargetsGrownByBorderAndBars) {
    struct Case {
        border_style border;
        bool horizontal, vertical;
        BRect frame;
        QRect verticalBar, horizontalBar;  // in the scroll view; empty for none
    };
    // The text view covers 328 by 78 pixels. The fancy border adds 2 on each side and a bar 14
    // more: the left edge goes from 8 to 6, the right from 335 to 335 + 14 + 2 = 351, and the bar
    // starts at 2 + 328 = 330.
    const Case cases[] = {
        {B_FANCY_BORDER, false, true, BRect(6, 53, 351, 134), QRect(330, 2, 14, 78), QRect()},
        {B_PLAIN_BORDER, false, true, BRect(7, 54, 350, 133), QRect(329, 1, 14, 78), QRect()},
        {B_NO_BORDER, false, false, BRect(8, 55, 335, 132), QRect(), QRect()},
        {B_FANCY_BORDER, true, false, BRect(6, 53, 337, 148), QRect(), QRect(2, 80, 328, 14)},
        {B_PLAIN_BORDER, true, true, BRect(7, 54, 350, 147), QRect(329, 1, 14, 78),
         QRect(1, 79, 328, 14)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.border) + (c.horizontal ? " h" : "") +
                     (c.vertical ? " v" : ""));
        auto* text = new BTextView(BRect(8, 55, 335, 132), "View", BRect(0, 0, 90, 90));
        BScrollView scroll("View", text, B_FOLLOW_ALL_SIDES, 0, c.horizontal, c.vertical, c.border);
        EXPECT_EQ(scroll.Frame(), c.frame);
        float border = BScrollView::BorderWidth(c.border);
        EXPECT_EQ(text->Frame(), BRect(border, border, border + 327, border + 77));
        EXPECT_EQ(text->Parent(), &scroll);
        EXPECT_EQ(scroll.Target(), text);
        // Looks at direct children only, because the text view's editor has scroll bars of its own
        // further down. A bar that is not found leaves its QRect empty, as the table has it.
        auto bars = GuiThread::Call([&] {
            QRect vertical, horizontal;
            for (QScrollBar* bar :
                 scroll._Widget()->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
                (bar->orientation() == Qt::Vertical ? vertical : horizontal) = bar->geometry();
            return std::make_pair(vertical, horizontal);
        });
        EXPECT_EQ(bars.first, c.verticalBar);
        EXPECT_EQ(bars.second, c.horizontalBar);
    }
}

TEST(ScrollView, ItsBarScrollsTheTextOfItsTarget) {
    auto* window = new ControlTestWindow;
    auto* text = new BTextView(BRect(8, 55, 335, 132), "View", BRect(0, 0, 90, 90),
                               B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE);
    auto* scroll = new BScrollView("View", text, B_FOLLOW_ALL_SIDES, 0, false, true);
    {
        BAutolock lock(window);
        window->fBackground->AddChild(scroll);
        text->SetTextRect(text->Bounds());
        std::string lines;
        for (int i = 0; i < 40; ++i) lines += "line " + std::to_string(i) + "\n";
        text->SetText(lines.c_str());
    }
    window->Show();
    // In order: whether the scroll view's bar is enabled, its maximum, then the value and
    // visibility of the editor's own bar, which carries the scroll position even while hidden.
    auto state = [&] {
        return GuiThread::Call([&] {
            auto* bar =
                scroll->_Widget()->findChild<QScrollBar*>(QString(), Qt::FindDirectChildrenOnly);
            auto* editor = static_cast<QTextEdit*>(text->_Widget()->Content());
            return std::make_tuple(bar->isEnabled(), bar->maximum(),
                                   editor->verticalScrollBar()->value(),
                                   editor->verticalScrollBar()->isVisible());
        });
    };
    // The bar has a range only once the 40 lines are laid out taller than the view, so this polls
    // instead of reading once.
    ASSERT_TRUE(WaitUntil([&] { return std::get<1>(state()) > 0; }));
    EXPECT_TRUE(std::get<0>(state()));
    EXPECT_FALSE(std::get<3>(state())) << "only the scroll view's bar shows";
    // Moves the outer bar; the inner one must follow to the same value. QScrollBar clamps to its
    // maximum, so 30 has to lie within the range.
    GuiThread::Call([&] {
        scroll->_Widget()
            ->findChild<QScrollBar*>(QString(), Qt::FindDirectChildrenOnly)
            ->setValue(30);
    });
    EXPECT_EQ(std::get<2>(state()), 30);
    window->Close();
}

TEST(TabView, AttachesTheSelectedTabsViewOnEverySelection) {
    auto* window = new ControlTestWindow(BRect(100, 100, 460, 355));
    auto* tabs = new BTabView(BRect(3, 5, 358, 251), "View", B_WIDTH_FROM_WIDEST);
    auto* friends = new CountingView(BRect(10, 10, 353, 222), "Friends");
    auto* friendsOf = new CountingView(BRect(5, 5, 348, 217), "Friends Of");
    auto* history = new CountingView(BRect(5, 5, 348, 217), "History");
    // The label comes from the view's name when no tab is given or the given one has no label; a
    // label set beforehand is kept.
    tabs->AddTab(friends);
    tabs->AddTab(friendsOf, new BTab);
    auto* labelled = new BTab;
    labelled->SetLabel("Past");
    tabs->AddTab(history, labelled);
    {
        BAutolock lock(window);
        window->fBackground->AddChild(tabs);
        EXPECT_EQ(tabs->Selection(), 0) << "the first tab is selected when none was";
        EXPECT_EQ(friends->attaches, 1);
        EXPECT_EQ(friendsOf->attaches, 0);
        EXPECT_EQ(tabs->CountTabs(), 3);
        EXPECT_STREQ(tabs->TabAt(0)->Label(), "Friends");
        EXPECT_STREQ(tabs->TabAt(1)->Label(), "Friends Of");
        EXPECT_STREQ(tabs->TabAt(2)->Label(), "Past");
        EXPECT_EQ(tabs->TabAt(3), nullptr);
        // The tab view's bounds are 0 to 355 by 0 to 246; the container leaves 22 pixels for the
        // tab row on top and 1 on the other sides.
        EXPECT_EQ(tabs->ContainerView()->Frame(), BRect(1, 22, 354, 245));
        EXPECT_EQ(friends->Parent(), tabs->ContainerView());
        EXPECT_EQ(tabs->TabFrame(0).Width(), tabs->TabFrame(1).Width()) << "from the widest";

        tabs->Select(1);
        EXPECT_EQ(friends->Window(), nullptr);
        EXPECT_EQ(friends->detaches, 1);
        EXPECT_EQ(friendsOf->Window(), window);
        // Only the first of these three changes anything: after it tab 0 is already selected, and
        // tab 7 does not exist. So friends gains one attach and friendsOf one detach.
        tabs->Select(0);
        tabs->Select(0);
        tabs->Select(7);
        EXPECT_EQ(friends->attaches, 2);
        EXPECT_EQ(friendsOf->attaches, 1);
        EXPECT_EQ(friendsOf->detaches, 1);
        EXPECT_TRUE(tabs->TabAt(0)->IsSelected());
        EXPECT_FALSE(tabs->TabAt(1)->IsSelected());
    }
    window->Show();

    // The user clicks the third tab.
    BRect third;
    {
        // The rectangle is copied out under the lock, which ends before the click so that the
        // window is free to handle it.
        BAutolock lock(window);
        third = tabs->TabFrame(2);
    }
    GuiThread::Call([&] {
        QTest::mouseClick(tabs->_Widget(), Qt::LeftButton, {},
                          QPoint(int(third.left + 5), int(third.top + 10)));
    });
    window->Settle();
    window->Lock();
    EXPECT_EQ(tabs->Selection(), 2);
    EXPECT_EQ(tabs->FocusTab(), 2);
    EXPECT_EQ(history->attaches, 1);
    EXPECT_EQ(history->Window(), window);
    EXPECT_EQ(friends->Window(), nullptr);
    EXPECT_EQ(GeometryOf(history), QRect(5, 5, 344, 213));
    window->Quit();  // deletes the unselected views with their tabs
}

TEST(TabView, RemovingTheSelectedTabSelectsTheFirst) {
    BTabView tabs(BRect(0, 0, 199, 99), "View", B_WIDTH_FROM_LABEL);
    auto* one = new CountingView(BRect(0, 0, 50, 50), "One");
    auto* two = new CountingView(BRect(0, 0, 50, 50), "Two");
    tabs.AddTab(one);
    tabs.AddTab(two);
    tabs.Select(1);
    // RemoveTab hands the tab to the caller, hence the unique_ptr; the tab still knows its view,
    // which has left the container.
    std::unique_ptr<BTab> removed(tabs.RemoveTab(1));
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->View(), two);
    EXPECT_EQ(two->Parent(), nullptr);
    EXPECT_EQ(tabs.Selection(), 0);
    EXPECT_EQ(one->Parent(), tabs.ContainerView());
    EXPECT_EQ(tabs.RemoveTab(5), nullptr);
}

// Every control of the Settings and Account windows in one window, saved for a person to look
// at; the string views' ink is checked against their alignments.
TEST(ContainerViews, SnapshotShowsEveryTextAndContainerControl) {
    auto* window = new ControlTestWindow(BRect(100, 100, 559, 459));
    auto* tabs = new BTabView(BRect(3, 5, 357, 251), "View", B_WIDTH_FROM_WIDEST);
    auto* network = new BView(BRect(5, 5, 347, 217), "Network", B_FOLLOW_LEFT | B_FOLLOW_TOP,
                              B_WILL_DRAW | B_NAVIGABLE);
    network->SetViewColor(216, 216, 216);
    auto* proxy = new BBox(BRect(6, 4, 336, 110), "box");
    proxy->SetLabel("Proxy");
    proxy->AddChild(new BTextControl(BRect(11, 50, 319, 69), "tc", "Address", "proxy.example",
                                     new BMessage(FourCC("bx07"))));
    auto* port = new BTextControl(BRect(11, 78, 319, 97), "tc", "Port #", "8080",
                                  new BMessage(FourCC("bx08")));
    port->SetDivider(50);
    port->SetEnabled(false);
    proxy->AddChild(port);
    network->AddChild(proxy);
    auto* timeout = new BBox(BRect(7, 127, 334, 204), "box", B_FOLLOW_LEFT | B_FOLLOW_TOP,
                             B_WILL_DRAW, B_PLAIN_BORDER);
    timeout->SetLabel("Network Time Out");
    auto* wait =
        new BTextControl(BRect(18, 35, 93, 54), "tc", "Wait ", "10", new BMessage(FourCC("bx11")));
    wait->SetDivider(30);
    wait->TextView()->HideTyping(true);
    timeout->AddChild(wait);
    timeout->AddChild(new BStringView(BRect(94, 40, 310, 52), "StringView",
                                      "Secondes before cancelling a connection."));
    network->AddChild(timeout);
    tabs->AddTab(network);
    tabs->AddTab(new BView(BRect(5, 5, 100, 100), "Friends Of", 0, 0));
    window->fBackground->AddChild(tabs);

    const alignment alignments[] = {B_ALIGN_LEFT, B_ALIGN_CENTER, B_ALIGN_RIGHT};
    // The views are 80 pixels wide and a slash only a few, so its middle lies close to the left
    // edge, the centre or the right edge; the check allows 4 pixels either way.
    const int expectedMiddles[] = {2, 40, 77};  // of the ink, from the view's left edge
    BStringView* strings[3];
    for (int i = 0; i < 3; ++i) {
        // Rows are 14 pixels tall and 20 apart (10 to 23, 30 to 43, 50 to 63), so the bands
        // scanned below do not overlap.
        strings[i] = new BStringView(BRect(370, 10 + 20 * i, 449, 23 + 20 * i), "StringView", "/");
        strings[i]->SetAlignment(alignments[i]);
        window->fBackground->AddChild(strings[i]);
    }
    auto* entry = new BTextView(BRect(11, 270, 300, 340), "View", BRect(0, 0, 90, 90),
                                B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE);
    window->fBackground->AddChild(
        new BScrollView("View", entry, B_FOLLOW_ALL_SIDES, 0, false, true));
    entry->SetTextRect(entry->Bounds());
    BFont font(be_plain_font);
    font.SetSize(13);
    entry->SetFontAndColor(&font, B_FONT_ALL);
    entry->SetText(
        "Dear journal, the walk by the river was lovely today, and the herons were "
        "back on the old pier.");
    window->Show();

    ASSERT_EQ(WindowSnapshot::SavePng(window, "text-and-container-controls.png"), B_OK);
    QImage image("text-and-container-controls.png");
    ASSERT_FALSE(image.isNull());
    // The ink of each "/" lies at its alignment's side of the 80 pixel wide view.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        int first = -1, last = -1;
        // Goes column by column, so first is set at the leftmost dark pixel and last ends at the
        // rightmost. Window and image coordinates are taken as equal.
        for (int x = 370; x <= 449; ++x)
            for (int y = 10 + 20 * i; y <= 23 + 20 * i; ++y)
                if (qGray(image.pixel(x, y)) < 128) {
                    if (first < 0) first = x;
                    last = x;
                }
        ASSERT_GE(first, 0);
        // Ink from 407 to 411 has its middle at 409, which is 39 from the view's left edge and
        // fits the centred 40.
        EXPECT_NEAR((first + last) / 2 - 370, expectedMiddles[i], 4);
    }
    window->Close();
}
