// Headless screen back end.
//
// Limits: no real display, no window manager; windows never overlap in any
// way that matters except for pointer hit tests (topmost shown window
// wins). Depends on nothing but the kit's core.
// Implements: clock (real or virtual), workspaces, window registry and
// frames, content read-back, injected pointer and keys, alerts, bitmap
// observer.
#include "kit/headless/HeadlessScreen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "kit/app/AppDefs.h"
#include "kit/interface/Window.h"
#include "kit/kernel/OS.h"
#include "kit/screen/Input.h"

inline namespace pyrewick_kit {

namespace kit {
namespace {

constexpr uint32 kIdleProbe = FourCC("_IDL");
// TaskHandler runs its task on whatever message reaches it, so this code is never compared here.
constexpr uint32 kRunPulses = FourCC("_RUN");

// Runs a task when its message reaches it, on its window's thread.
class TaskHandler : public BHandler {
public:
    // Keeps a reference, so the function must outlive the handler. RunPulses holds both on its
    // stack.
    explicit TaskHandler(const std::function<void()>& task) : BHandler("pulse series"), task_(task) {}
    void MessageReceived(BMessage*) override { task_(); }

private:
    const std::function<void()>& task_;
};

std::unique_ptr<Screen> MakeRealClockScreen() {
    return std::make_unique<HeadlessScreen>(HeadlessScreen::Clock::Real);
}

// A process that installs no screen (a foreign host of the add-on) gets a
// headless one on the real clock.
[[maybe_unused]] const bool kFallbackRegistered = RegisterFallbackScreen(MakeRealClockScreen);

}  // namespace

// `start` matters only to the virtual clock; with the real one, Now() does not read now_.
HeadlessScreen::HeadlessScreen(Clock clock, bigtime_t start, BRect frame)
    : clock_(clock), now_(start), frame_(frame) {}

HeadlessScreen* HeadlessScreen::Install(Clock clock, bigtime_t start) {
    auto screen = std::make_unique<HeadlessScreen>(clock, start);
    // Taken before the move empties `screen`; it is returned only if SetScreen accepted the new
    // screen.
    HeadlessScreen* raw = screen.get();
    return SetScreen(std::move(screen)) ? raw : nullptr;
}

HeadlessScreen* HeadlessScreen::Current() {
    // The pointer form of the cast yields null for another kind of screen, where the reference
    // form would throw.
    return dynamic_cast<HeadlessScreen*>(&CurrentScreen());
}

bigtime_t HeadlessScreen::Now() {
    // clock_ is const and needs no lock, while now_ can be changed by another thread.
    if (clock_ == Clock::Real) return SystemClockMicroseconds();
    std::lock_guard<std::mutex> guard(mutex_);
    return now_;
}

int32 HeadlessScreen::CurrentWorkspace() {
    std::lock_guard<std::mutex> guard(mutex_);
    return workspace_;
}

// Call with mutex_ held, and drop the result before releasing it: adding, removing or reordering
// windows can make it point at another entry or at none.
HeadlessScreen::WindowState* HeadlessScreen::Find(BWindow* window) {
    for (WindowState& state : windows_)
        if (state.window == window) return &state;
    return nullptr;
}

void HeadlessScreen::WindowCreated(BWindow* window) {
    std::lock_guard<std::mutex> guard(mutex_);
    // The end of the list is the top of the stack. A new window starts on top but hidden, so hit
    // tests pass over it until it is shown.
    windows_.push_back({window, window->Frame(), false, 0});
}

void HeadlessScreen::WindowDestroyed(BWindow* window) {
    std::lock_guard<std::mutex> guard(mutex_);
    std::erase_if(windows_, [&](const WindowState& state) { return state.window == window; });
    // Otherwise a window destroyed during a press would still be the target of later pointer
    // events.
    if (pointerOwner_ == window) pointerOwner_ = nullptr;
}

void HeadlessScreen::WindowShown(BWindow* window, bool shown) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (WindowState* state = Find(window)) state->shown = shown;
}

void HeadlessScreen::WindowFrameChanged(BWindow* window, BRect frame) {
    std::lock_guard<std::mutex> guard(mutex_);
    // This copy of the frame lets hit tests run under mutex_ alone, without locking the window.
    if (WindowState* state = Find(window)) state->frame = frame;
}

void HeadlessScreen::WindowActivated(BWindow* window) {
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = std::find_if(windows_.begin(), windows_.end(),
                              [&](const WindowState& state) { return state.window == window; });
    // Moves the window to the top and keeps the order of the others: activating A in A, B, C gives
    // B, C, A.
    if (found != windows_.end()) std::rotate(found, found + 1, windows_.end());
}

void HeadlessScreen::Present(BWindow* window) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (WindowState* state = Find(window)) ++state->presents;
}

