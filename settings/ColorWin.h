// ColorWin: a small floating window holding one colour control. It opens
// over the left-top corner of the window that made it, sends every colour
// the user picks to that parent at once, and tells the parent when it
// closes. It never touches the settings.
//
// Threads: made on the parent's thread; then it runs its own. It talks to
// the parent only by posting messages.
#pragma once

#include "kit/interface/ColorControl.h"
#include "kit/interface/Window.h"
#include "settings/ModeSettings.h"

class ColorWin : public BWindow {
public:
    // Builds the window at `frame`'s left-top with the colour control
    // "NeedleColor" set to `color`, sizes the window to the control and
    // shows it. The control sends `colorCode`; `quitCode` goes to `parentWindow`
    // when the picker quits. The parent must outlive the picker.
    ColorWin(BRect frame, BWindow* parentWindow, bit_color color, const char* title, uint32 colorCode,
             uint32 quitCode);

    // A colour code (one of the four of the preferences window) gets the
    // int16 fields "red", "green" and "blue" of the control's colour and goes
    // on to the parent; any other message to BWindow's handling.
    void MessageReceived(BMessage* message) override;
    // Posts closeCode to the parent, then quits as any window. Called
    // locked, from any thread.
    void Quit() override;

    BWindow* parent;
    BColorControl* colorControl = nullptr;
    uint32 closeCode;

protected:
    ~ColorWin() override;
};
