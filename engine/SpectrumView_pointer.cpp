// Pointer and keyboard handling: the borderless window is dragged with the
// primary button, the secondary button opens the context menu, and the
// shortcuts are installed on the window when the view attaches.
#include <new>

#include "engine/MeterMessages.h"
#include "engine/SpectrumView.h"
#include "kit/app/AppDefs.h"
#include "kit/interface/Alert.h"
#include "kit/interface/Window.h"

namespace {

// Builds the context menu's items into `menu`; false (nothing added) when an
// item cannot be made.
bool AddMenuItems(BPopUpMenu* menu, BWindow* target) {
    BMenuItem* prefsItem = new (std::nothrow)
        BMenuItem("Preferences", new (std::nothrow) BMessage(kPrefsMessage), 'p', B_COMMAND_KEY);
    BMenuItem* closeItem = new (std::nothrow)
        BMenuItem("Close", new (std::nothrow) BMessage(B_QUIT_REQUESTED), 'x', B_COMMAND_KEY);
    // Everything is checked before anything is added, so the menu gets both items or none.
    // Deleting a null item is harmless.
    if (!menu || !prefsItem || !closeItem) {
        delete prefsItem;
        delete closeItem;
        return false;
    }
    // From here the menu owns the items, and deleting it in the view's destructor frees them.
    menu->AddItem(prefsItem);
    menu->AddItem(closeItem);
    prefsItem->SetTarget(target);
    closeItem->SetTarget(target);
    return true;
}

}  // namespace

// A menu failure only raises an alert; the shortcuts and the drawing are still set up.
void SpectrumView::AttachedToWindow() {
    BView::AttachedToWindow();
    menu = new (std::nothrow) BPopUpMenu("SpectrumMenu", false, false, B_ITEMS_IN_COLUMN);
    if (!AddMenuItems(menu, window)) {
        (new BAlert("ERR", "A memory allocation error ocurred while creating the menu", "OK", nullptr,
                    nullptr, B_WIDTH_AS_USUAL, B_EVEN_SPACING, B_STOP_ALERT))
            ->Go();
    }
    // Preferences and Close post the same message codes as their menu items, so the window handles
    // either route alike.
    window->AddShortcut('p', B_COMMAND_KEY, new BMessage(kPrefsMessage), window);
    window->AddShortcut('x', B_COMMAND_KEY, new BMessage(B_QUIT_REQUESTED), window);
    window->AddShortcut('u', B_COMMAND_KEY, new BMessage(kUpsideDownMessage), window);
    window->AddShortcut('m', B_COMMAND_KEY, new BMessage(kMMXSwitchMessage), window);
    // Until this is set, DrawSpectrum composes nothing.
    visible = true;
}

void SpectrumView::MouseDown(BPoint where) {
    MakeFocus(true);
    BPoint ignored;
    uint32 buttons = 0;
    // Called for the button state; the position it returns is dropped in favour of where. With
    // both buttons down, the primary one wins.
    GetMouse(&ignored, &buttons, true);
    if (buttons & B_PRIMARY_MOUSE_BUTTON) {
        dragging = true;
        // Kept in screen coordinates, because view coordinates shift as the window moves.
        dragOrigin = ConvertToScreen(where);
        window->Activate(true);
        // Saved before the next line replaces it, so that MouseUp can put it back. The pointer
        // mask keeps moves coming when the pointer leaves the view.
        savedEventMask = EventMask();
        SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS | B_NO_POINTER_HISTORY);
    } else if (buttons & B_SECONDARY_MOUSE_BUTTON) {
        // The last argument opens the menu asynchronously, so the window thread is not held up
        // while it is open.
        if (menu) menu->Go(ConvertToScreen(where), true, false, true);
    }
}

void SpectrumView::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) {
    (void)transit;
    (void)dragMessage;
    if (!dragging) return;
    const BPoint screen = ConvertToScreen(where);
    window->MoveBy(screen.x - dragOrigin.x, screen.y - dragOrigin.y);
    // The origin follows the pointer, so each move applies only the new distance: from (100, 50)
    // to (104, 47) moves the window by (4, -3).
    dragOrigin = screen;
}

void SpectrumView::MouseUp(BPoint where) {
    (void)where;
    dragging = false;
    SetMouseEventMask(savedEventMask, 0);
}
