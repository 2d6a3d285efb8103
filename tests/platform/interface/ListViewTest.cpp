/*
 * Checks a BListView in a shown window: the pixels its rows paint, the rows' geometry, the
 * messages that user input sends, the selection as rows come and go, and the scroll range its Qt
 * widget shows. Most tests build a ListWindow, which owns the window, the list and its first rows.
 * Calls that change the list hold the window's lock, and widget reads and input run through
 * GuiThread::Call. The widget follows the list with a delay, so its values are awaited with
 * WaitUntil. Rows stay the test's property, and those that would die before the window are taken
 * out of the list first.
 */
#include <QAbstractScrollArea>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Accessibility.h"
#include "BListItem.h"
#include "BListView.h"
#include "BScrollView.h"
#include "ControlTestWindow.h"
#include "DeliveredMessages.h"
#include "ViewWidget.h"
#include "WindowSnapshot.h"

namespace {

constexpr uint32 kMsgSelected = FourCC("lsel");
constexpr uint32 kMsgInvoked = FourCC("ehev");
// The rows paint with these colours and the snapshot checks compare against them exactly, so both
// sides change together.
constexpr rgb_color kSelectedBackground = {180, 210, 255, 255};
constexpr rgb_color kBackground = {255, 255, 255, 255};
constexpr rgb_color kText = {0, 0, 0, 255};

// A row drawn the way the program's friend and history rows draw themselves.
class NameRow : public BListItem {
public:
    explicit NameRow(std::string name) : fName(std::move(name)) {}

    // Leaves its own font and colours set on the owner; the tests of row height and draw count
    // below depend on that. When complete is false, an unselected row paints its text alone and
    // relies on the background already there.
    void DrawItem(BView* owner, BRect frame, bool complete) override {
        if (IsSelected() || complete) {
            owner->SetHighColor(IsSelected() ? kSelectedBackground : kBackground);
            owner->FillRect(frame);
        }
        if (IsSelected()) {
            owner->SetHighColor(0, 0, 0, 255);
            owner->SetLowColor(255, 255, 255, 255);
            owner->StrokeRect(frame, B_MIXED_COLORS);
            owner->SetHighColor(kSelectedBackground);
        }
        BFont font(be_plain_font);
        font.SetSize(11);
        owner->SetFont(&font, B_FONT_ALL);
        owner->SetHighColor(kText);
        owner->SetLowColor(IsSelected() ? kSelectedBackground : kBackground);
        // The pen sets the text's baseline. The painting test expects the ink at these same
        // offsets, 2 from the left and 3 above the bottom.
        owner->MovePenTo(frame.left + 2, frame.bottom - 3);
        owner->DrawString(fName.c_str());
    }

private:
    std::string fName;
};

// The Account Manager's list: bold 12 for all properties, B_OP_OVER, rows drawn by the rows.
struct ListWindow {
    ControlTestWindow* window = new ControlTestWindow;
    BListView* list = new BListView(BRect(7, 27, 172, 204), "listview", B_SINGLE_SELECTION_LIST,
                                    B_FOLLOW_ALL_SIDES, B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW);
    // Owned here and not by the list. Members are destroyed after the destructor's body, so these
    // rows outlive the closing of the window.
    std::vector<std::unique_ptr<NameRow>> rows;

    explicit ListWindow(int count, bool inScrollView = false) {
        list->SetFont(be_bold_font, B_FONT_ALL);
        list->SetDrawingMode(B_OP_OVER);
        list->SetSelectionMessage(new BMessage(kMsgSelected));
        list->SetInvocationMessage(new BMessage(kMsgInvoked));
        for (int i = 0; i < count; ++i) Add("EEEE " + std::to_string(i));
        if (inScrollView) {
            // The scroll view takes the list as its child, so the scroll view alone is added to
            // the background.
            scrollView = new BScrollView("View", list, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, false, true,
                                         B_FANCY_BORDER);
            window->fBackground->AddChild(scrollView);
        } else {
            window->fBackground->AddChild(list);
        }
        window->Show();
    }
    // A BAutolock declared after the ListWindow has let go by the time this runs, since locals are
    // destroyed in reverse order.
    ~ListWindow() { window->Close(); }

