/*
 * Checks how ApplicationIcon turns bitmaps into the icon that windows carry. The tests paint
 * squares of one colour, hand them to Set, and read sizes and pixels back through Qt on the GUI
 * thread. The icon belongs to the whole application and outlives a test, so each test sets its own
 * first.
 */
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <future>
#include <tuple>
#include <vector>

#include "ApplicationIcon.h"
#include "BBitmap.h"
#include "ControlTestWindow.h"
#include "GuiThread.h"
#include "WindowWidget.h"

namespace {

// A square of one colour; B_RGBA32 bytes are blue, green, red, alpha.
BBitmap Square(int32 side, uint8 red, uint8 green, uint8 blue) {
    // BRect's edges are inclusive, so a side of 32 runs from 0 to 31. The bits then come to 32 *
    // 32 * 4 = 4096 bytes.
    BBitmap bitmap(BRect(0, 0, float(side - 1), float(side - 1)), B_RGBA32);
    std::vector<uint8> bits;
    for (int32 i = 0; i < side * side; ++i) bits.insert(bits.end(), {blue, green, red, 255});
    bitmap.SetBits(bits.data(), int32(bits.size()), 0, B_RGBA32);
    return bitmap;
}

}  // namespace

TEST(ApplicationIcon, EveryWindowCarriesEachSizeOfTheIcon) {
    // Different colours show that each size comes from its own bitmap and is not scaled from the
    // other. Pixel (4, 4) lies inside both.
    BBitmap large = Square(32, 200, 40, 10);
    BBitmap mini = Square(16, 10, 40, 200);
    const BBitmap* sizes[] = {&large, &mini};
    ASSERT_EQ(ApplicationIcon::Set(sizes, 2), B_OK);
    auto* window = new ControlTestWindow;
    auto [available, largePixel, miniPixel] = GuiThread::Call([window] {
        QIcon icon = window->_Widget()->windowIcon();
        return std::tuple(icon.availableSizes(), icon.pixmap(32).toImage().pixel(4, 4),
                          icon.pixmap(16).toImage().pixel(4, 4));
    });
    EXPECT_TRUE(available.contains(QSize(32, 32)));
    EXPECT_TRUE(available.contains(QSize(16, 16)));
    EXPECT_EQ(largePixel, qRgb(200, 40, 10));
    EXPECT_EQ(miniPixel, qRgb(10, 40, 200));
    window->Close();
}

TEST(ApplicationIcon, NoOrAnInvalidBitmapLeavesTheIconAsItWas) {
    BBitmap large = Square(32, 0, 128, 0);
    const BBitmap* one[] = {&large};
    ASSERT_EQ(ApplicationIcon::Set(one, 1), B_OK);
    BBitmap invalid(BRect(0, 0, -1, -1), B_RGBA32);
    // The valid bitmap comes first, so a Set that applied bitmaps before checking them all would
    // be noticed.
    const BBitmap* withInvalid[] = {&large, &invalid};
    const BBitmap* withNull[] = {nullptr};
    EXPECT_EQ(ApplicationIcon::Set(withInvalid, 2), B_BAD_VALUE);
    EXPECT_EQ(ApplicationIcon::Set(withNull, 1), B_BAD_VALUE);
    EXPECT_EQ(ApplicationIcon::Set(nullptr, 0), B_BAD_VALUE);
    EXPECT_EQ(ApplicationIcon::Set(one, 0), B_BAD_VALUE);
    QList<QSize> available =
        GuiThread::Call([] { return QApplication::windowIcon().availableSizes(); });
    // Exactly one size: neither the refused calls nor an icon set earlier may leave another
    // behind.
    EXPECT_EQ(available, QList<QSize>{QSize(32, 32)});
}

// The program decodes its icon this way, once its first window is up; the icon then reaches
// the windows as Set's does.
TEST(ApplicationIcon, SetWhenShownRunsOnTheGuiThreadOnceAWindowIsShown) {
    auto* window = new ControlTestWindow;
    window->Show();
    std::promise<bool> ran;
    ApplicationIcon::SetWhenShown([&ran] {
        BBitmap large = Square(32, 0, 0, 250);
        const BBitmap* one[] = {&large};
        ApplicationIcon::Set(one, 1);
        // Fulfilled last, so once get returns the icon is set and the callback no longer needs the
        // local promise for its result.
        ran.set_value(GuiThread::IsCurrent());
    });
    EXPECT_TRUE(ran.get_future().get());
    const QRgb pixel = GuiThread::Call(
        [window] { return window->_Widget()->windowIcon().pixmap(32).toImage().pixel(4, 4); });
    EXPECT_EQ(pixel, qRgb(0, 0, 250));
    window->Close();
}
