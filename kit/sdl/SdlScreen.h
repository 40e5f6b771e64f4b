// The SDL2 screen: the kit's windows as real windows on the desktop.
//
// One screen thread makes every SDL call: it creates, shows, moves and
// paints the windows and turns SDL's events into the windows' messages.
// Kit windows talk to it through the Screen hooks, which only queue work
// for it and wake it; it never waits on a window. This header includes no
// SDL header.
#pragma once

#include <memory>
#include <string>

#include "kit/screen/Screen.h"

inline namespace pyrewick_kit {

namespace kit {

struct SdlScreenOptions {
    // Every window is drawn this many times larger, with nearest-neighbour
    // pixels; the kit's coordinates are the display's divided by it.
    int32 zoom = 1;
};

class SdlScreen final : public Screen {
public:
    // Opens the display on a new screen thread and installs the screen as
    // the process's (SetScreen). Null with *error set (one line) when there
    // is no display, SDL cannot open it, or a screen is in use already.
    // Uses the X11 video driver when a display is set and SDL_VIDEODRIVER is
    // not. Call once, before any window exists, from the thread that will
    // call Shutdown.
    static SdlScreen* Install(const SdlScreenOptions& options, std::string* error);

    // Closes every window still open on the display, ends the screen thread
    // and SDL's video. Afterwards the hooks do nothing and alerts go to
    // standard error. Call once, after the windows have quit, from the thread
    // that installed the screen; an alert still open is waited for.
    void Shutdown();

    // True while `window` is shown and can be seen: mapped, not minimised
    // and on a display. Any thread.
    bool CanBeSeen(BWindow* window);

    // Screen.
    bigtime_t Now() override;
    bool WindowsPulseThemselves() const override { return true; }
    int32 CurrentWorkspace() override { return 0; }
    BRect Frame() override;
    void WindowCreated(BWindow* window) override;
    void WindowDestroyed(BWindow* window) override;
    void WindowShown(BWindow* window, bool shown) override;
    void WindowFrameChanged(BWindow* window, BRect frame) override;
    void WindowActivated(BWindow* window) override;
    void Present(BWindow* window) override;
    int32 RunAlert(const AlertRequest& request) override;
    BPoint PointerPosition() override;
    uint32 PointerButtons() override;

    struct Impl;
    explicit SdlScreen(std::unique_ptr<Impl> impl);
    ~SdlScreen() override;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace kit

}  // namespace pyrewick_kit
