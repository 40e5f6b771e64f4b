/*
 * Measures the mark and label of a control, passes on the parent's colours and fills simple shapes
 * row by row. The fill functions use the view's current high colour, so the caller sets it first.
 */
#include "kit/interface/ControlLook.h"

#include <algorithm>
#include <cmath>

inline namespace pyrewick_kit {

namespace kit::look {
namespace {

constexpr float kMargin = 2;   // around the line
constexpr float kMarkGap = 5;  // between the mark and the label

}  // namespace

MarkLayout LayOutMark(const BView* view, const char* label) {
    font_height height;
    view->GetFontHeight(&height);
    const float line = std::ceil(height.ascent + height.descent + height.leading);
    const float side = std::ceil(height.ascent);
    // Centres the mark in the line. With ascent 11.1, descent 2.8 and no leading, line is 14 and
    // side 12, so the mark covers rows 3 to 14 and the label starts at x 18.
    const float markTop = kMargin + std::floor((line - side) / 2);
    MarkLayout layout;
    layout.mark = BRect(1, markTop, side, markTop + side - 1);
    layout.labelBaseline = BPoint(1 + side + kMarkGap, kMargin + std::ceil(height.ascent));
    layout.preferredWidth = layout.labelBaseline.x + std::ceil(view->StringWidth(label)) + kMargin;
    layout.preferredHeight = line + 2 * kMargin;
    return layout;
}

void AdoptParentColors(BView* view) {
    BView* parent = view->Parent();
    if (!parent || parent->ViewColor() == B_TRANSPARENT_COLOR) return;
    view->SetViewColor(parent->ViewColor());
    view->SetLowColor(parent->ViewColor());
}

void FillDisk(BView* view, float left, float top, float diameter) {
    const float radius = diameter / 2;
    const int32 rows = static_cast<int32>(diameter);
    for (int32 row = 0; row < rows; ++row) {
        // Measured from the row's centre. Diameter 4 at left 0 gives runs 1 to 2, 0 to 3, 0 to 3
        // and 1 to 2.
        const float dy = static_cast<float>(row) + 0.5f - radius;
        const float half = std::sqrt(std::max(0.0f, radius * radius - dy * dy));
        const float from = std::round(left + radius - half);
        const float to = std::round(left + radius + half) - 1;
        if (to < from) continue;
        const float y = top + static_cast<float>(row);
        view->FillRect(BRect(from, y, to, y));
    }
}

void FillUpTriangle(BView* view, float x, float top, float bottom, float halfWidth) {
    const float height = bottom - top;
    for (float y = top; y <= bottom; ++y) {
        // Half the row's width grows linearly from 0 at the apex; when top equals bottom, the
        // single row gets the full width and the division by zero is avoided.
        const float half = height > 0 ? std::round((y - top) * halfWidth / height) : halfWidth;
        view->FillRect(BRect(x - half, y, x + half, y));
    }
}

}  // namespace kit::look

}  // namespace pyrewick_kit
