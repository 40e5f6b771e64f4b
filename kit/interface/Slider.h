// BSlider: a horizontal bar with a thumb that sets a whole number within a
// range, with its label above the bar.
//
// The user drags the thumb (or presses anywhere on the bar to move it
// there), or moves it by the key increment with the arrow keys while the
// slider has the focus. The message is sent when the thumb is let go and
// after each change by the keyboard; dragging alone sends nothing. The part
// of the bar left of the thumb may be drawn in a fill colour.
//
// Threads: as any control.
#pragma once

#include "kit/interface/Control.h"

inline namespace pyrewick_kit {

enum orientation : int32 { B_HORIZONTAL = 0, B_VERTICAL = 1 };
enum thumb_style : int32 { B_BLOCK_THUMB = 0, B_TRIANGLE_THUMB = 1 };

class BSlider : public BControl {
public:
    // Only B_HORIZONTAL is supported. The value starts at `minValue`.
    BSlider(BRect frame, const char* name, const char* label, BMessage* message, int32 minValue,
            int32 maxValue, orientation posture, thumb_style thumbType = B_TRIANGLE_THUMB,
            uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW | B_NAVIGABLE);

    void Draw(BRect updateRect) override;
    // The label's line above a bar wide enough for the label (at least
    // kMinimumBarWidth) with the thumb below it.
    void GetPreferredSize(float* width, float* height) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;
    // Arrow keys: left and down lower, right and up raise the value by the
    // key increment.
    void KeyDown(const char* bytes, int32 numBytes) override;

    // Clamps `value` into the range, then sets it (sending nothing).
    void SetValue(int32 value) override;
    void GetLimits(int32* minimum, int32* maximum) const;

    orientation Orientation() const { return B_HORIZONTAL; }
    thumb_style Style() const { return thumbStyle_; }
    void SetBarColor(rgb_color color);
    rgb_color BarColor() const { return barColor_; }
    // With `use` the bar left of the thumb takes `color` (or the colour set
    // before when null).
    void UseFillColor(bool use, const rgb_color* color = nullptr);
    // True when a fill colour is in use; *color gets it either way.
    bool FillColor(rgb_color* color) const;
    // At least 1.
    void SetKeyIncrementValue(int32 increment);
    int32 KeyIncrementValue() const { return keyIncrement_; }

    // The bar in view coordinates, and the thumb's centre column for a value.
    BRect BarFrame() const;
    float ThumbPosition(int32 value) const;

    static constexpr float kMinimumBarWidth = 100;

private:
    int32 ValueAt(float x) const;

    int32 min_;
    int32 max_;
    thumb_style thumbStyle_;
    rgb_color barColor_;
    rgb_color fillColor_;
    bool useFillColor_ = false;
    int32 keyIncrement_ = 1;
};

}  // namespace pyrewick_kit