void HeadlessScreen::BitmapDrawn(BWindow* window, const BBitmap* bitmap) {
    std::function<void(BWindow*, const BBitmap*)> observer;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Copied so that it can run with mutex_ released; an observer that calls back into this
        // screen would otherwise block on the mutex its own thread holds.
        observer = bitmapObserver_;
    }
    if (observer) observer(window, bitmap);
}

int32 HeadlessScreen::RunAlert(const AlertRequest& request) {
    std::lock_guard<std::mutex> guard(mutex_);
    alerts_.push_back(request);
    if (alertsEcho_) std::fprintf(stderr, "%s: %s\n", request.title.c_str(), request.text.c_str());
    const int32 buttons = static_cast<int32>(request.buttons.size());
    // The preset answer is fitted to the alert's buttons: 5 with three buttons gives 2. The inner
    // max keeps the upper bound at 0 when there are no buttons, since std::clamp needs low <=
    // high.
    return std::clamp(alertAnswer_, 0, std::max(0, buttons - 1));
}

BPoint HeadlessScreen::PointerPosition() {
    std::lock_guard<std::mutex> guard(mutex_);
    return pointer_;
}

uint32 HeadlessScreen::PointerButtons() {
    std::lock_guard<std::mutex> guard(mutex_);
    return buttons_;
}

void HeadlessScreen::StepPulse(bigtime_t interval) {
    std::vector<BWindow*> shown;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // The clock moves before any pulse goes out, so a window that calls Now() while pulsing
        // sees the new time. The list is copied because such calls need mutex_, which must be free
        // by then.
        now_ += interval;
        for (const WindowState& state : windows_)
            if (state.shown) shown.push_back(state.window);
    }
    // A window that quit meanwhile just refuses the message.
    for (BWindow* window : shown) window->PostMessageAndWait(BMessage(B_PULSE));
}

// Attaches a temporary handler to the window and posts it a single message; the whole loop runs
// while the window handles that message.
int64 HeadlessScreen::RunPulses(BWindow* window, int64 count, bigtime_t interval,
                                const std::function<bool(int64)>& beforePulse,
                                const std::function<bool(int64)>& afterPulse) {
    int64 pulses = 0;
    const std::function<void()> series = [&] {
        BMessage pulse(B_PULSE);
        // beforePulse is not asked once `count` is reached. If it refuses k = 2, two pulses have
        // been made and the result is 2.
        while (pulses < count && beforePulse(pulses)) {
            {
                // Held for the clock step only, as the pulse and both callbacks may call Now(),
                // which takes mutex_ again.
                std::lock_guard<std::mutex> guard(mutex_);
                now_ += interval;
            }
            // Dispatched directly, because a posted pulse would have to wait behind the message
            // being handled now.
            window->DispatchMessage(&pulse, window);
            // The pulse just made counts even when afterPulse ends the series: refusing k = 0
            // gives 1.
            if (!afterPulse(pulses++)) return;
        }
    };
    TaskHandler handler(series);
    // The handler must belong to the window before a message is addressed to it. A failed lock
    // means there is no window left to pulse.
    if (!window->Lock()) return -1;
    window->AddHandler(&handler);
    window->Unlock();
    const status_t status = window->PostMessageAndWait(BMessage(kRunPulses), &handler);
    // A window that quit meanwhile let go of its handlers as it went.
    if (window->Lock()) {
        // The handler lives on this stack, so the window must let go of it before this method
        // returns.
        window->RemoveHandler(&handler);
        window->Unlock();
    }
    return status == B_OK ? pulses : -1;
}

