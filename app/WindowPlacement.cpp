/*
 * Computes window corners and sizes from the screen frames that Screens collects. Place picks a
 * corner, finds the screen showing most of the window there and clamps the corner to that screen;
 * Size only limits a saved size. With no screens both return a finite saved value unchanged.
 */
#include "WindowPlacement.h"

#include <algorithm>
#include <cmath>

#include "BScreen.h"

namespace {

bool IsNumber(BPoint point) { return std::isfinite(point.x) && std::isfinite(point.y); }

float Overlap(const BRect& a, const BRect& b) {
    if (!a.Intersects(b)) return -1;
    const BRect both = a & b;
    // A BRect includes its right and bottom edges: one from 0 to 99 has Width 99 but covers 100
    // pixels.
    return (both.Width() + 1) * (both.Height() + 1);
}

}  // namespace

BPoint WindowPlacement::Place(BPoint saved, BPoint fallback, BRect bounds,
                              const std::vector<BRect>& screens) {
    if (screens.empty()) return IsNumber(saved) ? saved : fallback;
    const float width = bounds.Width();
    const float height = bounds.Height();
    BPoint where = IsNumber(saved) ? saved : fallback;
    auto frameAt = [&](BPoint corner) {
        return BRect(corner.x, corner.y, corner.x + width, corner.y + height);
    };
    // The screen that shows most of the window, or none.
    auto best = [&](const BRect& frame) -> const BRect* {
        const BRect* chosen = nullptr;
        float most = 0;
        for (const BRect& screen : screens) {
            // Only a larger area replaces the choice, so on a tie the earlier screen stays.
            if (const float area = Overlap(frame, screen); area > most) {
                most = area;
                chosen = &screen;
            }
        }
        return chosen;
    };
    const BRect* shownOn = best(frameAt(where));
    if (shownOn == nullptr) {
        where = fallback;
        shownOn = best(frameAt(where));
    }
    // A default place off every screen still comes onto the main one.
    const BRect screen = shownOn != nullptr ? *shownOn : screens.front();

    // For a window of Width 399 on a screen from 0 to 1023, grip is 64 and x is kept between -336
    // and 960, each leaving 64 columns visible. The std::max below keeps the vertical limits in
    // order on a screen too low for both margins, as std::clamp requires.
    const float grip = std::min(kGrip, width + 1);
    where.x = std::clamp(where.x, screen.left + grip - width - 1, screen.right + 1 - grip);
    where.y = std::clamp(where.y, screen.top + kTitleBarRoom,
                         std::max(screen.top + kTitleBarRoom, screen.bottom - kTitleBarRoom));
    return BPoint(std::round(where.x), std::round(where.y));
}

BPoint WindowPlacement::Size(BPoint saved, BPoint fallback, const std::vector<BRect>& screens) {
    if (!IsNumber(saved)) return fallback;
    // The two limits are found separately and may come from different screens.
    float widest = 0, tallest = 0;
    for (const BRect& screen : screens) {
        widest = std::max(widest, screen.Width());
        tallest = std::max(tallest, screen.Height());
    }
    // Without screens both limits are still 0 and would shrink the window to nothing.
    if (screens.empty()) return saved;
    return BPoint(std::min(saved.x, widest), std::min(saved.y, tallest));
}

std::vector<BRect> WindowPlacement::Screens() {
    std::vector<BRect> screens;
    // Ids are tried from 0 upwards and the first invalid one ends the list.
    for (int32 id = 0;; id++) {
        BScreen screen(screen_id{id});
        if (!screen.IsValid()) break;
        screens.push_back(screen.Frame());
    }
    return screens;
}
