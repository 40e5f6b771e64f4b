// SDL2 screen back end.
//
// For: showing the kit's windows on a real desktop (`pyrewick play` and
// `listen`), with real pointer and keyboard input.
// Limits: one workspace (0); a window that is hidden, minimised or off every
// display counts as not on it. A resizable window never gets smaller than
// it opened, and its size is whole content pixels at its zoom. Keys
// give their unshifted character (letters follow Shift); no text input
// methods. Alerts are kit windows (kit/interface/AlertWindow.h); after
// Shutdown they go to standard error.
// Depends on: SDL2 (video, events), Xlib (where the pointer is), the kit's
// core. Prefers the X11 video driver, since windows must be placed and
// dragged, which a native Wayland session does not allow; paints through
// SDL's software window surface.
// Implements:
//  [x] windows: borderless, titled, floating, pop-up menus; show, hide,
//      move, raise and focus; content presented from Window::Content()
//  [x] zoom: nearest-neighbour enlargement, input scaled back; positions in
//      display pixels at every zoom; live zoom and full screen per window
//  [x] the position asked for is the content's, not the decoration's
//  [x] an input hook that sees keys and double-clicks before the windows
//  [x] window-manager moves, minimising, hiding and leaving the displays
//      told to the kit (DeliverWindowMoved, DeliverWorkspaceActivated)
//  [x] a window placed off every display brought back onto one
//  [x] mouse buttons, motion (also outside a window while a button is held),
//      keys with modifiers (Ctrl or Alt is B_COMMAND_KEY), close requests,
//      activation
//  [x] alerts as kit windows
//  [x] the real clock; no busy waiting: on X11 the screen thread sleeps in
//      poll() on the display connection and an event descriptor, elsewhere
//      in SDL_WaitEvent, woken by a user event
#include "kit/sdl/SdlScreen.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <future>

#include "kit/interface/Window.h"
#include "kit/kernel/OS.h"
#include "kit/sdl/SdlScreenImpl.h"

inline namespace pyrewick_kit {

namespace kit {
namespace {

// Hints the screen needs unless the user says otherwise (an environment
// variable of the same name wins over SDL_SetHint).
void SetHints() {
    // The host handles Ctrl+C and hang-ups itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL's GL path for window surfaces costs far more than plain X11 images
    // on machines without a GPU, and gains nothing for windows this small.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const char* display = std::getenv("DISPLAY");
    if ((!driver || !driver[0]) && display && display[0]) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
}

bool HaveDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = std::getenv(name);
        if (value && value[0]) return true;
    }
    return false;
}

int32 EchoAlert(const AlertRequest& request) {
    std::fprintf(stderr, "%s: %s\n", request.title.c_str(), request.text.c_str());
    return 0;
}

}  // namespace

SdlScreen::Impl::Impl(int32 zoomFactor)
    : zoom(zoomFactor < 1 ? 1 : zoomFactor), wakeDescriptor(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

SdlScreen::Impl::~Impl() {
    if (wakeDescriptor >= 0) close(wakeDescriptor);
}

SdlScreen::SdlScreen(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SdlScreen::~SdlScreen() {
    Shutdown();
}

SdlScreen* SdlScreen::Install(const SdlScreenOptions& options, std::string* error) {
    if (!HaveDisplay()) {
        *error = "no display to open a window on (DISPLAY is not set)";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>(options.zoom);
    std::promise<void> started;
    std::string failure;
    Impl* core = impl.get();
    impl->thread =
        std::thread([core, &failure, &started] { core->Run(&failure, [&] { started.set_value(); }); });
    started.get_future().wait();
    if (!failure.empty()) {
        impl->thread.join();
        *error = "cannot open the display: " + failure;
        return nullptr;
    }
    auto screen = std::make_unique<SdlScreen>(std::move(impl));
    SdlScreen* raw = screen.get();
    if (!SetScreen(std::move(screen))) {
        *error = "a screen is in use already";
        return nullptr;
    }
    return raw;
}

void SdlScreen::Impl::Run(std::string* error, std::function<void()> started) {
    NameThisThread("screen");
    SetHints();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = SDL_GetError();
        started();
        return;
    }
    SurviveVanishedX11Windows();
    wakeEvent = SDL_RegisterEvents(1);
    SDL_StopTextInput();
    ReadDisplays();
    {
        std::lock_guard<std::mutex> guard(mutex);
        accepting = true;
    }
    started();
    while (!quitting) {
        DrainEvents();
        if (!quitting) WaitForWork();
    }
    {
        std::lock_guard<std::mutex> guard(mutex);
        accepting = false;
        commands.clear();
    }
    CloseAll();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlScreen::Impl::DrainEvents() {
    RunCommands();
    // Each SDL_PollEvent reads what the X server has sent, also what Xlib
    // took in while the commands waited for replies, so once it comes back
    // empty nothing is left that poll() would not see arrive.
    SDL_Event event;
    while (!quitting && SDL_PollEvent(&event)) HandleEvent(event);
}

void SdlScreen::Impl::WaitForWork() {
    const int timeoutMs = HidePointerWhenIdle();
    if (displayDescriptor < 0 || wakeDescriptor < 0) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, timeoutMs)) HandleEvent(event);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(mutex);
        waitsInSdl = false;
    }
    pollfd watched[2] = {{displayDescriptor, POLLIN, 0}, {wakeDescriptor, POLLIN, 0}};
    while (poll(watched, 2, timeoutMs) < 0 && errno == EINTR) {
    }
    if (watched[1].revents & POLLIN) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = read(wakeDescriptor, &count, sizeof count);
    }
}

