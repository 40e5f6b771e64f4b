// Pointer and keyboard handling: the window is dragged with the primary
// button; the shortcuts are installed on the window when the view attaches.
#include "engine/SpectrumView.h"
#include "kit/app/AppDefs.h"
#include "kit/interface/Window.h"
#include "shell/MeterMessages.h"

void SpectrumView::AttachedToWindow() {
    BView::AttachedToWindow();
    window->AddShortcut('p', B_COMMAND_KEY, new BMessage(kPrefsMessage), window);
    window->AddShortcut('x', B_COMMAND_KEY, new BMessage(B_QUIT_REQUESTED), window);
    window->AddShortcut('u', B_COMMAND_KEY, new BMessage(kUpsideDownMessage), window);
    window->AddShortcut('m', B_COMMAND_KEY, new BMessage(kMMXSwitchMessage), window);
    visible = true;
}

void SpectrumView::MouseDown(BPoint where) {
    MakeFocus(true);
    BPoint ignored;
    uint32 buttons = 0;
    GetMouse(&ignored, &buttons, true);
    if (buttons & B_PRIMARY_MOUSE_BUTTON) {
        dragging = true;
        dragOrigin = ConvertToScreen(where);
        window->Activate(true);
        savedEventMask = EventMask();
        SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS | B_NO_POINTER_HISTORY);
    }
}

void SpectrumView::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) {
    (void)transit;
    (void)dragMessage;
    if (!dragging) return;
    const BPoint screen = ConvertToScreen(where);
    window->MoveBy(screen.x - dragOrigin.x, screen.y - dragOrigin.y);
    dragOrigin = screen;
}

void SpectrumView::MouseUp(BPoint where) {
    (void)where;
    dragging = false;
    SetMouseEventMask(savedEventMask, 0);
}