    // With the window locked, or before it is shown.
    void Add(std::string name) {
        rows.push_back(std::make_unique<NameRow>(std::move(name)));
        list->AddItem(rows.back().get());
    }
    // The height a row should have: the bold font's three parts are summed and then rounded up
    // once. Parts of 9.3, 2.4 and 0.5 make 12.2 and so 13, where rounding each part would give 14.
    float RowHeight() {
        font_height height;
        be_bold_font->GetHeight(&height);
        return std::ceil(height.ascent + height.descent + height.leading);
    }
    // The bar of the list's own Qt scroll area, which is a different widget from the bar a
    // BScrollView puts beside the list. For the GUI thread.
    QScrollBar* AreaBar() {
        return static_cast<QAbstractScrollArea*>(list->_Widget()->Content())->verticalScrollBar();
    }
    QWidget* Viewport() {
        return static_cast<QAbstractScrollArea*>(list->_Widget()->Content())->viewport();
    }

    BScrollView* scrollView = nullptr;
};

bool IsColor(const QImage& image, int x, int y, rgb_color color) {
    QColor pixel = image.pixelColor(x, y);
    return pixel.red() == color.red && pixel.green() == color.green && pixel.blue() == color.blue;
}

// Glyph edges blend with the background, so ink is judged by a threshold and not by exact black.
// Both row backgrounds have no channel below 180 and so do not count as dark.
bool IsDark(const QImage& image, int x, int y) {
    QColor pixel = image.pixelColor(x, y);
    return pixel.red() < 110 && pixel.green() < 110 && pixel.blue() < 110;
}

// The dark pixels' bounding box inside rect (window pixels), or an invalid rect.
BRect DarkBox(const QImage& image, BRect rect) {
    // Starts inside out, so the first dark pixel replaces all four sides: a pixel at (5, 7) gives
    // the box (5, 7, 5, 7). With no dark pixel, left stays greater than right and the box is
    // invalid.
    BRect box(1e9, 1e9, -1e9, -1e9);
    for (int y = int(rect.top); y <= int(rect.bottom); ++y)
        for (int x = int(rect.left); x <= int(rect.right); ++x)
            if (IsDark(image, x, y)) box = box | BRect(x, y, x, y);
    return box;
}

}  // namespace

TEST(ListView, PaintsRowsAsTheyDrawThemselves) {
    ListWindow w(3);
    BRect rows[3];
    {
        BAutolock lock(w.window);
        w.list->Select(1);
        // Item frames are in the list's coordinates, while the snapshot has the window's. The list
        // sits at (7, 27), so row 0's corner (0, 0) becomes (7, 27).
        for (int i = 0; i < 3; ++i) rows[i] = w.list->ItemFrame(i).OffsetByCopy(7, 27);
    }
    std::string path = std::string(QT_TESTCASE_BUILDDIR) + "/list-rows.png";
    ASSERT_EQ(WindowSnapshot::SavePng(w.window, path.c_str()), B_OK);
    QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());

    BRect selected = rows[1];
    int right = int(selected.right), bottom = int(selected.bottom);
    // The probes lie 3 pixels in from the right and the top, inside the outline and away from the
    // short text at the left.
    EXPECT_TRUE(IsColor(image, right - 3, int(selected.top) + 3, kSelectedBackground));
    EXPECT_TRUE(IsColor(image, right - 3, int(rows[0].top) + 3, kBackground));
    EXPECT_TRUE(IsColor(image, right - 3, int(rows[2].top) + 3, kBackground));
    // The outline is dotted: black pixels take turns with the row's background along every
    // edge (the pattern's white is left out under B_OP_OVER).
    for (int x = int(selected.left); x < right; ++x) {
        for (int y : {int(selected.top), bottom}) {
            SCOPED_TRACE("x " + std::to_string(x) + ", y " + std::to_string(y));
            bool black = IsColor(image, x, y, kText);
            ASSERT_TRUE(black || IsColor(image, x, y, kSelectedBackground));
            // Two equal neighbours would mean a gap or a solid stretch. The loop ends one short of
            // the right edge so that x + 1 is still on the outline.
            ASSERT_NE(black, IsColor(image, x + 1, y, kText));
        }
    }
    for (int y = int(selected.top); y < bottom; ++y) {
        SCOPED_TRACE("y " + std::to_string(y));
        ASSERT_NE(IsColor(image, right, y, kText), IsColor(image, right, y + 1, kText));
    }
    // The text starts 2 pixels in and stands on the line 3 pixels above the row's bottom.
    for (BRect row : {rows[0], selected}) {
        // Leaving out one pixel on each side keeps the outline's black dots from stretching the
        // box to the row's edges.
        BRect text = DarkBox(image, row.InsetByCopy(1, 1));
        ASSERT_TRUE(text.IsValid());
        EXPECT_GE(text.left, row.left + 2);
        EXPECT_LE(text.left, row.left + 3);
        // The rows' text is capital E's and digits, which have no descenders, so the lowest ink
        // marks the baseline. With a row bottom of 40 it may be at 36 or 37.
        EXPECT_GE(text.bottom, row.bottom - 4);
        EXPECT_LE(text.bottom, row.bottom - 3);
    }
}