bool SdlScreen::Impl::Post(std::function<void()> command) {
    bool wake = false;
    bool inSdl = false;
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (!accepting) return false;
        commands.push_back(std::move(command));
        wake = !wakePending;
        wakePending = true;
        inSdl = waitsInSdl;
    }
    if (!wake) return true;
    // Both while the thread may still be on its way from SDL_WaitEvent to
    // poll(); a wake-up too many only costs a turn of the loop.
    if (wakeDescriptor >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(wakeDescriptor, &one, sizeof one);
    }
    if (inSdl) {
        SDL_Event event{};
        event.type = wakeEvent;
        SDL_PushEvent(&event);
    }
    return true;
}

void SdlScreen::Impl::RunCommands() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> guard(mutex);
        batch.swap(commands);
        wakePending = false;
    }
    for (auto& command : batch) command();
}

void SdlScreen::Shutdown() {
    if (!impl_->thread.joinable()) return;
    impl_->Post([core = impl_.get()] { core->quitting = true; });
    impl_->thread.join();
}

bool SdlScreen::CanBeSeen(BWindow* window) {
    std::lock_guard<std::mutex> guard(impl_->mutex);
    auto found = impl_->windows.find(window);
    return found != impl_->windows.end() && found->second->seen;
}

bigtime_t SdlScreen::Now() {
    return SystemClockMicroseconds();
}

int32 SdlScreen::WindowZoom() const {
    return impl_->zoom;
}

void SdlScreen::SetInputHook(InputHook hook) {
    std::lock_guard<std::mutex> guard(impl_->mutex);
    impl_->inputHook = std::move(hook);
}

void SdlScreen::ZoomWindow(BWindow* window, int32 zoom) {
    if (auto record = impl_->Lookup(window))
        impl_->Post([core = impl_.get(), record, zoom] { core->SetZoom(*record, zoom); });
}

int32 SdlScreen::WindowZoomOf(BWindow* window) {
    std::lock_guard<std::mutex> guard(impl_->mutex);
    auto found = impl_->windows.find(window);
    return found == impl_->windows.end() ? 0 : found->second->zoom;
}

void SdlScreen::ToggleFullScreen(BWindow* window) {
    if (auto record = impl_->Lookup(window))
        impl_->Post([core = impl_.get(), record] { core->SetFullScreen(*record, !record->fullScreen); });
}

bool SdlScreen::IsFullScreen(BWindow* window) {
    std::lock_guard<std::mutex> guard(impl_->mutex);
    auto found = impl_->windows.find(window);
    return found != impl_->windows.end() && found->second->fullScreen;
}

BRect SdlScreen::Frame() {
    std::lock_guard<std::mutex> guard(impl_->mutex);
    return impl_->kitFrame;
}

void SdlScreen::WindowCreated(BWindow* window) {
    auto record = std::make_shared<SdlWindow>();
    record->window = window;
    record->look = window->Look();
    record->feel = window->Feel();
    record->flags = window->Flags();
    record->title = window->Title();
    record->frame = window->Frame();
    record->zoom = impl_->zoom;
    record->scale = impl_->zoom;
    std::lock_guard<std::mutex> guard(impl_->mutex);
    impl_->windows[window] = std::move(record);
}