void HeadlessScreen::SetClock(bigtime_t now) {
    std::lock_guard<std::mutex> guard(mutex_);
    now_ = now;
}

bool HeadlessScreen::WaitUntilIdle(BWindow* window) {
    for (;;) {
        if (window->PostMessageAndWait(BMessage(kIdleProbe)) != B_OK) return false;
        // Handling the earlier messages may have queued new ones behind the probe, so another
        // round is made until the count is 0. A negative count is taken as a window that has quit.
        const int32 queued = window->CountQueuedMessages();
        if (queued < 0) return false;
        if (queued == 0) return true;
    }
}

void HeadlessScreen::SwitchWorkspace(int32 index) {
    std::vector<BWindow*> windows;
    int32 old;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        old = workspace_;
        // Keeps the low five bits, so 33 becomes 1 and -1 becomes 31.
        workspace_ = index & 31;
        if (old == workspace_) return;
        for (const WindowState& state : windows_) windows.push_back(state.window);
    }
    // Runs with mutex_ released, so a window may call CurrentWorkspace() in response. It gets the
    // new workspace even while it is being told that the old one is deactivated.
    for (BWindow* window : windows) {
        DeliverWorkspaceActivated(window, old, false);
        DeliverWorkspaceActivated(window, index & 31, true);
    }
}

void HeadlessScreen::SetWindowWorkspaces(BWindow* window, uint32 workspaces) {
    if (!window->Lock()) return;
    const uint32 old = window->Workspaces();
    // The lock covers only the reading of the old set; it is released before the change is
    // delivered.
    window->Unlock();
    DeliverWorkspacesChanged(window, old, workspaces);
}

// A snapshot: the pointers do not keep the windows alive.
std::vector<BWindow*> HeadlessScreen::Windows() {
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<BWindow*> out;
    for (const WindowState& state : windows_) out.push_back(state.window);
    return out;
}

// Works in two steps, because a title needs its window's lock. Window threads enter this screen
// with their window locked, so taking a window lock while holding mutex_ could deadlock.
BWindow* HeadlessScreen::FindWindow(const char* title) {
    std::vector<BWindow*> candidates;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
            if (it->shown) candidates.push_back(it->window);
    }
    for (BWindow* window : candidates) {
        if (!window->Lock()) continue;
        const bool match = std::strcmp(window->Title(), title) == 0;
        window->Unlock();
        if (match) return window;
    }
    return nullptr;
}

BWindow* HeadlessScreen::WindowAt(BPoint screenPoint) {
    std::lock_guard<std::mutex> guard(mutex_);
    // Walks from the end, where the topmost window is, so the first hit wins.
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
        if (it->shown && it->frame.Contains(screenPoint)) return it->window;
    return nullptr;
}

bool HeadlessScreen::ReadContent(BWindow* window, std::vector<uint32>* pixels, int32* width, int32* height) {
    // One lock spans all the copies, so the pixels and the size belong together. Null outputs are
    // skipped.
    if (!window->Lock()) return false;
    if (pixels) *pixels = window->Content();
    if (width) *width = window->ContentWidth();
    if (height) *height = window->ContentHeight();
    window->Unlock();
    return true;
}

// A window that is not registered also gives 0.
int32 HeadlessScreen::PresentCount(BWindow* window) {
    std::lock_guard<std::mutex> guard(mutex_);
    WindowState* state = Find(window);
    return state ? state->presents : 0;
}

void HeadlessScreen::Expose(BWindow* window) {
    DeliverExpose(window);
}

