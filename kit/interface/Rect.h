// An inclusive rectangle: left, top, right and bottom all lie inside it, so a
// rectangle from 0 to 275 is 276 pixels wide and Width() is 275.
#pragma once

#include <algorithm>

#include "kit/interface/Point.h"

inline namespace pyrewick_kit {

// A default rectangle runs from 0 to -1 on both axes, so it is invalid and contains no point. The
// edges are stored as given and are not put in order.
struct BRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = -1.0f;
    float bottom = -1.0f;

    constexpr BRect() = default;
    constexpr BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    constexpr BRect(BPoint leftTop, BPoint rightBottom)
        : left(leftTop.x), top(leftTop.y), right(rightBottom.x), bottom(rightBottom.y) {}

    constexpr float Width() const { return right - left; }
    constexpr float Height() const { return bottom - top; }
    constexpr int32_t IntegerWidth() const { return static_cast<int32_t>(right - left); }
    constexpr int32_t IntegerHeight() const { return static_cast<int32_t>(bottom - top); }
    constexpr BPoint LeftTop() const { return {left, top}; }
    constexpr BPoint RightBottom() const { return {right, bottom}; }
    // Equal edges are valid: a rectangle from 5 to 5 is one pixel wide.
    constexpr bool IsValid() const { return left <= right && top <= bottom; }

    constexpr bool Contains(BPoint p) const {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
    constexpr BRect& OffsetBy(float dx, float dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    constexpr BRect& OffsetTo(float x, float y) { return OffsetBy(x - left, y - top); }
    constexpr BRect OffsetByCopy(float dx, float dy) const {
        BRect r = *this;
        return r.OffsetBy(dx, dy);
    }
    // Negative amounts grow the rectangle. Nothing stops the edges from crossing: 0 to 1 inset by
    // 1 becomes 1 to 0, which IsValid() rejects.
    constexpr BRect& InsetBy(float dx, float dy) {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
        return *this;
    }
    constexpr BRect InsetByCopy(float dx, float dy) const {
        BRect r = *this;
        return r.InsetBy(dx, dy);
    }
    // Rectangles that do not meet give crossed edges rather than an empty marker: 0 to 10 with 20
    // to 30 gives left 20, right 10. Test the result with IsValid() before using it.
    constexpr BRect operator&(const BRect& o) const {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                std::min(bottom, o.bottom)};
    }
    // Edges are combined without a validity test, so a default rectangle still pulls left and top
    // to 0 or below.
    constexpr BRect operator|(const BRect& o) const {
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
                std::max(bottom, o.bottom)};
    }
    // Sharing just an edge counts, since edges are inclusive.
    constexpr bool Intersects(const BRect& o) const { return (*this & o).IsValid(); }
    constexpr bool operator==(const BRect&) const = default;
};

}  // namespace pyrewick_kit
