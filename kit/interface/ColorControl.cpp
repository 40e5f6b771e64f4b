/*
 * Shows a colour as a gray, a red, a green and a blue ramp, three number fields and a swatch, and
 * lets the ramps and fields edit it. The colour lives packed in the control's integer value, and
 * changes go through SetComponents, which stores it, updates the fields and asks for a redraw.
 * Mouse edits arrive by ApplyLevel and field edits by FieldChanged; both send the message only if
 * the value really changed.
 */
#include "kit/interface/ColorControl.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "kit/interface/ControlLook.h"
#include "kit/interface/TextField.h"

inline namespace pyrewick_kit {

namespace {

constexpr float kGap = 6;         // between the ramps, the fields and the swatch
constexpr float kFieldGap = 2;    // between two fields
constexpr float kBoxPadding = 3;  // inside a field's box, left of the digits
constexpr int32 kMaxDigits = 3;
constexpr const char* kFieldLabels[3] = {"Red:", "Green:", "Blue:"};
constexpr const char* kFieldNames[3] = {"_red", "_green", "_blue"};

int32 Columns(color_control_layout layout) {
    return static_cast<int32>(layout);
}
// The layout's numeric value is its column count, and the rows make up 256 cells: 32 columns give
// 8 rows.
int32 Rows(color_control_layout layout) {
    return 256 / static_cast<int32>(layout);
}

// The sizes of a number field in the view's font.
struct FieldMetrics {
    float labelWidth;
    float width;
    float height;
};

FieldMetrics MeasureField(const BView* view) {
    font_height height;
    view->GetFontHeight(&height);
    float label = 0;
    // The widest label sets the width for all three fields, so their boxes line up.
    for (const char* text : kFieldLabels) label = std::max(label, view->StringWidth(text));
    FieldMetrics metrics;
    metrics.labelWidth = std::ceil(label) + 4;
    metrics.width = metrics.labelWidth + std::ceil(view->StringWidth("888")) + 2 * kBoxPadding + 2;
    metrics.height = std::ceil(height.ascent + height.descent + height.leading) + 4;
    return metrics;
}

// Index 0 is the top byte: 0x11223300 gives 0x11, 0x22 and 0x33 for 0, 1 and 2. The unsigned cast
// keeps a red of 128 or more, which makes the value negative, from shifting in sign bits.
uint8 Component(int32 value, int32 index) {
    return static_cast<uint8>(static_cast<uint32>(value) >> (24 - 8 * index));
}

// The inverse of Component, with the low byte left zero. Levels must be 0 to 255, or they spill
// into the neighbouring component.
int32 Pack(int32 red, int32 green, int32 blue) {
    return static_cast<int32>((static_cast<uint32>(red) << 24) | (static_cast<uint32>(green) << 16) |
                              (static_cast<uint32>(blue) << 8));
}

}  // namespace

namespace kit {

// One of the three number fields: its label, then a box with the digits.
// It edits one component of its parent colour control: the level is taken
// on Enter or when the focus leaves, clamped to 0..255; the up and down
// arrows step it at once.
class ColorField : public TextField {
public:
    ColorField(BRect frame, int32 component)
        : TextField(frame, kFieldNames[component], B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE),
          component_(component) {
        SetMaxBytes(kMaxDigits);
        SetText("0");
    }

    void AttachedToWindow() override {
        look::AdoptParentColors(this);
        Invalidate();
    }

    void Draw(BRect updateRect) override {
        font_height height;
        GetFontHeight(&height);
        SetHighColor(ui_color(B_CONTROL_TEXT_COLOR));
        DrawString(kFieldLabels[component_], BPoint(0, 2 + std::ceil(height.ascent)));
        TextField::Draw(updateRect);
    }

    // Shows `level` unless the digits being edited already mean it.
    void ShowLevel(int32 level) {
        // Keeps "007" as typed when the level is 7. An empty field also reads as 0, so it is
        // tested separately and gets a visible "0".
        if (Level() == level && !Text().empty()) return;
        SetText(std::to_string(level));
    }

protected:
    BRect TextBox() const override {
        // Measured on each call, so the box follows the view's current font.
        return BRect(MeasureField(this).labelWidth, 0, Bounds().right, Bounds().bottom);
    }
    bool Accepts(char character) const override { return character >= '0' && character <= '9'; }

    void Commit() override {
        // "300" becomes 255 and an empty field 0. The text is rewritten before the parent is told,
        // so the ShowLevel call that comes back finds the level already shown.
        const int32 level = std::clamp(Level(), 0, 255);
        SetText(std::to_string(level));
        static_cast<BColorControl*>(Parent())->FieldChanged(component_, level);
    }

    bool OtherKey(char key) override {
        if (key != B_UP_ARROW && key != B_DOWN_ARROW) return false;
        // The step is clamped at both ends, so Up at 255 commits 255 again and the parent, seeing
        // no change, sends nothing.
        SetText(std::to_string(std::clamp(Level() + (key == B_UP_ARROW ? 1 : -1), 0, 255)));
        Commit();
        return true;
    }

private:
    // std::stoi throws on an empty string, hence the test. With digits only and a limit of three,
    // typed text stays at or below 999.
    int32 Level() const { return Text().empty() ? 0 : std::stoi(Text()); }

    int32 component_;
};

}  // namespace kit

BColorControl::BColorControl(BPoint leftTop, color_control_layout layout, float cellSide, const char* name,
                             BMessage* message, bool bufferedDrawing)
    : BControl(BRect(leftTop, leftTop), name, nullptr, message, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW),
      layout_(layout),
      cellSide_(std::max(1.0f, cellSide)) {
    (void)bufferedDrawing;
    // A panel colour of its own for a window without one; a parent's colour
    // replaces it on attachment.
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    SetLowColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    // The fields must exist before LayOutFields and SetComponents run, as both use all three
    // without a null check.
    for (int32 i = 0; i < 3; ++i) {
        fields_[i] = new kit::ColorField(BRect(0, 0, 1, 1), i);
        AddChild(fields_[i]);
    }
    ResizeToPreferred();
    LayOutFields();
    SetComponents(0, 0, 0);
}

// The right and bottom edges are inclusive: 32 columns of side 4 span 0 to 127.
BRect BColorControl::RampArea() const {
    return BRect(0, 0, static_cast<float>(Columns(layout_)) * cellSide_ - 1,
                 static_cast<float>(Rows(layout_)) * cellSide_ - 1);
}

BRect BColorControl::RampFrame(int32 ramp) const {
    const BRect area = RampArea();
    const float height = area.Height() + 1;
    // Each ramp ends one pixel before the rounded top of the next, so uneven heights leave no gap
    // or overlap: a height of 10 gives 0 to 2, 3 to 4, 5 to 7 and 8 to 9.
    const float top = std::round(height * static_cast<float>(ramp) / 4);
    const float bottom = std::round(height * static_cast<float>(ramp + 1) / 4) - 1;
    return BRect(area.left, top, area.right, bottom);
}

BRect BColorControl::SwatchFrame() const {
    const FieldMetrics field = MeasureField(this);
    const float left = RampArea().right + 1 + kGap + field.width + kGap;
    return BRect(left, 0, left + 4 * cellSide_ - 1, Bounds().bottom);
}

void BColorControl::GetPreferredSize(float* width, float* height) {
    const FieldMetrics field = MeasureField(this);
    const BRect area = RampArea();
    // Both results are extents, one less than the pixel count, and this one equals the right edge
    // of SwatchFrame(). The two formulas must change together.
    if (width) *width = area.Width() + 1 + kGap + field.width + kGap + 4 * cellSide_ - 1;
    if (height) *height = std::max(area.Height() + 1, 3 * field.height + 2 * kFieldGap) - 1;
}

void BColorControl::LayOutFields() {
    const FieldMetrics field = MeasureField(this);
    const float left = RampArea().right + 1 + kGap;
    for (int32 i = 0; i < 3; ++i) {
        // With a field height of 18 the tops are 0, 20 and 40.
        const float top = static_cast<float>(i) * (field.height + kFieldGap);
        fields_[i]->MoveTo(left, top);
        fields_[i]->ResizeTo(field.width - 1, field.height - 1);
    }
}

void BColorControl::Draw(BRect updateRect) {
    (void)updateRect;
    const BRect area = RampArea();
    const int32 columns = static_cast<int32>(area.Width()) + 1;
    const rgb_color color = ValueAsColor();
    const uint8 levels[4] = {0, color.red, color.green, color.blue};
    for (int32 ramp = 0; ramp < 4; ++ramp) {
        const BRect frame = RampFrame(ramp);
        // Goes pixel by pixel, not cell by cell. Adding half the divisor rounds to the nearest
        // level: with 128 columns, x = 64 gives (16320 + 63) / 127 = 129. A single column is given
        // full level, which avoids dividing by zero.
        for (int32 x = 0; x < columns; ++x) {
            const auto level =
                static_cast<uint8>(columns > 1 ? (x * 255 + (columns - 1) / 2) / (columns - 1) : 255);
            const rgb_color shade = ramp == 0   ? make_color(level, level, level)
                                    : ramp == 1 ? make_color(level, 0, 0)
                                    : ramp == 2 ? make_color(0, level, 0)
                                                : make_color(0, 0, level);
            const float column = area.left + static_cast<float>(x);
            FillRect(BRect(column, frame.top, column, frame.bottom), shade);
        }
        // The gray ramp has no level of its own to mark; its entry in levels is a filler that
        // keeps the indices aligned.
        if (ramp == 0 || columns < 2) continue;
        // The component's level: a light line between two dark ones.
        const float marker =
            area.left + std::round(static_cast<float>(levels[ramp]) * (columns - 1) / 255.0f);
        // Level 128 over 128 columns lands at 63.75, rounded to 64: columns 63 to 65 turn black
        // and 64 is then drawn light over them.
        FillRect(BRect(marker - 1, frame.top, marker + 1, frame.bottom), make_color(0, 0, 0));
        FillRect(BRect(marker, frame.top, marker, frame.bottom), kit::look::kHighlight);
    }
    const BRect swatch = SwatchFrame();
    SetHighColor(ui_color(B_CONTROL_BORDER_COLOR));
    StrokeRect(swatch);
    FillRect(swatch.InsetByCopy(1, 1), color);
}

void BColorControl::MouseDown(BPoint where) {
    if (!Window() || !RampArea().Contains(where)) return;
    // The ramp is chosen once, at the press, so a drag that strays up or down keeps changing the
    // same component.
    for (int32 ramp = 0; ramp < 4; ++ramp)
        if (RampFrame(ramp).Contains(where)) trackedRamp_ = ramp;
    SetTracking(true);
    // Asks for moves and the release even when the pointer leaves the view, so a drag can end
    // outside it.
    SetMouseEventMask(B_POINTER_EVENTS);
    ApplyLevel(trackedRamp_, where.x);
}

void BColorControl::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) {
    (void)transit;
    (void)dragMessage;
    if (IsTracking()) ApplyLevel(trackedRamp_, where.x);
}

