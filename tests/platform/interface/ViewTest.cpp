#include <QImage>
#include <QTest>
#include <string>

#include "BBitmap.h"
#include "BRegion.h"
#include "BView.h"
#include "BWindow.h"
#include "GuiThread.h"
#include "InterfaceTestSupport.h"
#include "TestDirectories.h"
#include "ViewWidget.h"
#include "WindowSnapshot.h"
#include "WindowWidget.h"

namespace {

// A window that is quit (locked, as Quit wants) when the test ends.
struct ScopedWindow {
    BWindow* window;
    explicit ScopedWindow(BRect frame) : window(new BWindow(frame, "Test", B_TITLED_WINDOW, 0)) {}
    ~ScopedWindow() {
        window->Lock();
        window->Quit();
    }
    BWindow* operator->() const { return window; }
};

std::string PngPath(const char* name) {
    return TestDirectories::Current().Root() + "/" + name + ".png";
}

QImage Snapshot(BWindow* window, const char* name) {
    std::string path = PngPath(name);
    EXPECT_EQ(WindowSnapshot::SavePng(window, path.c_str()), B_OK);
    return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_ARGB32);
}

QRgb Rgb(uint8 r, uint8 g, uint8 b) { return qRgb(r, g, b); }

}  // namespace

struct FollowCase {
    const char* name;
    uint32 mode;
    BRect after;  // the child (50, 20, 89, 39) once its 200 x 100 parent grew by 40 x 20
};

TEST(View, ChildrenFollowTheirResizingModes) {
    const FollowCase cases[] = {
        {"none", B_FOLLOW_NONE, BRect(50, 20, 89, 39)},
        {"left top", B_FOLLOW_LEFT | B_FOLLOW_TOP, BRect(50, 20, 89, 39)},
        {"right bottom", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, BRect(90, 40, 129, 59)},
        {"left right", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, BRect(50, 20, 129, 39)},
        {"top bottom", B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, BRect(50, 20, 89, 59)},
        {"all sides", B_FOLLOW_ALL_SIDES, BRect(50, 20, 129, 59)},
        {"centred", B_FOLLOW_H_CENTER | B_FOLLOW_V_CENTER, BRect(70, 30, 109, 49)},
        {"centre, bottom", B_FOLLOW_H_CENTER | B_FOLLOW_BOTTOM, BRect(70, 40, 109, 59)},
        {"left bottom", B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, BRect(50, 40, 89, 59)},
        {"right top", B_FOLLOW_RIGHT | B_FOLLOW_TOP, BRect(90, 20, 129, 39)},
    };
    ScopedWindow window(BRect(10, 10, 400, 300));
    window->Lock();
    auto* parent = new BView(BRect(0, 0, 199, 99), "parent", B_FOLLOW_NONE, 0);
    window->AddChild(parent);
    for (const FollowCase& c : cases) {
        auto* child = new BView(BRect(50, 20, 89, 39), c.name, c.mode, 0);
        parent->AddChild(child);
    }
    parent->ResizeBy(40, 20);
    EXPECT_EQ(parent->Frame(), BRect(0, 0, 239, 119));
    for (const FollowCase& c : cases)
        EXPECT_EQ(parent->FindView(c.name)->Frame(), c.after) << c.name;

    // Shrinking back restores every frame, and grandchildren follow their own parent.
    auto* grandchild =
        new BView(BRect(0, 0, 9, 9), "grandchild", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, 0);
    parent->FindView("all sides")->AddChild(grandchild);
    parent->ResizeBy(-40, -20);
    for (const FollowCase& c : cases)
        EXPECT_EQ(parent->FindView(c.name)->Frame(), BRect(50, 20, 89, 39)) << c.name;
    EXPECT_EQ(grandchild->Frame(), BRect(-40, -20, -31, -11));
    window->Unlock();
    // The widgets follow as well, to the pixel.
    EXPECT_EQ(GuiThread::Call(
                  [w = parent->FindView("right bottom")->_Widget()] { return w->geometry(); }),
              QRect(50, 20, 40, 20));
}

