// A set of pixels made of rectangles (right and bottom inclusive, whole pixels). A plain value
// of the thread that owns it.
#pragma once

#include <vector>

#include "BRect.h"
#include "SupportDefs.h"

class BRegion {
public:
    BRegion() = default;
    explicit BRegion(BRect rect);

    // The smallest rectangle holding the region; invalid (right < left) when it is empty.
    BRect Frame() const;
    int32 CountRects() const;
    BRect RectAt(int32 index) const;
    bool Contains(BPoint point) const;
    bool Intersects(BRect rect) const;

    void Set(BRect rect);
    void MakeEmpty();
    void Include(BRect rect);
    void Include(const BRegion* region);
    void Exclude(BRect rect);
    void Exclude(const BRegion* region);
    void IntersectWith(const BRegion* region);
    void OffsetBy(float dx, float dy);

private:
    // Disjoint rectangles with whole-pixel edges.
    std::vector<BRect> fRects;
};
