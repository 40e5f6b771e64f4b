/*
 * Wraps one colour control in a window and relays its picks: the control's message arrives in
 * MessageReceived, gains the colour's components and is posted on to the parent. Only codes
 * accepted by IsColorMessage take that path.
 */
#include "settings/ColorWin.h"

#include <new>

#include "kit/app/Message.h"
#include "settings/PrefsMessages.h"

ColorWin::ColorWin(BRect frame, BWindow* parentWindow, bit_color color, const char* title, uint32 colorCode,
                   uint32 quitCode)
    : BWindow(frame, title, B_FLOATING_WINDOW, B_NOT_RESIZABLE, B_CURRENT_WORKSPACE),
      parent(parentWindow),
      closeCode(quitCode) {
    colorControl = new (std::nothrow) BColorControl(BPoint(0, 0), B_CELLS_32x8, 5.0f, "NeedleColor",
                                                    new (std::nothrow) BMessage(colorCode), false);
    if (colorControl) {
        // Red goes in the top byte and the lowest stays 0: red 50, green 150, blue 255 gives
        // 0x3296FF00. Alpha is dropped.
        colorControl->SetValue(static_cast<int32>((static_cast<uint32>(color.red) << 24) |
                                                  (static_cast<uint32>(color.green) << 16) |
                                                  (static_cast<uint32>(color.blue) << 8)));
        float width = 0, height = 0;
        colorControl->GetPreferredSize(&width, &height);
        AddChild(colorControl);
        ResizeTo(width, height);
    }
    Show();
}

ColorWin::~ColorWin() = default;

void ColorWin::MessageReceived(BMessage* message) {
    if (!IsColorMessage(message->what) || !colorControl) {
        BWindow::MessageReceived(message);
        return;
    }
    const rgb_color picked = colorControl->ValueAsColor();
    message->AddInt16("red", picked.red);
    message->AddInt16("green", picked.green);
    message->AddInt16("blue", picked.blue);
    parent->PostMessage(message);
}

void ColorWin::Quit() {
    // Posted first, because BWindow::Quit destroys the window and its members with it.
    parent->PostMessage(closeCode);
    BWindow::Quit();
}