TEST(View, AttachHooksRunTopDownThenAllAttachedBottomUpOnce) {
    MessageLog log;
    struct HookView : BView {
        MessageLog* log;
        bool addOnAttach;
        HookView(const char* name, MessageLog* l, bool add = false)
            : BView(BRect(0, 0, 9, 9), name, B_FOLLOW_NONE, 0), log(l), addOnAttach(add) {}
        void AttachedToWindow() override {
            log->Add(std::string("attached ") + Name());
            if (addOnAttach) AddChild(new HookView("added", log));
            addOnAttach = false;
        }
        void AllAttached() override { log->Add(std::string("all ") + Name()); }
        void DetachedFromWindow() override { log->Add(std::string("detached ") + Name()); }
    };
    ScopedWindow window(BRect(10, 10, 100, 100));
    auto* parent = new HookView("parent", &log, true);
    parent->AddChild(new HookView("child", &log));
    window->Lock();
    window->AddChild(parent);
    std::vector<std::string> expected = {"attached parent", "attached added", "all added",
                                         "attached child",  "all child",      "all parent"};
    EXPECT_EQ(log.Codes(), expected);
    EXPECT_EQ(parent->Window(), window.window);
    EXPECT_EQ(parent->ChildAt(1)->Window(), window.window);
    window->RemoveChild(parent);
    EXPECT_EQ(parent->Window(), nullptr);
    EXPECT_EQ(log.Codes().size(), expected.size() + 3);
    window->Unlock();
    delete parent;
}

TEST(View, ConvertsToAndFromTheScreenAndClipsToWhatIsVisible) {
    ScopedWindow window(BRect(100, 50, 299, 249));
    window->Lock();
    auto* outer = new BView(BRect(10, 10, 109, 109), "outer", B_FOLLOW_NONE, 0);
    auto* inner = new BView(BRect(80, 80, 139, 139), "inner", B_FOLLOW_NONE, 0);  // sticks out
    auto* covering = new BView(BRect(0, 0, 9, 59), "covering", B_FOLLOW_NONE, 0);
    window->AddChild(outer);
    outer->AddChild(inner);
    inner->AddChild(covering);

    EXPECT_EQ(inner->ConvertToScreen(BPoint(0, 0)), BPoint(190, 140));
    EXPECT_EQ(inner->ConvertFromScreen(BPoint(195, 147)), BPoint(5, 7));
    EXPECT_EQ(inner->ConvertToScreen(BRect(0, 0, 9, 9)), BRect(190, 140, 199, 149));
    outer->ScrollTo(5, 0);  // the content moves left by five
    EXPECT_EQ(inner->ConvertToScreen(BPoint(0, 0)), BPoint(185, 140));
    outer->ScrollTo(0, 0);

    window->Show();
    BRegion clip;
    inner->GetClippingRegion(&clip);
    // Cut by the outer view's bounds, less the child's frame.
    EXPECT_EQ(clip.Frame(), BRect(10, 0, 19, 19));
    EXPECT_TRUE(clip.Contains(BPoint(15, 5)));
    EXPECT_FALSE(clip.Contains(BPoint(5, 5)));   // under its child
    EXPECT_FALSE(clip.Contains(BPoint(25, 5)));  // outside its parent
    covering->Hide();
    inner->GetClippingRegion(&clip);
    EXPECT_EQ(clip.Frame(), BRect(0, 0, 19, 19));
    window->Unlock();

    window->Hide();
    window->Lock();
    inner->GetClippingRegion(&clip);
    EXPECT_EQ(clip.CountRects(), 0);
    EXPECT_EQ(window->FindView(BPoint(95, 95)), inner);
    window->Unlock();
}

TEST(View, GetMouseReportsThePointerTheGuiThreadSaw) {
    ScopedWindow window(BRect(100, 50, 299, 249));
    auto* view = new BView(BRect(20, 30, 119, 129), "view", B_FOLLOW_NONE, B_WILL_DRAW);
    window->Lock();
    window->AddChild(view);
    window->Unlock();
    window->Show();
    GuiThread::Call([w = view->_Widget()] {
        QTest::mouseMove(w, QPoint(7, 9));
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(7, 9));
    });
    BPoint where;
    uint32 buttons = 0;
    window->Lock();
    view->GetMouse(&where, &buttons);
    EXPECT_EQ(where, BPoint(7, 9));
    EXPECT_EQ(buttons, B_PRIMARY_MOUSE_BUTTON);
    window->Unlock();
    GuiThread::Call([w = view->_Widget()] {
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(7, 9));
    });
    window->Lock();
    view->GetMouse(&where, &buttons);
    EXPECT_EQ(buttons, 0u);
    window->Unlock();
}

namespace {

// Draws a row the way the list rows do: a filled background, a dotted outline, a bitmap
// scaled into a square with a transparent pixel, and a string.
class RowView : public BView {
public:
    RowView() : BView(BRect(10, 10, 109, 29), "row", B_FOLLOW_NONE, B_WILL_DRAW) {
        fBitmap = new BBitmap(BRect(0, 0, 1, 1), B_CMAP8);
        // Index 5 is (0, 0, 255) in the system map; the last pixel is transparent.
        uint8 indexes[8] = {5, 5, 0, 0, 5, B_TRANSPARENT_MAGIC_CMAP8, 0, 0};
        fBitmap->SetBits(indexes, sizeof(indexes), 0, B_CMAP8);
    }
    ~RowView() override { delete fBitmap; }
    void Draw(BRect) override {
        draws++;
        BRect frame = Bounds();
        SetHighColor(180, 210, 255);
        FillRect(frame);
        SetHighColor(0, 0, 0);
        SetLowColor(255, 255, 255);
        SetDrawingMode(B_OP_OVER);
        StrokeRect(frame, B_MIXED_COLORS);
        DrawBitmap(fBitmap, BRect(frame.right - 19, frame.top, frame.right, frame.bottom));
        SetFont(be_plain_font);
        SetFontSize(11);
        DrawString("Row", BPoint(frame.left + 2, frame.bottom - 3));
        SetDrawingMode(B_OP_COPY);
    }
    std::atomic<int> draws{0};

private:
    BBitmap* fBitmap;
};

}  // namespace

