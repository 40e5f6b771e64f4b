// What a screen back end tells the kit's windows: input and window-manager
// events, turned into messages posted to the window and handled on its own
// thread. Any thread may call these; each returns B_BAD_VALUE when the window
// has quit.
//
// Mouse positions are in screen coordinates; the window converts them to
// its own and routes them to the view under the pointer, or to the view that
// holds the pointer (SetMouseEventMask) while buttons are down.
#pragma once

#include "kit/interface/Point.h"
#include "kit/support/SupportDefs.h"

inline namespace pyrewick_kit {

class BWindow;

namespace kit {

status_t DeliverMouseDown(BWindow* window, BPoint screenPoint, uint32 buttons, uint32 modifiers,
                          int32 clicks = 1);
status_t DeliverMouseUp(BWindow* window, BPoint screenPoint, uint32 buttons, uint32 modifiers);
status_t DeliverMouseMoved(BWindow* window, BPoint screenPoint, uint32 buttons, uint32 modifiers);
// `bytes` is the key's UTF-8 text or one of the key codes of InterfaceDefs.h
// (B_ESCAPE, B_TAB, arrows, ...); modifiers use B_COMMAND_KEY and the like.
status_t DeliverKeyDown(BWindow* window, const char* bytes, uint32 modifiers);
status_t DeliverKeyUp(BWindow* window, const char* bytes, uint32 modifiers);
// The user asked to close the window (its close box, the window manager).
status_t DeliverCloseRequest(BWindow* window);
// The window manager moved the window to `leftTop` (screen coordinates).
status_t DeliverWindowMoved(BWindow* window, BPoint leftTop);
status_t DeliverWindowActivated(BWindow* window, bool active);
status_t DeliverWorkspaceActivated(BWindow* window, int32 workspace, bool active);
status_t DeliverWorkspacesChanged(BWindow* window, uint32 oldWorkspaces, uint32 newWorkspaces);

}  // namespace kit

namespace kit {
// The window's content was lost (first mapped, uncovered): every view is
// drawn again. The headless screen never sends it on its own.
status_t DeliverExpose(BWindow* window);
// The user resized the window: its new size in its own coordinates
// (Width(), Height()).
status_t DeliverWindowResized(BWindow* window, float width, float height);
// The window's content now shows `scale` times larger, at `pinnedOrigin`
// (screen pixels) when given, else at the frame's left-top.
status_t DeliverContentPlacement(BWindow* window, int32 scale, const BPoint* pinnedOrigin);
}  // namespace kit

}  // namespace pyrewick_kit
