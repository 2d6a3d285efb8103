/*
 * Checks how a saved window place or size is fitted to the screens in use. Places that remain
 * reachable return unchanged, those slightly out are shifted, and those that are hopeless or not
 * finite fall back to the default, which is itself fitted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "WindowPlacement.h"

namespace {

// A 1024 x 768 screen, and a 1920 x 1080 one to its right.
const std::vector<BRect> kScreens = {BRect(0, 0, 1023, 767), BRect(1024, 0, 2943, 1079)};
const BRect kWindow(0, 0, 299, 142);
const BPoint kDefault(200, 200);
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

TEST(WindowPlacement, SavedPlacesComeBackWhereTheTitleBarCanBeReached) {
    // Edges are inclusive, so the 300-wide window moved to x = -236 ends at 63 and keeps 64
    // columns visible; at 2880 it likewise keeps 2880 to 2943. At x = 900 it shows 124 columns on
    // the first screen and 176 on the second.
    const struct {
        const char* name;
        BPoint saved;
        BPoint placed;
    } cases[] = {
        {"on the main screen", BPoint(40, 50), BPoint(40, 50)},
        {"on the second screen", BPoint(2000, 700), BPoint(2000, 700)},
        {"across both screens, on the one that shows more", BPoint(900, 300), BPoint(900, 300)},
        {"wholly off to the right", BPoint(5000, 100), kDefault},
        {"wholly off above and left", BPoint(-2000, -2000), kDefault},
        {"below the shorter screen only", BPoint(100, 900), kDefault},
        {"huge", BPoint(1e30f, 1e30f), kDefault},
        {"not a number", BPoint(kNaN, 40), kDefault},
        {"infinite", BPoint(-kInfinity, kInfinity), kDefault},
        {"top edge above the screen", BPoint(100, -50), BPoint(100, 28)},
        {"title bar just off the top", BPoint(100, 10), BPoint(100, 28)},
        {"mostly off the left edge", BPoint(-290, 300), BPoint(-236, 300)},
        {"mostly off the right edge", BPoint(2920, 300), BPoint(2880, 300)},
        {"top edge near the bottom", BPoint(500, 760), BPoint(500, 739)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowPlacement::Place(c.saved, kDefault, kWindow, kScreens), c.placed);
    }
    // A default place off every screen comes onto the main one.
    EXPECT_EQ(WindowPlacement::Place(BPoint(kNaN, kNaN), BPoint(-900, -900), kWindow, kScreens),
              BPoint(-236, 28));
}

TEST(WindowPlacement, SavedSizesThatAreNoNumberOrTooLargeGiveWay) {
    const BPoint constructed(367, 187);
    EXPECT_EQ(WindowPlacement::Size(BPoint(420, 260), constructed, kScreens), BPoint(420, 260));
    EXPECT_EQ(WindowPlacement::Size(BPoint(kNaN, 260), constructed, kScreens), constructed);
    // The limit is the larger screen's extent, right minus left: 2943 - 1024 = 1919. One NaN, by
    // contrast, discards both saved values.
    EXPECT_EQ(WindowPlacement::Size(BPoint(1e9f, 5000), constructed, kScreens), BPoint(1919, 1079));
}

}  // namespace