void BColorControl::MouseUp(BPoint where) {
    if (!IsTracking()) return;
    // The final level is applied while the ramp is still known; after the reset to -1 ApplyLevel
    // would ignore it.
    ApplyLevel(trackedRamp_, where.x);
    SetTracking(false);
    trackedRamp_ = -1;
}

// Sets the tracked ramp's component (all three on the gray ramp) to the
// level under column `x`, sending the message when the colour changes.
void BColorControl::ApplyLevel(int32 ramp, float x) {
    const BRect area = RampArea();
    // Rejects the "no ramp" value of -1 and a zero width, which the next line divides by.
    if (ramp < 0 || area.Width() <= 0) return;
    // Positions past either end clamp to 0 or 255. With 128 columns, x = 64 gives 64 / 127 * 255 =
    // 128.5, rounded to 129, the shade Draw paints there.
    const float fraction = std::clamp((x - area.left) / area.Width(), 0.0f, 1.0f);
    const auto level = static_cast<int32>(std::lround(fraction * 255.0f));
    const int32 before = Value();
    const rgb_color color = ValueAsColor();
    switch (ramp) {
        case 0:
            SetComponents(level, level, level);
            break;
        case 1:
            SetComponents(level, color.green, color.blue);
            break;
        case 2:
            SetComponents(color.red, level, color.blue);
            break;
        default:
            SetComponents(color.red, color.green, level);
            break;
    }
    if (Value() != before) Invoke();
}