// Picks the target and updates the press owner under mutex_, then delivers with it released, so
// the window may query the pointer while handling the event. The callers set buttons_ beforehand,
// since its value is both sent along and used to decide when a press ends.
void HeadlessScreen::DeliverPointer(uint32 what, BPoint screenPoint, uint32 modifiers, int32 clicks) {
    BWindow* target = nullptr;
    uint32 buttons;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        pointer_ = screenPoint;
        buttons = buttons_;
        target = pointerOwner_;
        // While a window owns the press, the point is not tested, so a drag that leaves its frame
        // still reaches it.
        if (!target) {
            for (auto it = windows_.rbegin(); it != windows_.rend() && !target; ++it)
                if (it->shown && it->frame.Contains(screenPoint)) target = it->window;
        }
        // A second button pressed during a drag keeps the owner, since `target` is already that
        // window. A press over no window leaves no owner.
        if (what == B_MOUSE_DOWN) pointerOwner_ = target;
        // The owner is forgotten only after the last button is up. `target` was chosen above, so
        // this final release still reaches it.
        if (what == B_MOUSE_UP && buttons == 0) pointerOwner_ = nullptr;
    }
    if (!target) return;
    if (what == B_MOUSE_DOWN)
        DeliverMouseDown(target, screenPoint, buttons, modifiers, clicks);
    else if (what == B_MOUSE_UP)
        DeliverMouseUp(target, screenPoint, buttons, modifiers);
    else
        DeliverMouseMoved(target, screenPoint, buttons, modifiers);
}

void HeadlessScreen::MouseDown(BPoint screenPoint, uint32 buttons, uint32 modifiers, int32 clicks) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Adds to the buttons already held: 1 held and 2 pressed gives 3.
        buttons_ |= buttons;
    }
    DeliverPointer(B_MOUSE_DOWN, screenPoint, modifiers, clicks);
}

void HeadlessScreen::MouseUp(BPoint screenPoint, uint32 buttonsLeft, uint32 modifiers) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Replaces the state instead of clearing bits, so the caller passes what is still held.
        // With 3 held and 1 left, the press goes on; 0 ends it.
        buttons_ = buttonsLeft;
    }
    DeliverPointer(B_MOUSE_UP, screenPoint, modifiers);
}

// Changes neither the held buttons nor the press owner.
void HeadlessScreen::MouseMoved(BPoint screenPoint, uint32 modifiers) {
    DeliverPointer(B_MOUSE_MOVED, screenPoint, modifiers);
}

void HeadlessScreen::KeyPress(BWindow* window, const char* bytes, uint32 modifiers) {
    DeliverKeyDown(window, bytes, modifiers);
    DeliverKeyUp(window, bytes, modifiers);
}

// An empty function turns observing off. A call already under way keeps using its own copy of the
// old observer.
void HeadlessScreen::SetBitmapObserver(std::function<void(BWindow*, const BBitmap*)> observer) {
    std::lock_guard<std::mutex> guard(mutex_);
    bitmapObserver_ = std::move(observer);
}

std::vector<AlertRequest> HeadlessScreen::Alerts() {
    std::lock_guard<std::mutex> guard(mutex_);
    return alerts_;
}

void HeadlessScreen::ClearAlerts() {
    std::lock_guard<std::mutex> guard(mutex_);
    alerts_.clear();
}

void HeadlessScreen::SetAlertAnswer(int32 button) {
    std::lock_guard<std::mutex> guard(mutex_);
    // Stored unchecked, since the number of buttons is known only when RunAlert gets a request.
    alertAnswer_ = button;
}

void HeadlessScreen::SetAlertsEcho(bool echo) {
    std::lock_guard<std::mutex> guard(mutex_);
    alertsEcho_ = echo;
}

bool HeadlessScreen::AlertsAsWindows() {
    std::lock_guard<std::mutex> guard(mutex_);
    return alertsAsWindows_;
}

// Only stores the choice that AlertsAsWindows reports; RunAlert itself does not look at it.
void HeadlessScreen::SetAlertsAsWindows(bool windows) {
    std::lock_guard<std::mutex> guard(mutex_);
    alertsAsWindows_ = windows;
}

}  // namespace kit

}  // namespace pyrewick_kit
