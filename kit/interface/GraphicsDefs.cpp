/*
 * Maps each named interface colour to a fixed, opaque value. It keeps no state, so the same role
 * gives the same colour on every call and from any thread.
 */
#include "kit/interface/GraphicsDefs.h"

inline namespace pyrewick_kit {

rgb_color ui_color(color_which which) {
    switch (which) {
        case B_PANEL_BACKGROUND_COLOR:
            return {216, 216, 216, 255};
        case B_PANEL_TEXT_COLOR:
            return {0, 0, 0, 255};
        case B_MENU_BACKGROUND_COLOR:
            return {232, 232, 232, 255};
        case B_MENU_ITEM_TEXT_COLOR:
            return {0, 0, 0, 255};
        case B_MENU_SELECTED_BACKGROUND_COLOR:
            return {50, 110, 190, 255};
        case B_MENU_SELECTED_ITEM_TEXT_COLOR:
            return {255, 255, 255, 255};
        case B_WINDOW_TAB_COLOR:
            return {255, 203, 0, 255};
        case B_CONTROL_BACKGROUND_COLOR:
            return {245, 245, 245, 255};
        case B_CONTROL_BORDER_COLOR:
            return {120, 120, 120, 255};
        case B_CONTROL_HIGHLIGHT_COLOR:
            return {102, 152, 203, 255};
        case B_CONTROL_TEXT_COLOR:
            return {0, 0, 0, 255};
        case B_KEYBOARD_NAVIGATION_COLOR:
            return {0, 0, 229, 255};
    }
    // Reached only for a value that matches no case, which gets opaque black. With no default
    // label in the switch, compilers can warn when a new color_which entry has no case.
    return {0, 0, 0, 255};
}

}  // namespace pyrewick_kit
