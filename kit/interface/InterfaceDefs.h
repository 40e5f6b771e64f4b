// Constants of the interface kit: window looks, feels, types and flags, view
// flags and resizing modes, mouse buttons, modifier keys and event masks.
#pragma once

#include "kit/support/SupportDefs.h"

inline namespace pyrewick_kit {

enum window_look : int32 {
    B_BORDERED_WINDOW_LOOK = 20,
    B_NO_BORDER_WINDOW_LOOK = 19,
    B_TITLED_WINDOW_LOOK = 1,
    B_DOCUMENT_WINDOW_LOOK = 11,
    B_MODAL_WINDOW_LOOK = 3,
    B_FLOATING_WINDOW_LOOK = 7,
};

enum window_feel : int32 {
    B_NORMAL_WINDOW_FEEL = 0,
    B_MODAL_APP_WINDOW_FEEL = 1,
    B_FLOATING_APP_WINDOW_FEEL = 4,
    B_FLOATING_ALL_WINDOW_FEEL = 5,
};

enum window_type : int32 {
    B_UNTYPED_WINDOW = 0,
    B_TITLED_WINDOW = 1,
    B_MODAL_WINDOW = 3,
    B_DOCUMENT_WINDOW = 11,
    B_BORDERED_WINDOW = 20,
    B_FLOATING_WINDOW = 21,
};

// Window flags.
inline constexpr uint32 B_NOT_MOVABLE = 0x00000001;
inline constexpr uint32 B_NOT_RESIZABLE = 0x00000002;
inline constexpr uint32 B_NOT_CLOSABLE = 0x00000020;
inline constexpr uint32 B_NOT_ZOOMABLE = 0x00000040;
inline constexpr uint32 B_NOT_MINIMIZABLE = 0x00004000;
inline constexpr uint32 B_AVOID_FOCUS = 0x00002000;

// Workspaces: B_CURRENT_WORKSPACE puts a window on the workspace shown when
// it is made; B_ALL_WORKSPACES on every one.
inline constexpr uint32 B_CURRENT_WORKSPACE = 0;
inline constexpr uint32 B_ALL_WORKSPACES = 0xFFFFFFFF;

// View flags.
inline constexpr uint32 B_FULL_UPDATE_ON_RESIZE = 0x80000000u;
inline constexpr uint32 B_WILL_DRAW = 0x20000000u;
inline constexpr uint32 B_PULSE_NEEDED = 0x08000000u;
inline constexpr uint32 B_NAVIGABLE_JUMP = 0x04000000u;
inline constexpr uint32 B_FRAME_EVENTS = 0x02000000u;
inline constexpr uint32 B_NAVIGABLE = 0x01000000u;

// Resizing modes: one nibble per edge of the view (top, left, bottom,
// right, from the highest nibble down) naming the parent edge it follows.
namespace kit::follow {
inline constexpr uint32 kNone = 0, kTop = 1, kLeft = 2, kBottom = 3, kRight = 4;
constexpr uint32 Rule(uint32 top, uint32 left, uint32 bottom, uint32 right) {
    return (top << 12) | (left << 8) | (bottom << 4) | right;
}
}  // namespace kit::follow

inline constexpr uint32 B_FOLLOW_NONE = 0;
inline constexpr uint32 B_FOLLOW_LEFT = kit::follow::Rule(0, kit::follow::kLeft, 0, kit::follow::kLeft);
inline constexpr uint32 B_FOLLOW_RIGHT = kit::follow::Rule(0, kit::follow::kRight, 0, kit::follow::kRight);
inline constexpr uint32 B_FOLLOW_LEFT_RIGHT =
    kit::follow::Rule(0, kit::follow::kLeft, 0, kit::follow::kRight);
inline constexpr uint32 B_FOLLOW_TOP = kit::follow::Rule(kit::follow::kTop, 0, kit::follow::kTop, 0);
inline constexpr uint32 B_FOLLOW_BOTTOM = kit::follow::Rule(kit::follow::kBottom, 0, kit::follow::kBottom, 0);
inline constexpr uint32 B_FOLLOW_TOP_BOTTOM =
    kit::follow::Rule(kit::follow::kTop, 0, kit::follow::kBottom, 0);
inline constexpr uint32 B_FOLLOW_ALL_SIDES = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP_BOTTOM;
static_assert((B_FOLLOW_LEFT | B_FOLLOW_TOP) == 0x1212);
static_assert(B_FOLLOW_ALL_SIDES == 0x1234);

// Mouse buttons, as bits of the "buttons" field and of GetMouse.
inline constexpr uint32 B_PRIMARY_MOUSE_BUTTON = 0x01;
inline constexpr uint32 B_SECONDARY_MOUSE_BUTTON = 0x02;
inline constexpr uint32 B_TERTIARY_MOUSE_BUTTON = 0x04;

// Modifier keys, as bits of the "modifiers" field.
inline constexpr uint32 B_SHIFT_KEY = 0x00000001;
inline constexpr uint32 B_COMMAND_KEY = 0x00000002;
inline constexpr uint32 B_CONTROL_KEY = 0x00000004;
inline constexpr uint32 B_OPTION_KEY = 0x00000040;

// Event masks and their options (BView::SetMouseEventMask).
inline constexpr uint32 B_POINTER_EVENTS = 0x00000001;
inline constexpr uint32 B_KEYBOARD_EVENTS = 0x00000002;
inline constexpr uint32 B_LOCK_WINDOW_FOCUS = 0x00000001;
inline constexpr uint32 B_SUSPEND_VIEW_FOCUS = 0x00000002;
inline constexpr uint32 B_NO_POINTER_HISTORY = 0x00000004;

// Transit codes of MouseMoved.
inline constexpr uint32 B_ENTERED_VIEW = 0;
inline constexpr uint32 B_INSIDE_VIEW = 1;
inline constexpr uint32 B_EXITED_VIEW = 2;
inline constexpr uint32 B_OUTSIDE_VIEW = 3;

// Keys that are not characters, as the first byte of a key-down.
inline constexpr char B_BACKSPACE = 0x08;
inline constexpr char B_TAB = 0x09;
inline constexpr char B_ENTER = 0x0a;
inline constexpr char B_ESCAPE = 0x1b;
inline constexpr char B_LEFT_ARROW = 0x1c;
inline constexpr char B_RIGHT_ARROW = 0x1d;
inline constexpr char B_UP_ARROW = 0x1e;
inline constexpr char B_DOWN_ARROW = 0x1f;
inline constexpr char B_SPACE = 0x20;
inline constexpr char B_HOME = 0x01;
inline constexpr char B_END = 0x04;
inline constexpr char B_PAGE_UP = 0x0b;
inline constexpr char B_PAGE_DOWN = 0x0c;
inline constexpr char B_DELETE = 0x7f;

}  // namespace pyrewick_kit
