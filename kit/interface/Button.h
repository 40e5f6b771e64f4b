// BButton: a push button with a label centred in it.
//
// A click (or space or enter while it has the focus) sends the message.
//
// Threads: as any control.
#pragma once

#include "kit/interface/Control.h"

inline namespace pyrewick_kit {

class BButton : public BControl {
public:
    BButton(BRect frame, const char* name, const char* label, BMessage* message,
            uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW | B_NAVIGABLE);

    void Draw(BRect updateRect) override;
    // The label's width with a margin on each side, at least kMinimumWidth,
    // by a line of the view's font with a margin above and below.
    void GetPreferredSize(float* width, float* height) override;

    static constexpr float kMinimumWidth = 60;

protected:
    void Clicked() override;
};

}  // namespace pyrewick_kit