TEST(View, DrawRecordsAPictureThatTheGuiPaintsToThePixel) {
    ScopedWindow window(BRect(100, 50, 299, 149));
    auto* row = new RowView;
    window->Lock();
    window->ChildAt(0);  // the window starts with no views of its own
    window->AddChild(row);
    window->Unlock();
    window->Show();
    QImage image = Snapshot(window.window, "row");
    ASSERT_EQ(image.size(), QSize(200, 100));
    EXPECT_GE(row->draws.load(), 1);

    // Row at (10, 10): background, dotted black outline on every other pixel, white (low colour)
    // pixels left out under B_OP_OVER.
    EXPECT_EQ(image.pixel(20, 15), Rgb(180, 210, 255));
    EXPECT_EQ(image.pixel(10, 10), Rgb(0, 0, 0));
    EXPECT_EQ(image.pixel(11, 10), Rgb(180, 210, 255));
    EXPECT_EQ(image.pixel(12, 10), Rgb(0, 0, 0));
    EXPECT_EQ(image.pixel(10, 11), Rgb(180, 210, 255));
    // The window around it shows the window's grey.
    EXPECT_EQ(image.pixel(5, 5), Rgb(216, 216, 216));
    // The bitmap fills the 20 x 20 square at the right end: blue quarters, and where its
    // transparent pixel falls, the row stays as it was.
    EXPECT_EQ(image.pixel(99, 14), Rgb(0, 0, 255));
    EXPECT_EQ(image.pixel(95, 25), Rgb(0, 0, 255));
    EXPECT_EQ(image.pixel(105, 25), Rgb(180, 210, 255));
    // Text: dark pixels just above the baseline at (12, 26), none far right of it.
    int dark = 0;
    for (int y = 17; y <= 26; ++y)
        for (int x = 12; x < 40; ++x)
            if (qGray(image.pixel(x, y)) < 100) dark++;
    EXPECT_GT(dark, 5);

    // Invalidate from another thread, with the lock: Draw runs again, and only in the window's
    // looper or the locking thread.
    int before = row->draws.load();
    window->Lock();
    row->Invalidate();
    window->Unlock();
    EXPECT_TRUE(WaitUntil([&] { return row->draws.load() > before; }));
}

TEST(View, ViewBitmapFollowsTheViewAndTiles) {
    ScopedWindow window(BRect(100, 50, 199, 99));
    BBitmap bitmap(BRect(0, 0, 9, 9), B_RGBA32);
    auto* bits = static_cast<uint32*>(bitmap.Bits());
    for (int i = 0; i < 100; ++i)
        bits[i] = (i % 10 < 5) ? 0xffff0000u : 0x00000000u;  // left half red
    auto* stretched = new BView(BRect(0, 0, 19, 9), "stretched", B_FOLLOW_NONE, B_WILL_DRAW);
    auto* tiled = new BView(BRect(0, 20, 29, 29), "tiled", B_FOLLOW_NONE, B_WILL_DRAW);
    stretched->SetViewColor(0, 255, 0);
    tiled->SetViewColor(0, 255, 0);
    window->Lock();
    window->AddChild(stretched);
    window->AddChild(tiled);
    stretched->SetViewBitmap(&bitmap, B_FOLLOW_ALL_SIDES, 0);
    tiled->SetViewBitmap(&bitmap, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_TILE_BITMAP);
    stretched->ResizeTo(39, 9);  // the bitmap grows with the view, from 10 to 30 pixels wide
    window->Unlock();
    QImage image = Snapshot(window.window, "view-bitmap");
    EXPECT_EQ(image.pixel(12, 5), Rgb(255, 0, 0));
    EXPECT_EQ(image.pixel(17, 5), Rgb(0, 255, 0)) << "transparent pixels show the view colour";
    EXPECT_EQ(image.pixel(35, 5), Rgb(0, 255, 0)) << "not tiled";
    EXPECT_EQ(image.pixel(12, 25), Rgb(255, 0, 0)) << "second tile";
    EXPECT_EQ(image.pixel(27, 25), Rgb(0, 255, 0));
}
