// The system's message codes.
#pragma once

#include "kit/support/SupportDefs.h"

// Being inline, the namespace lets code use these names without a qualifier.
inline namespace pyrewick_kit {

// BLooper::DispatchMessage treats this code specially only when the target is the looper itself:
// it then asks QuitRequested. Sent to another handler, it reaches that handler's MessageReceived
// like any other message.
inline constexpr uint32 B_QUIT_REQUESTED = FourCC("_QRQ");
inline constexpr uint32 B_PULSE = FourCC("_PUL");
inline constexpr uint32 B_MOUSE_DOWN = FourCC("_MDN");
inline constexpr uint32 B_MOUSE_UP = FourCC("_MUP");
inline constexpr uint32 B_MOUSE_MOVED = FourCC("_MMV");
inline constexpr uint32 B_KEY_DOWN = FourCC("_KYD");
inline constexpr uint32 B_KEY_UP = FourCC("_KYU");
inline constexpr uint32 B_WINDOW_ACTIVATED = FourCC("_ACT");
inline constexpr uint32 B_WINDOW_MOVED = FourCC("_WMV");
inline constexpr uint32 B_WINDOW_RESIZED = FourCC("_WRS");
inline constexpr uint32 B_WORKSPACES_CHANGED = FourCC("_WCG");
inline constexpr uint32 B_WORKSPACE_ACTIVATED = FourCC("_WAC");
inline constexpr uint32 B_VIEW_RESIZED = FourCC("_VRS");

namespace kit {
// The screen lost a window's content: every view is drawn again.
inline constexpr uint32 kExposeMessage = FourCC("_EXP");
inline constexpr uint32 kPlacementMessage = FourCC("_PLC");
}  // namespace kit

}  // namespace pyrewick_kit
