// The screen: the one contract between the kit and a display back end.
//
// The kit's windows, alerts and clock go through the current Screen. Two
// back ends implement it: kit/headless (virtual screen, for tests and
// offline rendering) and kit/sdl (real windows). The kit knows neither: a
// process sets its screen once, before it creates any window, and a process
// that never sets one gets the fallback screen a back end registered (the
// headless one, on the real clock) on first use.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/interface/Rect.h"
#include "kit/support/SupportDefs.h"

inline namespace pyrewick_kit {

class BBitmap;
class BWindow;

namespace kit {

struct AlertRequest {
    std::string title;
    std::string text;
    std::vector<std::string> buttons;
    int32 type;  // alert_type
};

class Screen {
public:
    virtual ~Screen() = default;

    // The clock read by real_time_clock_usecs(). Any thread.
    virtual bigtime_t Now() = 0;
    // True when windows time their own pulses on the real clock; false when
    // the back end's driver steps them (virtual clock). Any thread.
    virtual bool WindowsPulseThemselves() const = 0;
    // Index of the workspace being shown. Any thread.
    virtual int32 CurrentWorkspace() = 0;
    // The screen's area in screen coordinates. Any thread.
    virtual BRect Frame() = 0;
    // How many times larger a new window's content is shown (a window's
    // size stays that of its content; positions are screen pixels). Any
    // thread.
    virtual int32 WindowZoom() const { return 1; }

    // Window life: called by BWindow on the thread that makes the change,
    // with the window locked (or not yet running). The back end must not call
    // back into the window from these.
    virtual void WindowCreated(BWindow* window) = 0;
    virtual void WindowDestroyed(BWindow* window) = 0;
    virtual void WindowShown(BWindow* window, bool shown) = 0;
    virtual void WindowFrameChanged(BWindow* window, BRect frame) = 0;
    virtual void WindowActivated(BWindow* window) { (void)window; }

    // The window's content changed; it is in window->Content(). Window
    // thread, window locked.
    virtual void Present(BWindow* window) = 0;

    // A view of `window` drew `bitmap`. Window thread, window locked. The
    // headless back end hands it to an observer (the frame dump).
    virtual void BitmapDrawn(BWindow* window, const BBitmap* bitmap) {
        (void)window;
        (void)bitmap;
    }

    // True when alerts are shown as kit windows on this screen (BAlert
    // then draws them); otherwise RunAlert answers them. Any thread.
    virtual bool AlertsAsWindows() { return true; }
    // Answers an alert that is not shown as a window (a test screen's
    // answer, a line on standard error): the index of the button chosen.
    // Any thread.
    virtual int32 RunAlert(const AlertRequest& request) = 0;

    // The desktop's clipboard, as text. Any thread. By default the
    // process's own.
    virtual std::string ClipboardText();
    virtual void SetClipboardText(const std::string& text);

    // The pointer position in screen coordinates and the buttons held.
    virtual BPoint PointerPosition() = 0;
    virtual uint32 PointerButtons() = 0;
};

// The current screen; makes the fallback one on first use when none was
// installed. Any thread.
Screen& CurrentScreen();

// Makes the screen of a process that installs none.
using ScreenMaker = std::unique_ptr<Screen> (*)();
// Registers the fallback screen's maker, replacing any earlier one. A back
// end calls it while its library loads, before any thread asks for a screen.
// Returns true, so that it can initialise a constant.
bool RegisterFallbackScreen(ScreenMaker make);

// Installs the screen for the rest of the process. Call it once, before any
// window exists; returns false (and keeps the old one) otherwise.
bool SetScreen(std::unique_ptr<Screen> screen);

// A hook of the program that runs the screen: it runs on a pulsing window's
// thread, with the window locked, just before each pulse calls the views'
// Pulse(), so that what a pulse shows is made in step with it (the live host
// hands the plug-in its spectrum there). It must not lock another window.
using FrameHook = std::function<void(BWindow& window)>;
// Sets the hook; an empty one removes it. Once it returns, no call of the old
// hook is running or will start. Any thread but a window's.
void SetFrameHook(FrameHook hook);
// Runs the hook, when one is set. Kit internal: BWindow's pulse.
void RunFrameHook(BWindow& window);

}  // namespace kit

}  // namespace pyrewick_kit
