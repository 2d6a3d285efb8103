// A rectangle whose right and bottom edges are inclusive: (0, 0, 196, 329) covers 197 by 330
// pixels. Width() and Height() are right - left and bottom - top, as everywhere in this API;
// IntegerWidth() + 1 is the pixel count. A plain value any thread may copy.
#pragma once

#include <algorithm>

#include "BPoint.h"

// Stores four edges and derives size, corners and set operations from them on demand. The edges
// are not checked or reordered, so a rectangle may be inverted; IsValid tells, and callers ask it
// where that matters. OffsetBy, OffsetTo and InsetBy change the object and return it for chaining,
// while their Copy forms work on a copy.
class BRect {
public:
    float left = 0;
    float top = 0;
    // The default is an empty rectangle: its width is -1, so IsValid is false and IntegerWidth() +
    // 1 gives 0 pixels.
    float right = -1;
    float bottom = -1;

    constexpr BRect() = default;
    constexpr BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    constexpr BRect(BPoint leftTop, BPoint rightBottom)
        : left(leftTop.x), top(leftTop.y), right(rightBottom.x), bottom(rightBottom.y) {}

    constexpr void Set(float l, float t, float r, float b) { *this = BRect(l, t, r, b); }
    constexpr float Width() const { return right - left; }
    constexpr float Height() const { return bottom - top; }
    constexpr int IntegerWidth() const {
        // Rounds to the nearest integer, whichever the sign, because the cast cuts toward zero:
        // 195.6 becomes 196, and -1 becomes int(-1.5) = -1. Adding 0.5 to -1 would give 0, which
        // counts as one pixel.
        return int(right - left + (right >= left ? 0.5f : -0.5f));
    }
    constexpr int IntegerHeight() const {
        return int(bottom - top + (bottom >= top ? 0.5f : -0.5f));
    }
    constexpr bool IsValid() const { return left <= right && top <= bottom; }
    constexpr BPoint LeftTop() const { return {left, top}; }
    constexpr BPoint RightBottom() const { return {right, bottom}; }
    constexpr BPoint LeftBottom() const { return {left, bottom}; }
    constexpr BPoint RightTop() const { return {right, top}; }

    constexpr BRect& OffsetBy(float dx, float dy) {
        left += dx, right += dx, top += dy, bottom += dy;
        return *this;
    }
    constexpr BRect& OffsetTo(float x, float y) { return OffsetBy(x - left, y - top); }
    constexpr BRect OffsetByCopy(float dx, float dy) const { return BRect(*this).OffsetBy(dx, dy); }
    constexpr BRect OffsetToCopy(float x, float y) const { return BRect(*this).OffsetTo(x, y); }
    // Both sides move, so the width shrinks by twice dx. Insetting (0, 0, 10, 10) by 6 gives the
    // invalid (6, 6, 4, 4); negative values grow the rectangle.
    constexpr BRect& InsetBy(float dx, float dy) {
        left += dx, right -= dx, top += dy, bottom -= dy;
        return *this;
    }
    constexpr BRect InsetByCopy(float dx, float dy) const { return BRect(*this).InsetBy(dx, dy); }

    constexpr bool Contains(BPoint p) const {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
    // Edges are inclusive, so sharing one is enough: a rectangle ending at 9 meets one starting at
    // 9, but not one starting at 10.
    constexpr bool Intersects(const BRect& r) const {
        return IsValid() && r.IsValid() && left <= r.right && r.left <= right && top <= r.bottom &&
               r.top <= bottom;
    }
    // Rectangles that do not meet give an invalid result: (0, 0, 9, 9) and (20, 0, 29, 9) give
    // (20, 0, 9, 9).
    constexpr BRect operator&(const BRect& r) const {
        return {std::max(left, r.left), std::max(top, r.top), std::min(right, r.right),
                std::min(bottom, r.bottom)};
    }
    // Validity is not looked at: a default rectangle joined with (10, 10, 20, 20) gives (0, 0, 20,
    // 20).
    constexpr BRect operator|(const BRect& r) const {
        return {std::min(left, r.left), std::min(top, r.top), std::max(right, r.right),
                std::max(bottom, r.bottom)};
    }
    constexpr bool operator==(const BRect& other) const = default;
};
