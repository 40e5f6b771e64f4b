// The SDL2 screen: the kit's windows as real windows on the desktop.
//
// One screen thread makes every SDL call: it creates, shows, moves and
// paints the windows and turns SDL's events into the windows' messages.
// Kit windows talk to it through the Screen hooks, which only queue work
// for it and wake it; it never waits on a window. This header includes no
// SDL header.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kit/screen/Screen.h"

inline namespace pyrewick_kit {

namespace kit {

struct SdlScreenOptions {
    // Every window opens this many times larger, with nearest-neighbour
    // pixels. Positions stay display pixels; sizes stay the content's.
    int32 zoom = 1;
};

// Input that a window's owner may take before the window hears of it: a
// key pressed in the window, or a double-click of the primary button.
struct ScreenInput {
    enum class Kind { Key, DoubleClick };
    Kind kind = Kind::Key;
    BWindow* window = nullptr;
    std::string title;  // the window's
    // Key: its text as the window would get it ("" for a function key),
    // the keypad's plus and minus as "+" and "-".
    std::string bytes;
    int32 functionKey = 0;  // 1 to 12 for F1 to F12
    uint32 modifiers = 0;
};

// Answers true to take the input: the window then never gets it. Runs on
// the screen thread, so it must not wait for a window.
using InputHook = std::function<bool(const ScreenInput&)>;

inline constexpr int32 kMaxWindowZoom = 8;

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
    // that installed the screen.
    void Shutdown();

    // True while `window` is shown and can be seen: mapped, not minimised
    // and on a display. Any thread.
    bool CanBeSeen(BWindow* window);

    // Installs the hook that sees input before the windows do. Call it
    // before the windows it cares for open. Any thread.
    void SetInputHook(InputHook hook);
    // Shows `window` `zoom` times larger (1 to kMaxWindowZoom), keeping its
    // centre where it was as far as the display allows; the window hears
    // of its new left-top as of any move. Ignored in full screen. Any
    // thread; done on the screen thread soon after.
    void ZoomWindow(BWindow* window, int32 zoom);
    // The zoom `window` is shown at (the windowed one while in full screen);
    // 0 for a window the screen does not know. Any thread.
    int32 WindowZoomOf(BWindow* window);
    // Full screen on the window's display: the content enlarged the largest
    // whole number of times that fits, centred on black; the window's frame
    // keeps its windowed position. Toggled. Any thread.
    void ToggleFullScreen(BWindow* window);
    bool IsFullScreen(BWindow* window);

    // Screen.
    bigtime_t Now() override;
    bool WindowsPulseThemselves() const override { return true; }
    int32 CurrentWorkspace() override { return 0; }
    BRect Frame() override;
    int32 WindowZoom() const override;
    void WindowCreated(BWindow* window) override;
    void WindowDestroyed(BWindow* window) override;
    void WindowShown(BWindow* window, bool shown) override;
    void WindowFrameChanged(BWindow* window, BRect frame) override;
    void WindowActivated(BWindow* window) override;
    void Present(BWindow* window) override;
    bool AlertsAsWindows() override;
    int32 RunAlert(const AlertRequest& request) override;
    std::string ClipboardText() override;
    void SetClipboardText(const std::string& text) override;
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
