// A point in view or screen coordinates; a plain value any thread may copy.
#pragma once

// Holds a pair of float coordinates with memberwise arithmetic. The compound operators are built
// on the plain ones, so a change to those carries over, and equality is exact, with no tolerance
// for rounding.
class BPoint {
public:
    float x = 0;
    float y = 0;

    constexpr BPoint() = default;
    constexpr BPoint(float x_, float y_) : x(x_), y(y_) {}

    constexpr void Set(float x_, float y_) {
        x = x_;
        y = y_;
    }
    constexpr BPoint operator+(const BPoint& other) const { return {x + other.x, y + other.y}; }
    constexpr BPoint operator-(const BPoint& other) const { return {x - other.x, y - other.y}; }
    constexpr BPoint& operator+=(const BPoint& other) { return *this = *this + other; }
    constexpr BPoint& operator-=(const BPoint& other) { return *this = *this - other; }
    constexpr bool operator==(const BPoint& other) const = default;
};

constexpr BPoint B_ORIGIN(0, 0);
