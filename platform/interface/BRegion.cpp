/*
 * Keeps a pixel set as a list of rectangles that do not overlap. Include cuts the new rectangle
 * out of the stored ones before appending it, and Exclude rebuilds the list from the pieces
 * Subtract leaves. Both snap their input to whole pixels first, which the one-pixel steps in
 * Subtract depend on.
 */
#include "BRegion.h"

#include <cmath>

namespace {

// Whole-pixel edges: a rectangle covers the pixels from floor(left) to floor(right).
BRect Snap(BRect rect) {
    return BRect(std::floor(rect.left), std::floor(rect.top), std::floor(rect.right),
                 std::floor(rect.bottom));
}

// Appends the parts of rect outside cut.
void Subtract(BRect rect, BRect cut, std::vector<BRect>* out) {
    if (!rect.Intersects(cut)) {
        out->push_back(rect);
        return;
    }
    // Edges are inclusive, hence the steps of 1. Cutting (3, 3, 5, 5) from (0, 0, 9, 9) leaves (0,
    // 0, 9, 2) above, (0, 6, 9, 9) below, (0, 3, 2, 5) left and (6, 3, 9, 5) right; the side
    // pieces span only the cut's rows, so no two pieces overlap.
    if (cut.top > rect.top) out->push_back(BRect(rect.left, rect.top, rect.right, cut.top - 1));
    if (cut.bottom < rect.bottom)
        out->push_back(BRect(rect.left, cut.bottom + 1, rect.right, rect.bottom));
    float top = std::max(rect.top, cut.top), bottom = std::min(rect.bottom, cut.bottom);
    if (cut.left > rect.left) out->push_back(BRect(rect.left, top, cut.left - 1, bottom));
    if (cut.right < rect.right) out->push_back(BRect(cut.right + 1, top, rect.right, bottom));
}

}  // namespace

BRegion::BRegion(BRect rect) { Set(rect); }

BRect BRegion::Frame() const {
    if (fRects.empty()) return BRect();
    BRect frame = fRects.front();
    for (const BRect& rect : fRects) frame = frame | rect;
    return frame;
}

int32 BRegion::CountRects() const { return int32(fRects.size()); }

BRect BRegion::RectAt(int32 index) const {
    if (index < 0 || index >= CountRects()) return BRect();
    return fRects[size_t(index)];
}

bool BRegion::Contains(BPoint point) const {
    // A point at x 9.5 lies in pixel 9 and must match a rectangle whose right edge is 9.
    BPoint pixel(std::floor(point.x), std::floor(point.y));
    for (const BRect& rect : fRects)
        if (rect.Contains(pixel)) return true;
    return false;
}

bool BRegion::Intersects(BRect rect) const {
    rect = Snap(rect);
    for (const BRect& own : fRects)
        if (own.Intersects(rect)) return true;
    return false;
}

void BRegion::Set(BRect rect) {
    fRects.clear();
    Include(rect);
}

void BRegion::MakeEmpty() { fRects.clear(); }

void BRegion::Include(BRect rect) {
    rect = Snap(rect);
    if (!rect.IsValid()) return;
    Exclude(rect);
    fRects.push_back(rect);
}

void BRegion::Include(const BRegion* region) {
    if (region == nullptr) return;
    for (const BRect& rect : region->fRects) Include(rect);
}

void BRegion::Exclude(BRect rect) {
    rect = Snap(rect);
    if (!rect.IsValid()) return;
    std::vector<BRect> kept;
    for (const BRect& own : fRects) Subtract(own, rect, &kept);
    fRects = std::move(kept);
}

void BRegion::Exclude(const BRegion* region) {
    if (region == nullptr || region == this) {
        // Handled apart because the loop below would walk the very list that Exclude replaces.
        if (region == this) MakeEmpty();
        return;
    }
    for (const BRect& rect : region->fRects) Exclude(rect);
}

void BRegion::IntersectWith(const BRegion* region) {
    if (region == nullptr || region == this) return;
    std::vector<BRect> kept;
    // Both lists are disjoint, so the pairwise overlaps are disjoint too and need no further
    // cutting.
    for (const BRect& own : fRects)
        for (const BRect& other : region->fRects)
            if (own.Intersects(other)) kept.push_back(own & other);
    fRects = std::move(kept);
}

void BRegion::OffsetBy(float dx, float dy) {
    // Flooring keeps the edges whole: 1.5 moves by 1, and -0.5 by -1.
    for (BRect& rect : fRects) rect.OffsetBy(std::floor(dx), std::floor(dy));
}
