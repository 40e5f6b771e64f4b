/*
 * Paints a push button from the outside in: border, bevel, face, then the centred label. The
 * preferred size comes from the same font measures as the drawing, and a click just sends the
 * message, as there is no value to change.
 */
#include "kit/interface/Button.h"

#include <algorithm>
#include <cmath>

#include "kit/interface/ControlLook.h"

inline namespace pyrewick_kit {

namespace {

constexpr float kSideMargin = 10;
constexpr float kVerticalMargin = 5;

}  // namespace

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message, uint32 resizingMode,
                 uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags) {}

void BButton::Draw(BRect updateRect) {
    (void)updateRect;
    const BRect bounds = Bounds();
    SetHighColor(ui_color(B_CONTROL_BORDER_COLOR));
    StrokeRect(bounds);
    // Raised when up, sunk while pressed.
    const bool pressed = IsPressed();
    SetHighColor(pressed ? kit::look::kShadow : kit::look::kHighlight);
    StrokeLine(BPoint(1, 1), BPoint(bounds.right - 1, 1));
    StrokeLine(BPoint(1, 1), BPoint(1, bounds.bottom - 1));
    SetHighColor(pressed ? kit::look::kHighlight : kit::look::kShadow);
    // These two lines start at 2, leaving the bottom left and top right corner pixels to the first
    // pair.
    StrokeLine(BPoint(2, bounds.bottom - 1), BPoint(bounds.right - 1, bounds.bottom - 1));
    StrokeLine(BPoint(bounds.right - 1, 2), BPoint(bounds.right - 1, bounds.bottom - 1));
    SetHighColor(pressed ? ui_color(B_CONTROL_HIGHLIGHT_COLOR) : ui_color(B_CONTROL_BACKGROUND_COLOR));
    FillRect(bounds.InsetByCopy(2, 2));
    // Width() is one less than the pixel count, hence the + 1. A 60 pixel button with a 25 wide
    // label starts it at 17.
    const float left = std::floor((bounds.Width() + 1 - StringWidth(Label())) / 2);
    const float top = std::floor((bounds.Height() + 1 - LineHeight()) / 2);
    DrawLabel(BPoint(left, top + Baseline()));
}

void BButton::GetPreferredSize(float* width, float* height) {
    // A label 33.4 wide gives 34 + 20 = 54, which is raised to the minimum of 60. Either pointer
    // may be null.
    if (width) *width = std::max(kMinimumWidth, std::ceil(StringWidth(Label())) + 2 * kSideMargin);
    if (height) *height = LineHeight() + 2 * kVerticalMargin;
}

void BButton::Clicked() {
    Invoke();
}

}  // namespace pyrewick_kit
