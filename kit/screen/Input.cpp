/*
 * Turns each screen event into a message carrying its details as named fields and posts it to the
 * window, whose own thread acts on it later. Mouse and key events go through two shared helpers
 * that also stamp the time. Nothing here changes the window directly, so the status returned tells
 * whether posting worked, not what the window did with the event.
 */
#include "kit/screen/Input.h"

#include "kit/app/AppDefs.h"
#include "kit/interface/Window.h"
#include "kit/kernel/OS.h"

inline namespace pyrewick_kit {

namespace kit {
namespace {

status_t PostMouse(BWindow* window, uint32 what, BPoint screenPoint, uint32 buttons, uint32 modifiers,
                   int32 clicks) {
    BMessage message(what);
    // Left in screen coordinates, since the window's origin and scale belong to its own thread and
    // may change before the message is handled.
    message.AddPoint("screen_where", screenPoint);
    // The cast keeps all 32 bits, so the reader gets the same mask back by casting to uint32.
    message.AddInt32("buttons", static_cast<int32>(buttons));
    message.AddInt32("modifiers", static_cast<int32>(modifiers));
    // Stamped when posted, so time spent waiting in the queue does not shift the event.
    message.AddInt64("when", real_time_clock_usecs());
    // Releases and moves pass 0 and so carry no such field; a press carries 1 unless its caller
    // says otherwise.
    if (clicks > 0) message.AddInt32("clicks", clicks);
    return window->PostMessage(&message);
}

status_t PostKey(BWindow* window, uint32 what, const char* bytes, uint32 modifiers) {
    // Rejects null before it reaches the string field; an empty string is still posted.
    if (!bytes) return B_BAD_VALUE;
    BMessage message(what);
    message.AddString("bytes", bytes);
    message.AddInt32("modifiers", static_cast<int32>(modifiers));
    message.AddInt64("when", real_time_clock_usecs());
    return window->PostMessage(&message);
}

}  // namespace

status_t DeliverMouseDown(BWindow* window, BPoint screenPoint, uint32 buttons, uint32 modifiers,
                          int32 clicks) {
    return PostMouse(window, B_MOUSE_DOWN, screenPoint, buttons, modifiers, clicks);
}

status_t DeliverMouseUp(BWindow* window, BPoint screenPoint, uint32 buttons, uint32 modifiers) {
    return PostMouse(window, B_MOUSE_UP, screenPoint, buttons, modifiers, 0);
}

status_t DeliverMouseMoved(BWindow* window, BPoint screenPoint, uint32 buttons, uint32 modifiers) {
    return PostMouse(window, B_MOUSE_MOVED, screenPoint, buttons, modifiers, 0);
}

status_t DeliverKeyDown(BWindow* window, const char* bytes, uint32 modifiers) {
    return PostKey(window, B_KEY_DOWN, bytes, modifiers);
}

status_t DeliverKeyUp(BWindow* window, const char* bytes, uint32 modifiers) {
    return PostKey(window, B_KEY_UP, bytes, modifiers);
}

// Only posts the request: the window is still open when this returns, and a B_OK does not mean
// that it will close.
status_t DeliverCloseRequest(BWindow* window) {
    return window->PostMessage(B_QUIT_REQUESTED);
}

status_t DeliverWindowMoved(BWindow* window, BPoint leftTop) {
    BMessage message(B_WINDOW_MOVED);
    message.AddPoint("where", leftTop);
    return window->PostMessage(&message);
}

status_t DeliverWindowActivated(BWindow* window, bool active) {
    BMessage message(B_WINDOW_ACTIVATED);
    message.AddBool("active", active);
    return window->PostMessage(&message);
}

status_t DeliverWorkspaceActivated(BWindow* window, int32 workspace, bool active) {
    BMessage message(B_WORKSPACE_ACTIVATED);
    message.AddInt32("workspace", workspace);
    message.AddBool("active", active);
    return window->PostMessage(&message);
}

status_t DeliverWorkspacesChanged(BWindow* window, uint32 oldWorkspaces, uint32 newWorkspaces) {
    BMessage message(B_WORKSPACES_CHANGED);
    // Workspace 31 sets the top bit, so its mask travels as a negative int32 and must be read back
    // as unsigned.
    message.AddInt32("old", static_cast<int32>(oldWorkspaces));
    message.AddInt32("new", static_cast<int32>(newWorkspaces));
    return window->PostMessage(&message);
}

status_t DeliverExpose(BWindow* window) {
    return window->PostMessage(kExposeMessage);
}

status_t DeliverWindowResized(BWindow* window, float width, float height) {
    BMessage message(B_WINDOW_RESIZED);
    message.AddFloat("width", width);
    message.AddFloat("height", height);
    return window->PostMessage(&message);
}

status_t DeliverContentPlacement(BWindow* window, int32 scale, const BPoint* pinnedOrigin) {
    BMessage message(kPlacementMessage);
    message.AddInt32("scale", scale);
    // A missing field is how the window learns that the content is not pinned; an origin of (0, 0)
    // is a real position and is sent.
    if (pinnedOrigin) message.AddPoint("origin", *pinnedOrigin);
    return window->PostMessage(&message);
}

}  // namespace kit

}  // namespace pyrewick_kit
