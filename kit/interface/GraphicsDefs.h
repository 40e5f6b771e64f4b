// Colours, colour spaces and the named interface colours.
#pragma once

#include "kit/support/SupportDefs.h"

inline namespace pyrewick_kit {

struct rgb_color {
    uint8 red = 0;
    uint8 green = 0;
    uint8 blue = 0;
    uint8 alpha = 255;
    constexpr bool operator==(const rgb_color&) const = default;
};

constexpr rgb_color make_color(uint8 r, uint8 g, uint8 b, uint8 a = 255) {
    return {r, g, b, a};
}

// A view colour that turns off the erasing of the view's background.
inline constexpr rgb_color B_TRANSPARENT_COLOR = {0x77, 0x74, 0x77, 0x00};

enum color_space : uint32 {
    B_NO_COLOR_SPACE = 0,
    // 4 bytes a pixel, in memory order blue, green, red, alpha.
    B_RGB32 = 0x0008,
};

enum color_which : int32 {
    B_PANEL_BACKGROUND_COLOR = 1,
    B_PANEL_TEXT_COLOR,
    B_MENU_BACKGROUND_COLOR,
    B_MENU_ITEM_TEXT_COLOR,
    B_MENU_SELECTED_BACKGROUND_COLOR,
    B_MENU_SELECTED_ITEM_TEXT_COLOR,
    B_WINDOW_TAB_COLOR,
    B_CONTROL_BACKGROUND_COLOR,
    B_CONTROL_BORDER_COLOR,
    B_CONTROL_HIGHLIGHT_COLOR,
    B_CONTROL_TEXT_COLOR,
    B_KEYBOARD_NAVIGATION_COLOR,
};

// The desktop's colour for one role of the interface. Any thread.
rgb_color ui_color(color_which which);

}  // namespace pyrewick_kit
