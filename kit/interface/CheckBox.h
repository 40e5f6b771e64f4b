// BCheckBox: a labelled box that the user turns on and off.
//
// A click (or space or enter while it has the focus) flips the value
// between B_CONTROL_OFF and B_CONTROL_ON and sends the message.
//
// Threads: as any control.
#pragma once

#include "kit/interface/Control.h"

inline namespace pyrewick_kit {

class BCheckBox : public BControl {
public:
    BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
              uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW | B_NAVIGABLE);

    void Draw(BRect updateRect) override;
    // The box and the label on one line of the view's font.
    void GetPreferredSize(float* width, float* height) override;

protected:
    void Clicked() override;
};

}  // namespace pyrewick_kit
