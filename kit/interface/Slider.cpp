/*
 * Keeps a whole number within two limits and shows it as a thumb on a bar. ThumbPosition turns the
 * value into a column and ValueAt turns a column back into a value; both measure against BarFrame,
 * so drawing and hit testing agree. A press starts tracking, moves update the value while tracking
 * lasts, and the release sets the final value and invokes the message. Mouse and arrow keys both
 * change the value through SetValue, which clamps it.
 */
#include "kit/interface/Slider.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "kit/interface/ControlLook.h"

inline namespace pyrewick_kit {

namespace {

constexpr float kBarGap = 4;  // between the label's line and the bar
constexpr float kBarHeight = 6;
constexpr float kThumbHalf = 5;    // half the thumb's width
constexpr float kThumbHeight = 8;  // from the bar's middle to the thumb's base
constexpr float kBottomMargin = 3;

}  // namespace

// The limits are put in order here, because std::clamp needs the lower one first: 10 and 0 become
// the range 0 to 10, and the slider starts at 0.
BSlider::BSlider(BRect frame, const char* name, const char* label, BMessage* message, int32 minValue,
                 int32 maxValue, orientation posture, thumb_style thumbType, uint32 resizingMode,
                 uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags),
      min_(std::min(minValue, maxValue)),
      max_(std::max(minValue, maxValue)),
      thumbStyle_(thumbType),
      barColor_(ui_color(B_CONTROL_BACKGROUND_COLOR)),
      fillColor_(ui_color(B_CONTROL_HIGHLIGHT_COLOR)) {
    assert(posture == B_HORIZONTAL && "BSlider: only horizontal sliders are supported");
    (void)posture;
    BControl::SetValue(min_);
}

BRect BSlider::BarFrame() const {
    const float top = LineHeight() + kBarGap;
    // The side margins of 6 leave room for half the thumb plus one pixel when it stands at either
    // end. The last -1 makes the inclusive rectangle 6 pixels high.
    return BRect(kThumbHalf + 1, top, Bounds().right - kThumbHalf - 1, top + kBarHeight - 1);
}

float BSlider::ThumbPosition(int32 value) const {
    const BRect bar = BarFrame();
    // A range of one value would divide by zero below.
    if (max_ == min_) return bar.left;
    const double fraction = static_cast<double>(value - min_) / static_cast<double>(max_ - min_);
    return bar.left + static_cast<float>(std::round(fraction * static_cast<double>(bar.Width())));
}

int32 BSlider::ValueAt(float x) const {
    const BRect bar = BarFrame();
    if (bar.Width() <= 0) return min_;
    // Clamping pins the value to a limit when the pointer is dragged past the bar's end. With a
    // range of 0 to 10 and a bar from 6 to 106, x = 58 gives 0.52, which rounds to 5.
    const double fraction = std::clamp(static_cast<double>(x - bar.left) / bar.Width(), 0.0, 1.0);
    return min_ + static_cast<int32>(std::round(fraction * (static_cast<double>(max_) - min_)));
}

void BSlider::Draw(BRect updateRect) {
    (void)updateRect;
    DrawLabel(BPoint(0, Baseline()));
    const BRect bar = BarFrame();
    const float thumb = ThumbPosition(Value());
    SetHighColor(kit::look::kShadow);
    StrokeRect(bar);
    const BRect inside = bar.InsetByCopy(1, 1);
    SetHighColor(barColor_);
    FillRect(inside);
    if (useFillColor_) {
        // Drawn opaque whatever alpha the colour carries, as every fill.
        rgb_color fill = fillColor_;
        fill.alpha = 255;
        FillRect(BRect(inside.left, inside.top, thumb, inside.bottom), fill);
    }
    const float middle = bar.top + std::floor(kBarHeight / 2);
    if (thumbStyle_ == B_TRIANGLE_THUMB) {
        SetHighColor(ui_color(B_CONTROL_BORDER_COLOR));
        kit::look::FillUpTriangle(this, thumb, middle, middle + kThumbHeight, kThumbHalf);
        SetHighColor(IsFocus() ? ui_color(B_KEYBOARD_NAVIGATION_COLOR)
                               : ui_color(B_CONTROL_BACKGROUND_COLOR));
        // The smaller triangle covers the middle of the first one and leaves its border colour
        // showing as an outline.
        kit::look::FillUpTriangle(this, thumb, middle + 3, middle + kThumbHeight - 1, kThumbHalf - 2);
    } else {
        const BRect block(thumb - kThumbHalf, bar.top - 2, thumb + kThumbHalf, bar.bottom + 2);
        SetHighColor(ui_color(B_CONTROL_BORDER_COLOR));
        StrokeRect(block);
        SetHighColor(IsFocus() ? ui_color(B_KEYBOARD_NAVIGATION_COLOR)
                               : ui_color(B_CONTROL_BACKGROUND_COLOR));
        FillRect(block.InsetByCopy(1, 1));
    }
}

void BSlider::GetPreferredSize(float* width, float* height) {
    const float label = std::ceil(StringWidth(Label()));
    // The added 12 is the two side margins of BarFrame: a label 80 wide gives 100 + 12 = 112.
    if (width) *width = std::max(label, kMinimumBarWidth) + 2 * (kThumbHalf + 1);
    if (height) *height = LineHeight() + kBarGap + std::floor(kBarHeight / 2) + kThumbHeight + kBottomMargin;
}

void BSlider::MouseDown(BPoint where) {
    // The limit of 2 above the bar is the top of the block thumb, so presses on the label do
    // nothing.
    if (!Window() || where.y < BarFrame().top - 2) return;
    SetTracking(true);
    // Captures the pointer, so that the drag goes on when it leaves the view.
    SetMouseEventMask(B_POINTER_EVENTS);
    SetValue(ValueAt(where.x));
}

void BSlider::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) {
    (void)transit;
    (void)dragMessage;
    if (IsTracking()) SetValue(ValueAt(where.x));
}