TEST(ListView, RowHeightComesFromTheListsFontEvenAfterRowsDrew) {
    ListWindow w(2);
    BAutolock lock(w.window);
    w.window->UpdateIfNeeded();  // the rows set their own font while drawing
    w.Add("after a draw");
    float height = w.RowHeight();
    // Frames include their last pixel: the list runs from 7 to 172, so its right is 165, and a row
    // 15 high covers 0 to 14. Row 2 then covers 30 to 44.
    EXPECT_EQ(w.list->ItemFrame(0), BRect(0, 0, 165, height - 1));
    EXPECT_EQ(w.list->ItemFrame(2), BRect(0, 2 * height, 165, 3 * height - 1));
    // A row's first pixel belongs to it, while the pixel just past the last of the three rows
    // belongs to none.
    EXPECT_EQ(w.list->IndexOf(BPoint(5, 2 * height)), 2);
    EXPECT_EQ(w.list->IndexOf(BPoint(5, 3 * height)), -1);
    // The font a row sets while drawing must not stay behind as the list's font.
    BFont font;
    w.list->GetFont(&font);
    EXPECT_EQ(font, BFont(be_bold_font));
}

// Rows set their own font while they draw; that must not ask for yet another draw.
TEST(ListView, DrawsOncePerChange) {
    // Counts the calls of Draw and passes each on to the list, so the row still draws and sets its
    // font.
    struct CountingList : BListView {
        CountingList() : BListView(BRect(0, 0, 99, 99), "listview") {}
        void Draw(BRect updateRect) override {
            ++draws;
            BListView::Draw(updateRect);
        }
        int draws = 0;
    };
    ControlTestWindow* window = new ControlTestWindow;
    auto* list = new CountingList;
    NameRow row("row");
    list->AddItem(&row);
    window->fBackground->AddChild(list);
    window->Show();
    {
        BAutolock lock(window);
        list->Select(0);
        window->UpdateIfNeeded();
        int draws = list->draws;
        // At least one and not exactly one, since showing the window may already have caused a
        // draw.
        EXPECT_GE(draws, 1);
        // Nothing has changed since the last update, so the count must stand still; a row's
        // SetFont that invalidated the list would raise it here. The lock is held throughout,
        // which keeps the window thread from drawing in between.
        window->UpdateIfNeeded();
        EXPECT_EQ(list->draws, draws);
        // The row lives on the test's stack, so it leaves the list before the window closes.
        list->RemoveItem(&row);
    }
    window->Close();
}