void BColorControl::FieldChanged(int32 component, int32 level) {
    const int32 before = Value();
    // Unpacks the current colour so that only the edited component changes.
    int32 levels[3] = {Component(before, 0), Component(before, 1), Component(before, 2)};
    levels[component] = std::clamp(level, 0, 255);
    SetComponents(levels[0], levels[1], levels[2]);
    if (Value() != before) Invoke();
}

void BColorControl::SetValue(int32 value) {
    // The low byte of the given value is dropped, since Pack writes it as zero.
    SetComponents(Component(value, 0), Component(value, 1), Component(value, 2));
}

void BColorControl::SetValue(rgb_color color) {
    SetComponents(color.red, color.green, color.blue);
}

void BColorControl::SetComponents(int32 red, int32 green, int32 blue) {
    // The qualified call is essential: a plain SetValue would come back to this class and recurse
    // without end. ShowLevel below only sets text and does not commit, so updating the fields
    // starts no further change.
    BControl::SetValue(Pack(red, green, blue));
    const int32 levels[3] = {red, green, blue};
    for (int32 i = 0; i < 3; ++i) fields_[i]->ShowLevel(levels[i]);
    Invalidate();
}

rgb_color BColorControl::ValueAsColor() const {
    // Alpha is not stored in the value, so a colour set with another alpha reads back opaque.
    return make_color(Component(Value(), 0), Component(Value(), 1), Component(Value(), 2), 255);
}

}  // namespace pyrewick_kit
