// The X11 side of the SDL screen: where the pointer was on the display when
// X reported it. SDL's own pointer events are relative to where their window
// was at that instant, which a drag keeps changing, and its global pointer
// state can lag behind synthetic input; X's events carry the exact root
// position. Kept apart because Xlib's headers define many plain names.
#include <SDL_syswm.h>

#include <cstring>

#include "kit/sdl/SdlScreenImpl.h"

namespace kit {

bool WatchX11Pointer() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return false;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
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
