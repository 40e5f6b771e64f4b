// A point in a view's, a window's or the screen's coordinate system.
#pragma once

inline namespace pyrewick_kit {

struct BPoint {
    float x = 0.0f;
    float y = 0.0f;

    constexpr BPoint() = default;
    constexpr BPoint(float px, float py) : x(px), y(py) {}

    constexpr BPoint operator+(BPoint o) const { return {x + o.x, y + o.y}; }
    constexpr BPoint operator-(BPoint o) const { return {x - o.x, y - o.y}; }
    constexpr bool operator==(const BPoint&) const = default;
};

}  // namespace pyrewick_kit