std::shared_ptr<SdlWindow> SdlScreen::Impl::Lookup(BWindow* window, const BRect* frame) {
    std::lock_guard<std::mutex> guard(mutex);
    auto found = windows.find(window);
    if (found == windows.end()) return nullptr;
    if (frame) found->second->frame = *frame;
    return found->second;
}

void SdlScreen::WindowDestroyed(BWindow* window) {
    std::shared_ptr<SdlWindow> record;
    {
        std::lock_guard<std::mutex> guard(impl_->mutex);
        auto found = impl_->windows.find(window);
        if (found == impl_->windows.end()) return;
        record = std::move(found->second);
        impl_->windows.erase(found);
    }
    impl_->Post([core = impl_.get(), record] { core->Destroy(record); });
}

void SdlScreen::WindowShown(BWindow* window, bool shown) {
    const BRect frame = window->Frame();
    if (auto record = impl_->Lookup(window, &frame))
        impl_->Post([core = impl_.get(), record, shown] { core->Show(record, shown); });
}

void SdlScreen::WindowFrameChanged(BWindow* window, BRect frame) {
    std::shared_ptr<SdlWindow> record;
    bool queue = false;
    {
        std::lock_guard<std::mutex> guard(impl_->mutex);
        auto found = impl_->windows.find(window);
        if (found == impl_->windows.end()) return;
        record = found->second;
        record->frame = frame;
        queue = !record->moveQueued;
        record->moveQueued = true;
    }
    // A drag moves a window many times between two turns of the screen
    // thread; it goes straight to the latest frame.
    if (queue) impl_->Post([core = impl_.get(), record] { core->Move(*record); });
}

void SdlScreen::WindowActivated(BWindow* window) {
    if (auto record = impl_->Lookup(window))
        impl_->Post([core = impl_.get(), record] { core->Activate(*record); });
}

void SdlScreen::Present(BWindow* window) {
    std::shared_ptr<SdlWindow> record = impl_->Lookup(window);
    if (!record) return;
    bool queue = false;
    {
        std::lock_guard<std::mutex> guard(record->stageMutex);
        if (record->target) {
            impl_->PaintTarget(*record, window->Content().data(), window->ContentWidth(),
                               window->ContentHeight());
        } else {
            record->staged = window->Content();
            record->stagedWidth = window->ContentWidth();
            record->stagedHeight = window->ContentHeight();
            record->stagedFresh = true;
        }
        queue = !record->presentQueued;
        record->presentQueued = true;
    }
    if (queue) impl_->Post([core = impl_.get(), record] { core->TakeStaged(*record); });
}

bool SdlScreen::AlertsAsWindows() {
    std::lock_guard<std::mutex> guard(impl_->mutex);
    return impl_->accepting;
}

// Once the screen is shut down, alerts go to standard error.
int32 SdlScreen::RunAlert(const AlertRequest& request) {
    return EchoAlert(request);
}

// SDL's clipboard belongs to its video thread, the screen thread; it asks
// the X server, so the caller waits for that round trip only.
std::string SdlScreen::ClipboardText() {
    auto answer = std::make_shared<std::promise<std::string>>();
    std::future<std::string> text = answer->get_future();
    const bool posted = impl_->Post([answer] {
        char* got = SDL_GetClipboardText();
        answer->set_value(got ? got : "");
        SDL_free(got);
    });
    if (!posted) return Screen::ClipboardText();
    try {
        return text.get();
    } catch (const std::future_error&) {
        return Screen::ClipboardText();
    }
}

void SdlScreen::SetClipboardText(const std::string& text) {
    if (!impl_->Post([text] { SDL_SetClipboardText(text.c_str()); })) Screen::SetClipboardText(text);
}

BPoint SdlScreen::PointerPosition() {
    std::lock_guard<std::mutex> guard(impl_->mutex);
    return impl_->pointer;
}

uint32 SdlScreen::PointerButtons() {
    std::lock_guard<std::mutex> guard(impl_->mutex);
    return impl_->buttons;
}

}  // namespace kit

}  // namespace pyrewick_kit
