/*
 * Draws a box, a cross when on, and a label. Painting and sizing both take their geometry from
 * LayOutMark, so the preferred size stays in step with what is drawn.
 */
#include "kit/interface/CheckBox.h"

#include "kit/interface/ControlLook.h"

inline namespace pyrewick_kit {

BCheckBox::BCheckBox(BRect frame, const char* name, const char* label, BMessage* message, uint32 resizingMode,
                     uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags) {}

void BCheckBox::Draw(BRect updateRect) {
    (void)updateRect;
    const kit::look::MarkLayout layout = kit::look::LayOutMark(this, Label());
    const BRect box = layout.mark;
    SetHighColor(ui_color(B_CONTROL_BORDER_COLOR));
    StrokeRect(box);
    SetHighColor(IsPressed() ? ui_color(B_CONTROL_HIGHLIGHT_COLOR) : ui_color(B_CONTROL_BACKGROUND_COLOR));
    FillRect(box.InsetByCopy(1, 1));
    if (Value() == B_CONTROL_ON) {
        // A cross, two pixels thick, inside the box.
        const BRect inner = box.InsetByCopy(3, 3);
        SetHighColor(ui_color(B_CONTROL_TEXT_COLOR));
        // The second pass moves each stroke one pixel inward at the top and outward at the bottom,
        // so both stay inside the box. With inner from 0 to 6, the falling stroke runs 0 to 5 and
        // then 1 to 6, the rising one 6 to 1 and then 5 to 0.
        for (float dx = 0; dx <= 1; ++dx) {
            StrokeLine(BPoint(inner.left + dx, inner.top), BPoint(inner.right - 1 + dx, inner.bottom));
            StrokeLine(BPoint(inner.right - dx, inner.top), BPoint(inner.left + 1 - dx, inner.bottom));
        }
    }
    DrawLabel(layout.labelBaseline);
}

void BCheckBox::GetPreferredSize(float* width, float* height) {
    const kit::look::MarkLayout layout = kit::look::LayOutMark(this, Label());
    if (width) *width = layout.preferredWidth;
    if (height) *height = layout.preferredHeight;
}

void BCheckBox::Clicked() {
    // A value other than B_CONTROL_ON counts as off and turns on. The value changes before the
    // message is sent.
    SetValue(Value() == B_CONTROL_ON ? B_CONTROL_OFF : B_CONTROL_ON);
    Invoke();
}

}  // namespace pyrewick_kit
