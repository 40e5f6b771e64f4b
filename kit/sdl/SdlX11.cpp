// The X11 side of the SDL screen: the connection to the X server, whether a
// window manager runs, and where the pointer is on the display, asked of
// the X server. SDL's motion events
// are relative to where their window was at that instant, which a drag keeps
// changing, and SDL drops those that repeat the last position in the window,
// as steps do once a dragged window has caught up with the pointer; its
// global pointer state can lag behind synthetic input. Kept apart because
// Xlib's headers define many plain names.
#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include "kit/sdl/SdlScreenImpl.h"

inline namespace pyrewick_kit {

namespace kit {

namespace {

Display* X11DisplayOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

XErrorHandler gEarlierHandler = nullptr;

// A window manager may destroy its frame of a window between SDL's asking
// for it and SDL's using it (a full-screen window closed, say); Xlib's
// default answer to that BadWindow is to end the process.
int IgnoreVanishedWindows(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
    return gEarlierHandler ? gEarlierHandler(display, error) : 0;
}

}  // namespace

void SurviveVanishedX11Windows() {
    if (const char* driver = SDL_GetCurrentVideoDriver(); !driver || SDL_strcmp(driver, "x11") != 0) return;
    const XErrorHandler earlier = XSetErrorHandler(IgnoreVanishedWindows);
    if (earlier != IgnoreVanishedWindows) gEarlierHandler = earlier;
}

int X11ConnectionDescriptor(SDL_Window* window) {
    Display* display = X11DisplayOf(window);
    return display ? ConnectionNumber(display) : -1;
}

bool QueryX11Pointer(SDL_Window* window, int32* x, int32* y) {
    Display* display = X11DisplayOf(window);
    if (!display) return false;
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX, &windowY,
                       &mask))
        return false;
    *x = rootX;
    *y = rootY;
    return true;
}

bool X11HasWindowManager(SDL_Window* window) {
    Display* display = X11DisplayOf(window);
    if (!display) return true;
    // A manager that follows the desktop conventions names its own window
    // in this property of the root.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int got = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                       &type, &format, &count, &after, &data);
    const bool found = got == Success && type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return found;
}

}  // namespace kit

}  // namespace pyrewick_kit
