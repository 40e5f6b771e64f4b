// BRadioButton: one of a group of labelled choices.
//
// The radio buttons that share a parent view form one group: turning one on
// (by SetValue or by the user) turns the others off. A click (or space or
// enter while it has the focus) turns it on and sends the message.
//
// Threads: as any control.
#pragma once

#include "kit/interface/Control.h"

inline namespace pyrewick_kit {

class BRadioButton : public BControl {
public:
    BRadioButton(BRect frame, const char* name, const char* label, BMessage* message,
                 uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
                 uint32 flags = B_WILL_DRAW | B_NAVIGABLE);

    void Draw(BRect updateRect) override;
    // The round mark and the label on one line of the view's font.
    void GetPreferredSize(float* width, float* height) override;
    // B_CONTROL_ON also turns off every other radio button of the parent.
    void SetValue(int32 value) override;

protected:
    void Clicked() override;
};

}  // namespace pyrewick_kit
