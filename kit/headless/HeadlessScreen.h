// The headless screen: a virtual screen in memory, for tests and for
// rendering without a display.
//
// What it offers:
//  - windows with frames on a virtual screen of a fixed size, in stacking
//    order; their content can be read (ReadContent);
//  - a workspace model that tests switch (SwitchWorkspace);
//  - pointer and key input injected by tests (MouseDown, KeyDown, ...);
//  - a clock: the real one (windows pulse themselves), or a virtual one that
//    only StepPulse advances, pulsing every window once per step, each pulse
//    finished before StepPulse returns; RunPulses runs a whole series of
//    steps on one window's own thread;
//  - alerts written to standard error, answered at once with the first
//    button, and kept for tests to read;
//  - an observer of every bitmap a view draws (the frame dump).
// It never draws a window on its own: views draw when they are invalidated,
// or when Expose() asks for it.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "kit/interface/Rect.h"
#include "kit/screen/Screen.h"

inline namespace pyrewick_kit {

namespace kit {

class HeadlessScreen : public Screen {
public:
    enum class Clock { Real, Virtual };

    explicit HeadlessScreen(Clock clock = Clock::Virtual, bigtime_t start = 0,
                            BRect frame = BRect(0, 0, 1919, 1079));

    // Installs a new headless screen as the process's screen and returns it;
    // null if a screen is in use already. Call before any window exists.
    static HeadlessScreen* Install(Clock clock, bigtime_t start);
    // The current screen when it is headless, else null.
    static HeadlessScreen* Current();

    // Screen.
    bigtime_t Now() override;
    bool WindowsPulseThemselves() const override { return clock_ == Clock::Real; }
    int32 CurrentWorkspace() override;
    BRect Frame() override { return frame_; }
    void WindowCreated(BWindow* window) override;
    void WindowDestroyed(BWindow* window) override;
    void WindowShown(BWindow* window, bool shown) override;
    void WindowFrameChanged(BWindow* window, BRect frame) override;
    void WindowActivated(BWindow* window) override;
    void Present(BWindow* window) override;
    void BitmapDrawn(BWindow* window, const BBitmap* bitmap) override;
    bool AlertsAsWindows() override;
    int32 RunAlert(const AlertRequest& request) override;
    BPoint PointerPosition() override;
    uint32 PointerButtons() override;

    // Virtual clock: advances it by `interval`, then sends one pulse to every
    // shown window with a pulse rate and waits until each has handled it.
    // Call from a thread that holds no window lock.
    void StepPulse(bigtime_t interval);
    // Virtual clock: `count` steps of `interval` for `window` alone, all run
    // on the window's own thread, which stays locked throughout: before
    // each pulse k, `beforePulse(k)`; then the clock advances and the
    // window pulses; then `afterPulse(k)`. Either returning false stops the
    // series. The pulses and their frames are those of StepPulse, but the
    // calling thread waits once for the series, not once per pulse, so a
    // pulse costs no thread hand-over. Messages posted to the window
    // meanwhile wait until the series ends. Returns the number of pulses
    // made, or -1 when the window has quit. Call from a thread that holds
    // no window lock.
    int64 RunPulses(BWindow* window, int64 count, bigtime_t interval,
                    const std::function<bool(int64)>& beforePulse,
                    const std::function<bool(int64)>& afterPulse);
    // Moves the virtual clock without pulsing.
    void SetClock(bigtime_t now);

    // Waits until `window` has handled every message queued to it, including
    // those it queued to itself meanwhile. False if the window has quit.
    // Call from a thread that holds no window lock.
    static bool WaitUntilIdle(BWindow* window);

    // Workspaces: shows workspace `index` (0..31); every window hears of the
    // old one deactivated and the new one activated.
    void SwitchWorkspace(int32 index);
    // Puts a window on a set of workspaces; it hears WorkspacesChanged.
    void SetWindowWorkspaces(BWindow* window, uint32 workspaces);

    // Windows, topmost last.
    std::vector<BWindow*> Windows();
    // The topmost shown window titled `title`, or null.
    BWindow* FindWindow(const char* title);
    // The topmost shown window under a screen point, or null.
    BWindow* WindowAt(BPoint screenPoint);
    // Copies a window's content (0xAARRGGBB words, rows top to bottom). False
    // if the window has quit.
    static bool ReadContent(BWindow* window, std::vector<uint32>* pixels, int32* width, int32* height);
    // Number of times a window presented new content.
    int32 PresentCount(BWindow* window);
    // Asks every view of the window to draw again.
    static void Expose(BWindow* window);

    // Input. Pointer events go to the window under the point, or to the one
    // that took the press while buttons are held. `clicks` counts the
    // presses of a double (2) or triple click.
    void MouseDown(BPoint screenPoint, uint32 buttons, uint32 modifiers = 0, int32 clicks = 1);
    void MouseUp(BPoint screenPoint, uint32 buttonsLeft = 0, uint32 modifiers = 0);
    void MouseMoved(BPoint screenPoint, uint32 modifiers = 0);
    // A key press (down and up) delivered to `window`.
    static void KeyPress(BWindow* window, const char* bytes, uint32 modifiers = 0);

    // Every bitmap a view draws, as it is drawn (window thread, window locked).
    void SetBitmapObserver(std::function<void(BWindow*, const BBitmap*)> observer);

    // Alerts shown so far; the answer the next ones give.
    std::vector<AlertRequest> Alerts();
    void ClearAlerts();
    void SetAlertAnswer(int32 button);
    // When false, alerts are not written to standard error.
    void SetAlertsEcho(bool echo);
    // Shows the alerts to come as kit windows, which tests read and press
    // like any window, instead of answering them.
    void SetAlertsAsWindows(bool windows);

private:
    struct WindowState {
        BWindow* window;
        BRect frame;
        bool shown;
        int32 presents;
    };
    WindowState* Find(BWindow* window);
    void DeliverPointer(uint32 what, BPoint screenPoint, uint32 modifiers, int32 clicks = 1);

    std::mutex mutex_;
    const Clock clock_;
    bigtime_t now_;
    BRect frame_;
    int32 workspace_ = 0;
    std::vector<WindowState> windows_;
    BWindow* pointerOwner_ = nullptr;
    BPoint pointer_;
    uint32 buttons_ = 0;
    std::function<void(BWindow*, const BBitmap*)> bitmapObserver_;
    std::vector<AlertRequest> alerts_;
    bool alertsAsWindows_ = false;
    int32 alertAnswer_ = 0;
    bool alertsEcho_ = true;
};

}  // namespace kit

}  // namespace pyrewick_kit