// Each case gets a fresh window with three rows, acts on the GUI thread as a user would, and then
// compares the messages sent, the last message's fields and the list's selection.
TEST(ListView, SelectionAndInvocationFollowTheUser) {
    struct Case {
        const char* name;
        int32 selectedBefore;
        std::function<void(ListWindow& w, float rowHeight)> act;
        std::vector<std::string> codes;
        int32 index;  // of the last message; -1 for none
    };
    // The middle of a row, in viewport pixels. With rows 15 high, row 2 gives y = int(30 + 7.5) =
    // 37. The row need not exist: row 5 gives 82, below three rows but still inside the list's 178
    // pixels.
    auto rowAt = [](int row, float height) { return QPoint(20, int(row * height + height / 2)); };
    const Case cases[] = {
        {"click selects",
         -1,
         [&](ListWindow& w, float h) {
             QTest::mouseClick(w.Viewport(), Qt::LeftButton, {}, rowAt(2, h));
         },
         {"lsel"},
         2},
        {"double click selects and invokes",
         -1,
         [&](ListWindow& w, float h) {
             // The selection message comes first and just once: the second press finds the row
             // already selected and adds only the invocation.
             QTest::mouseDClick(w.Viewport(), Qt::LeftButton, {}, rowAt(1, h));
         },
         {"lsel", "ehev"},
         1},
        {"Enter invokes the selection",
         0,
         [](ListWindow& w, float) {
             FocusOn(w.list->_Widget());
             QTest::keyClick(w.list->_Widget(), Qt::Key_Return);
         },
         {"ehev"},
         0},
        {"down arrow moves the selection",
         0,
         [](ListWindow& w, float) {
             FocusOn(w.list->_Widget());
             QTest::keyClick(w.list->_Widget(), Qt::Key_Down);
         },
         {"lsel"},
         1},
        {"click below the rows deselects",
         1,
         [&](ListWindow& w, float h) {
             QTest::mouseClick(w.Viewport(), Qt::LeftButton, {}, rowAt(5, h));
         },
         {"lsel"},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListWindow w(3);
        if (c.selectedBefore >= 0) {
            BAutolock lock(w.window);
            w.list->Select(c.selectedBefore);
        }
        // Messages that arrived during the setup, such as one for the Select above, are counted
        // here so that the comparison starts behind them.
        size_t before = Delivered(w.window).size();
        float height = w.RowHeight();
        GuiThread::Call([&] { c.act(w, height); });
        std::vector<BMessage> delivered = Delivered(w.window);
        std::vector<std::string> codes;
        for (size_t i = before; i < delivered.size(); ++i) codes.push_back(Code(delivered[i].what));
        // Stops the test on a mismatch because the lines below read delivered.back(). Each case
        // expects at least one message, so past this point there is one.
        ASSERT_EQ(codes, c.codes);
        int32 index = -1;
        delivered.back().FindInt32("index", &index);
        EXPECT_EQ(index, c.index);
        void* source = nullptr;
        delivered.back().FindPointer("source", &source);
        // The message carries the list's address as a BView. An object with several base classes
        // can have a different address for each, hence the cast before comparing.
        EXPECT_EQ(source, static_cast<BView*>(w.list));
        BAutolock lock(w.window);
        EXPECT_EQ(w.list->CurrentSelection(), c.index);
    }
}

TEST(ListView, AddingAndRemovingKeepTheSelectionOnItsRow) {
    ListWindow w(4);
    BAutolock lock(w.window);
    BListItem* second = w.list->ItemAt(1);
    w.list->Select(1);
    NameRow inserted("inserted");
    // Inserting at 0 pushes the selected row from index 1 to 2. The selection must follow the row
    // and not stay on the number, and removing the inserted row must bring it back to 1.
    ASSERT_TRUE(w.list->AddItem(&inserted, 0));
    EXPECT_EQ(w.list->CurrentSelection(), 2);
    EXPECT_TRUE(second->IsSelected());
    EXPECT_FALSE(w.list->AddItem(&inserted));  // already there
    EXPECT_FALSE(w.list->AddItem(nullptr));
    // Removing by index returns the row, or null when the index is out of range; removing by
    // pointer tells whether the row was in the list.
    EXPECT_EQ(w.list->RemoveItem(0), &inserted);
    EXPECT_EQ(w.list->CurrentSelection(), 1);

    EXPECT_TRUE(w.list->RemoveItem(second));
    EXPECT_FALSE(second->IsSelected());
    EXPECT_EQ(w.list->CurrentSelection(), -1);
    EXPECT_FALSE(w.list->RemoveItem(second));
    EXPECT_EQ(w.list->RemoveItem(7), nullptr);
    EXPECT_EQ(w.list->CountItems(), 3);
    EXPECT_EQ(w.list->FirstItem(), w.rows[0].get());
    EXPECT_EQ(w.list->LastItem(), w.rows[3].get());

    // With the second row gone the list holds rows 0, 2 and 3, so index 2 is rows[3]. Emptying
    // must clear that row's own selected flag as well as the list's selection.
    w.list->Select(2);
    w.list->MakeEmpty();
    EXPECT_TRUE(w.list->IsEmpty());
    EXPECT_EQ(w.list->CurrentSelection(), -1);
    EXPECT_FALSE(w.rows[3]->IsSelected());
    EXPECT_EQ(w.list->FirstItem(), nullptr);
}

// A row knows its list: another list refuses it until it has left, also by emptying or by its
// list's end.
TEST(ListView, ARowIsInOneListAtATime) {
    ListWindow w(2);
    BAutolock lock(w.window);
    BListItem* row = w.rows[0].get();
    // This list is not put into a window, so the test deletes it itself.
    auto* other = new BListView(BRect(0, 0, 50, 50), "other");
    EXPECT_FALSE(other->AddItem(row));
    // The refusal holds for a batch as it does for a single row.
    EXPECT_FALSE(other->AddList({w.rows[1].get()}));
    EXPECT_FALSE(other->HasItem(row));
    EXPECT_EQ(other->IndexOf(row), -1);

    ASSERT_TRUE(w.list->RemoveItem(row));
    ASSERT_TRUE(other->AddItem(row));
    EXPECT_TRUE(other->HasItem(row));
    EXPECT_FALSE(w.list->HasItem(row));
    w.list->MakeEmpty();
    EXPECT_TRUE(other->AddItem(w.rows[1].get()));
    // Both rows are in this list when it is deleted. They belong to w.rows and survive, and the
    // AddList that follows shows that they are free again.
    delete other;
    EXPECT_TRUE(w.list->AddList({row, w.rows[1].get()}));
    EXPECT_EQ(w.list->IndexOf(w.rows[1].get()), 1);
}

TEST(ListView, ScrollToSelectionShowsTheRowAndMovesTheBar) {
    ListWindow w(50, true);
    float height = w.RowHeight();
    float expectedTop;
    {
        BAutolock lock(w.window);
        w.list->Select(40);
        w.list->ScrollToSelection();
        BRect row = w.list->ItemFrame(40);
        // Scrolling down goes just far enough to bring the row's bottom to the list's bottom. With
        // rows 15 high, row 40 covers 600 to 614, and a list 178 pixels high then shows 437 to
        // 614.
        EXPECT_EQ(w.list->Bounds().bottom, row.bottom);
        expectedTop = w.list->Bounds().top;
        w.list->Select(0);
        w.list->ScrollToSelection();
        EXPECT_EQ(w.list->Bounds().top, 0);
        // Goes down again so that the bar has a position other than 0 to reach.
        w.list->Select(40);
        w.list->ScrollToSelection();
        w.window->UpdateIfNeeded();
    }
    // The scroll view's bar shows the list's range and position.
    QScrollBar* bar = GuiThread::Call([&] {
        // Only direct children are searched, because the list's scroll area inside the scroll view
        // has a bar of its own that a deeper search could return.
        return w.scrollView->_Widget()->findChild<QScrollBar*>(QString(),
                                                               Qt::FindDirectChildrenOnly);
    });
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(WaitUntil(
        [&] { return GuiThread::Call([&] { return bar->value(); }) == int(expectedTop); }));
    // The range is the content's height less the visible part, which is 204 - 27 + 1 = 178 pixels.
    // Fifty rows 15 high give 750 - 178 = 572.
    EXPECT_EQ(GuiThread::Call([&] { return bar->maximum(); }), int(50 * height) - 178);

    // Moving the bar scrolls the list.
    GuiThread::Call([&] { bar->setValue(int(3 * height)); });
    // The lock is taken anew for each try, so the window thread can handle the bar's move between
    // tries.
    EXPECT_TRUE(WaitUntil([&] {
        BAutolock lock(w.window);
        return w.list->Bounds().top == 3 * height;
    }));
}

TEST(ListView, RowsAppendedByAWorkerReachTheGuiThread) {
    ListWindow w(0, true);
    constexpr int kRows = 2000;
    std::vector<std::unique_ptr<NameRow>> rows;
    for (int i = 0; i < kRows; ++i) rows.push_back(std::make_unique<NameRow>(std::to_string(i)));
    std::thread worker([&] {
        for (auto& row : rows) {
            // Locked for one row at a time, which lets the window thread and the snapshots below
            // in between additions.
            BAutolock lock(w.window);
            w.list->AddItem(row.get());
        }
    });
    // The test thread draws and snapshots meanwhile, as a person watching would.
    std::string path = std::string(QT_TESTCASE_BUILDDIR) + "/list-filling.png";
    for (int i = 0; i < 5; ++i) EXPECT_EQ(WindowSnapshot::SavePng(w.window, path.c_str()), B_OK);
    // The worker must be done before the rows are counted; it also uses locals of this test by
    // reference.
    worker.join();
    float content;
    {
        BAutolock lock(w.window);
        EXPECT_EQ(w.list->CountItems(), kRows);
        content = w.list->_ContentHeight();
    }
    EXPECT_EQ(content, kRows * w.RowHeight());
    // The lock is released before this wait, so the window can go on working while the widget's
    // range catches up with the list.
    EXPECT_TRUE(WaitUntil([&] {
        return GuiThread::Call([&] { return w.AreaBar()->maximum(); }) == int(content) - 178;
    }));
    {
        BAutolock lock(w.window);
        // These rows are declared after the ListWindow and so die before it; the list must let go
        // of them first. Empty content must also bring the range down to 0.
        w.list->MakeEmpty();
    }
    EXPECT_TRUE(
        WaitUntil([&] { return GuiThread::Call([&] { return w.AreaBar()->maximum(); }) == 0; }));
}

// A batch goes after the rows there, in order, unselected, and reaches the GUI thread's rows and
// scroll range; a batch with any bad row adds none and leaves its good rows free to add.
TEST(ListView, AddListAppendsABatchInOrderOrNothing) {
    ListWindow w(2, true);
    constexpr int kBatch = 20;
    std::vector<std::unique_ptr<NameRow>> batch;
    std::vector<BListItem*> items;
    for (int i = 0; i < kBatch; ++i) {
        batch.push_back(std::make_unique<NameRow>("batch " + std::to_string(i)));
        items.push_back(batch.back().get());
    }
    // Selected before it is in any list: AddList must clear the flag, or the list would hold a
    // selected row it does not count as its selection.
    items[3]->Select();
    NameRow fresh("fresh");
    float content;
    {
        BAutolock lock(w.window);
        w.list->Select(1);
        // One batch for each reason to refuse: a null row, the same row twice, and a row that is
        // already in a list. The good row comes first in each, so a list that added rows while
        // still checking would keep it.
        const std::vector<std::vector<BListItem*>> refused = {
            {&fresh, nullptr}, {&fresh, &fresh}, {&fresh, w.rows[0].get()}};
        for (const std::vector<BListItem*>& bad : refused) EXPECT_FALSE(w.list->AddList(bad));
        EXPECT_EQ(w.list->CountItems(), 2);
        // That this succeeds shows the refused batches left no mark on the row. It lands at index
        // 2, behind the two first rows, and is removed from there.
        EXPECT_TRUE(w.list->AddItem(&fresh));
        EXPECT_EQ(w.list->RemoveItem(2), &fresh);

        ASSERT_TRUE(w.list->AddList(items));
        ASSERT_EQ(w.list->CountItems(), 2 + kBatch);
        for (int i = 0; i < kBatch; ++i) EXPECT_EQ(w.list->ItemAt(2 + i), items[size_t(i)]);
        EXPECT_EQ(w.list->CurrentSelection(), 1);
        EXPECT_FALSE(items[3]->IsSelected());
        // The last of the batch has index 21, so 21 rows lie above it; with rows 15 high its top
        // is at 315.
        EXPECT_EQ(w.list->ItemFrame(2 + kBatch - 1).top, (1 + kBatch) * w.RowHeight());
        content = w.list->_ContentHeight();
    }
    EXPECT_EQ(content, (2 + kBatch) * w.RowHeight());
    ViewWidget* widget = w.list->_Widget();
    EXPECT_TRUE(WaitUntil([&] {
        return GuiThread::Call([&] {
            // The widget's own rows carry the list items' addresses as keys, so comparing the
            // batch's first and last, at 2 and 21, shows that the order arrived too. Rows and
            // range are read in one GUI task, so they belong to the same moment.
            const AccessibleItems& rows = *widget->Items();
            return rows.Count() == 2 + kBatch && rows.At(2).key == items[0] &&
                   rows.At(1 + kBatch).key == items.back() &&
                   w.AreaBar()->maximum() == int(content) - 178;
        });
    }));
    BAutolock lock(w.window);
    // The batch is declared after the ListWindow and dies before it, so the list is emptied while
    // its rows still exist.
    w.list->MakeEmpty();
}
