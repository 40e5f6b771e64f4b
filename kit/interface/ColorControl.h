// BColorControl: picks a colour from ramps of cells, or by typing its red,
// green and blue components.
//
// The ramp area is the layout's columns by rows of square cells. It holds
// four ramps one above the other, gray, red, green and blue, each running
// from 0 at the left to 255 at the right; pressing a ramp and dragging along
// it sets that component (all three for the gray ramp) to the level under
// the pointer. Right of the ramps lie three number fields, "Red:", "Green:"
// and "Blue:", text fields (kit/interface/TextField.h) for up to three
// digits whose level is taken on Enter or when the focus leaves, clamped to
// 0..255, and which the up and down arrows step at once; then a swatch of
// the colour. Every change by the user sends the message; SetValue sends
// nothing.
//
// The value packs the colour as red * 2^24 + green * 2^16 + blue * 2^8; its
// low byte is always 0.
//
// Threads: as any control.
#pragma once

#include "kit/interface/Control.h"

inline namespace pyrewick_kit {

enum color_control_layout : int32 {
    B_CELLS_4x64 = 4,
    B_CELLS_8x32 = 8,
    B_CELLS_16x16 = 16,
    B_CELLS_32x8 = 32,
    B_CELLS_64x4 = 64,
};

namespace kit {
class ColorField;
}

class BColorControl : public BControl {
public:
    // The control is made at its preferred size with its left-top at
    // `leftTop`. Every view draws into its window's content before the
    // window shows it, so `bufferedDrawing` changes nothing.
    BColorControl(BPoint leftTop, color_control_layout layout, float cellSide, const char* name,
                  BMessage* message = nullptr, bool bufferedDrawing = false);

    void Draw(BRect updateRect) override;
    // The ramp area, the fields and the swatch side by side; as tall as the
    // taller of the ramp area and the three fields.
    void GetPreferredSize(float* width, float* height) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;

    // Sets the packed value (the low byte is dropped) and shows it.
    void SetValue(int32 value) override;
    void SetValue(rgb_color color);
    // The colour of the value, alpha 255.
    rgb_color ValueAsColor() const;

    color_control_layout Layout() const { return layout_; }
    float CellSize() const { return cellSide_; }
    // The ramp area in view coordinates, and the ramp of index 0 (gray) to 3
    // (blue).
    BRect RampArea() const;
    BRect RampFrame(int32 ramp) const;
    // The swatch that shows the colour.
    BRect SwatchFrame() const;

    // Kit internal: a number field set component 0 (red), 1 (green) or 2
    // (blue) to `level`; sends the message when the colour changed.
    void FieldChanged(int32 component, int32 level);

private:
    void ApplyLevel(int32 ramp, float x);
    void SetComponents(int32 red, int32 green, int32 blue);
    void LayOutFields();

    color_control_layout layout_;
    float cellSide_;
    kit::ColorField* fields_[3] = {};
    int32 trackedRamp_ = -1;
};

}  // namespace pyrewick_kit
