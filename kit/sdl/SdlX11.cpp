// The X11 side of the SDL screen: pointer motion as X reports it. SDL's own
// motion events are relative to where their window was at that instant,
// which a drag keeps changing, and SDL drops those that repeat the last
// position in the window, as every step does once a dragged window has
// caught up with the pointer; its global pointer state can lag behind
// synthetic input. X's events carry the exact root position. Kept apart
// because Xlib's headers define many plain names.
#include <SDL_syswm.h>

#include <cstring>
#include <cstdio>

#include "kit/sdl/SdlScreenImpl.h"

namespace kit {

bool WatchX11Pointer() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return false;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return true;
}

unsigned long X11WindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
}

bool X11MotionOf(const SDL_Event& event, unsigned long* window, int32* x, int32* y) {
    const SDL_SysWMmsg* message = event.syswm.msg;
    if (message) fprintf(stderr, "DEBUG syswm type %d\n", message->msg.x11.event.type);
    if (!message || message->subsystem != SDL_SYSWM_X11 || message->msg.x11.event.type != MotionNotify)
        return false;
    const XMotionEvent& motion = message->msg.x11.event.xmotion;
    *window = motion.window;
    *x = motion.x_root;
    *y = motion.y_root;
    return true;
}

bool X11PointerOf(const SDL_Event& event, int32* x, int32* y) {
    const SDL_SysWMmsg* message = event.syswm.msg;
    if (!message || message->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& xevent = message->msg.x11.event;
    switch (xevent.type) {
        case MotionNotify:
            *x = xevent.xmotion.x_root;
            *y = xevent.xmotion.y_root;
            return true;
        case ButtonPress:
        case ButtonRelease:
            *x = xevent.xbutton.x_root;
            *y = xevent.xbutton.y_root;
            return true;
        case EnterNotify:
        case LeaveNotify:
            *x = xevent.xcrossing.x_root;
            *y = xevent.xcrossing.y_root;
            return true;
        default: return false;
    }
}

}  // namespace kit