void BSlider::MouseUp(BPoint where) {
    // A release whose press was ignored must not send the message.
    if (!IsTracking()) return;
    SetTracking(false);
    SetValue(ValueAt(where.x));
    Invoke();
}

void BSlider::KeyDown(const char* bytes, int32 numBytes) {
    int32 step = 0;
    if (numBytes == 1 && (bytes[0] == B_LEFT_ARROW || bytes[0] == B_DOWN_ARROW)) step = -keyIncrement_;
    if (numBytes == 1 && (bytes[0] == B_RIGHT_ARROW || bytes[0] == B_UP_ARROW)) step = keyIncrement_;
    if (step == 0) {
        BControl::KeyDown(bytes, numBytes);
        return;
    }
    const int32 before = Value();
    // The sum is made in 64 bits, so a step from a value near the int32 limits cannot wrap before
    // it is clamped.
    SetValue(static_cast<int32>(std::clamp<int64>(int64{before} + step, min_, max_)));
    // At a limit the key changes nothing, so no message is sent.
    if (Value() != before) Invoke();
}

void BSlider::SetValue(int32 value) {
    BControl::SetValue(std::clamp(value, min_, max_));
}

void BSlider::GetLimits(int32* minimum, int32* maximum) const {
    if (minimum) *minimum = min_;
    if (maximum) *maximum = max_;
}

void BSlider::SetBarColor(rgb_color color) {
    barColor_ = color;
    Invalidate();
}

void BSlider::UseFillColor(bool use, const rgb_color* color) {
    useFillColor_ = use;
    if (color) fillColor_ = *color;
    Invalidate();
}

bool BSlider::FillColor(rgb_color* color) const {
    if (color) *color = fillColor_;
    return useFillColor_;
}

void BSlider::SetKeyIncrementValue(int32 increment) {
    // KeyDown takes a step of 0 to mean that the key was no arrow, so the increment must not be 0.
    keyIncrement_ = std::max(1, increment);
}

}  // namespace pyrewick_kit
