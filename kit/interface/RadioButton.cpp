/*
 * Draws a round mark with its label and switches sibling radio buttons off when this one is turned
 * on. A click runs Clicked, which sets the value, and with it the group, before it invokes the
 * message.
 */
#include "kit/interface/RadioButton.h"

#include "kit/interface/ControlLook.h"

inline namespace pyrewick_kit {

BRadioButton::BRadioButton(BRect frame, const char* name, const char* label, BMessage* message,
                           uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags) {}

void BRadioButton::Draw(BRect updateRect) {
    (void)updateRect;
    const kit::look::MarkLayout layout = kit::look::LayOutMark(this, Label());
    const BRect mark = layout.mark;
    // Width() is right minus left, one less than the number of pixels covered.
    const float side = mark.Width() + 1;
    SetHighColor(ui_color(B_CONTROL_BORDER_COLOR));
    kit::look::FillDisk(this, mark.left, mark.top, side);
    SetHighColor(IsPressed() ? ui_color(B_CONTROL_HIGHLIGHT_COLOR) : ui_color(B_CONTROL_BACKGROUND_COLOR));
    kit::look::FillDisk(this, mark.left + 1, mark.top + 1, side - 2);
    if (Value() == B_CONTROL_ON) {
        // Half the mark, centred: a side of 12 gives a dot of 6 placed 3 in from the left and top.
        const float dot = side / 2;
        SetHighColor(ui_color(B_CONTROL_TEXT_COLOR));
        kit::look::FillDisk(this, mark.left + (side - dot) / 2, mark.top + (side - dot) / 2, dot);
    }
    DrawLabel(layout.labelBaseline);
}

void BRadioButton::GetPreferredSize(float* width, float* height) {
    const kit::look::MarkLayout layout = kit::look::LayOutMark(this, Label());
    if (width) *width = layout.preferredWidth;
    if (height) *height = layout.preferredHeight;
}

void BRadioButton::SetValue(int32 value) {
    BControl::SetValue(value);
    // Turning a button off leaves its siblings alone, so a group can end up with none on.
    if (value != B_CONTROL_ON || !Parent()) return;
    for (int32 i = 0; i < Parent()->CountChildren(); ++i) {
        auto* sibling = dynamic_cast<BRadioButton*>(Parent()->ChildAt(i));
        // Calls the base version directly, so a sibling does not start a search of its own.
        if (sibling && sibling != this) sibling->BControl::SetValue(B_CONTROL_OFF);
    }
}

void BRadioButton::Clicked() {
    SetValue(B_CONTROL_ON);
    Invoke();
}

}  // namespace pyrewick_kit
