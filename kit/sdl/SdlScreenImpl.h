// The inside of the SDL screen, shared by its sources. Kit internal.
//
// Threads: the fields under "any thread" are guarded by `mutex`; those
// under "screen thread" are touched by the screen thread alone, as is every
// SDL call.
#pragma once

#include <SDL.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "kit/interface/InterfaceDefs.h"
#include "kit/sdl/ScreenGeometry.h"
#include "kit/sdl/SdlScreen.h"

inline namespace pyrewick_kit {

namespace kit {

// One kit window as the screen knows it.
struct SdlWindow {
    BWindow* window = nullptr;
    // Fixed when the kit makes the window.
    window_look look = B_TITLED_WINDOW_LOOK;
    window_feel feel = B_NORMAL_WINDOW_FEEL;
    uint32 flags = 0;
    std::string title;

    // Any thread, under SdlScreen::Impl::mutex; written on the screen
    // thread.
    BRect frame;  // as the kit last set it
    bool moveQueued = false;
    bool seen = false;  // shown and visible to the user
    int32 zoom = 1;     // while windowed
    bool fullScreen = false;
    // Screen thread: full screen asked of the window manager, not made by
    // hand.
    bool managedFullScreen = false;

    // Any thread, under `stageMutex`. Once the window is on the display,
    // Present paints its content straight into the window surface's pixels
    // (`target`, published by the screen thread, which holds the lock while
    // it has SDL make, replace or show the surface); before that, and for
    // surfaces of other pixel formats, it leaves a copy in `staged`.
    std::mutex stageMutex;
    std::vector<uint32> staged;
    int32 stagedWidth = 0;
    int32 stagedHeight = 0;
    bool presentQueued = false;
    bool stagedFresh = false;  // `staged` holds a frame not yet taken
    uint32* target = nullptr;
    std::size_t targetStride = 0;  // in pixels
    int32 targetWidth = 0;         // in content pixels, after the zoom
    int32 targetHeight = 0;
    // How the content lies on the surface: enlarged `scale` times, from
    // pixel (originX, originY).
    int32 scale = 1;
    int32 originX = 0;
    int32 originY = 0;

    // Screen thread.
    SDL_Window* sdl = nullptr;
    Uint32 id = 0;
    sdl::PixelRect pixels;    // where it is on the display
    sdl::PixelRect windowed;  // where it goes back to from full screen
    sdl::MoveEchoes echoes;
    // Shown, and the window manager has not yet told where it put it: a
    // manager that places the decoration where the content was asked to be
    // is put right once.
    bool placing = false;
    // The smallest size the user may give a resizable window; 0 for one
    // that is not.
    int32 minimumWidth = 0;
    int32 minimumHeight = 0;
    std::vector<uint32> content;
    int32 contentWidth = 0;
    int32 contentHeight = 0;
    // Frames have gone straight to a surface since `content` was taken, so
    // it may be older than what the window last presented.
    bool contentStale = false;
    std::vector<uint32> scratch;  // for surfaces of another pixel format
    bool shown = false;
    bool mapped = false;
    bool minimized = false;
    bool onDisplay = true;
    bool onWorkspace = true;  // as last told to the kit
    BPoint lastMotion{-1e9f, -1e9f};
    uint32 lastMotionButtons = 0;
};

struct SdlScreen::Impl {
    explicit Impl(int32 zoomFactor);
    static constexpr Uint64 kPointerIdleMs = 2000;
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    const int32 zoom;
    std::thread thread;
    // Wakes the screen thread while it waits on the display connection: an
    // event descriptor costs one write, where an SDL user event would be a
    // trip through the X server.
    const int wakeDescriptor;
    Uint32 wakeEvent = 0;  // wakes it while it waits in SDL_WaitEvent

    // Any thread, under `mutex`.
    std::mutex mutex;
    std::deque<std::function<void()>> commands;
    bool wakePending = false;
    bool waitsInSdl = true;  // until the display connection is known
    bool accepting = false;  // the screen thread runs and takes work
    std::unordered_map<BWindow*, std::shared_ptr<SdlWindow>> windows;
    BRect kitFrame;
    BPoint pointer;
    uint32 buttons = 0;
    InputHook inputHook;

    // Screen thread.
    bool quitting = false;
    int displayDescriptor = -1;  // the X connection, once a window exists
    std::unordered_map<Uint32, std::shared_ptr<SdlWindow>> byId;
    std::vector<sdl::PixelRect> displays;
    uint32 heldButtons = 0;
    Uint32 focusedId = 0;  // the last ordinary window that had the keyboard
    int32 fullScreenCount = 0;
    Uint64 pointerActive = 0;  // SDL ticks of the last motion
    bool pointerHidden = false;

    // SdlScreen.cpp: the thread and its work queue.
    void Run(std::string* error, std::function<void()> started);
    // Runs the queued commands and every event SDL has, until neither is
    // left, then sleeps until there is more.
    void DrainEvents();
    void WaitForWork();
    // Queues `command` for the screen thread and wakes it. False (and the
    // command dropped) once the screen is shut down. Any thread.
    bool Post(std::function<void()> command);
    void RunCommands();
    // The window's record, with its frame set to *frame when given; null
    // for a window the screen does not know. Any thread.
    std::shared_ptr<SdlWindow> Lookup(BWindow* window, const BRect* frame = nullptr);

    // SdlWindow.cpp: windows on the display. Screen thread.
    void ReadDisplays();
    bool Create(const std::shared_ptr<SdlWindow>& record);
    void Show(const std::shared_ptr<SdlWindow>& record, bool shown);
    // Puts the window where the kit's frame says.
    void Move(SdlWindow& record);
    void Activate(SdlWindow& record);
    void Destroy(const std::shared_ptr<SdlWindow>& record);
    void TakeStaged(SdlWindow& record);
    void Repaint(SdlWindow& record);
    // Both with record.stageMutex held: show the surface, painting it first
    // when it is new; paint `content` into a new surface and publish it as
    // the target when Present can paint it.
    void ShowSurface(SdlWindow& record);
    bool PaintSurface(SdlWindow& record);
    // Paints content pixels into the published target, zoomed and clipped.
    // Any thread, with record.stageMutex held.
    void PaintTarget(SdlWindow& record, const uint32* pixels, int32 width, int32 height);
    // Stops Present painting into the surface, before SDL may free it.
    void WithdrawTarget(SdlWindow& record);
    // Tells the kit when the window came into or went out of sight.
    void UpdateSight(SdlWindow& record);
    // Live zoom and full screen, told to the kit as placements and moves.
    void SetZoom(SdlWindow& record, int32 zoom);
    void SetFullScreen(SdlWindow& record, bool on);
    // Sets how Present lays the content onto the (next) surface.
    void PlaceContent(SdlWindow& record, int32 scale, int32 originX, int32 originY);
    // Hides the pointer once it has rested long enough over a full-screen
    // window; the milliseconds until then, or -1 for no deadline.
    int HidePointerWhenIdle();
    void PointerActive();
    void CloseAll();
    // Gives the keyboard back to the ordinary window that had it before a
    // pop-up menu took it.
    void RestoreFocus();

    // SdlEvents.cpp: SDL's events into window messages. Screen thread.
    void HandleEvent(const SDL_Event& event);
    SdlWindow* Find(Uint32 id);
    void OnWindowEvent(const SDL_WindowEvent& event);
    void OnButton(const SDL_MouseButtonEvent& event);
    void OnMotion(const SDL_MouseMotionEvent& event);
    void PointerMoved(SdlWindow& record, BPoint where);
    // The user made the window `width` x `height` display pixels.
    void Resized(SdlWindow& record, int32 width, int32 height);
    void OnKey(const SDL_KeyboardEvent& event);
    // True when the input hook takes the input.
    bool OfferInput(const ScreenInput& input);
    void SetPointer(BPoint where);
    // Where the pointer is now, in kit screen coordinates: asked of the X
    // server on X11, else the window's position plus the event's (x, y).
    BPoint PointerNow(const SdlWindow& record, int32 x, int32 y);
};

// A key as the kit's key messages carry it: the bytes (UTF-8 text or a key
// code of InterfaceDefs.h) and the modifiers. False for keys that carry no
// bytes (modifiers alone, function keys).
bool TranslateKey(SDL_Keycode key, Uint16 modifiers, std::string* bytes, uint32* kitModifiers);
uint32 TranslateModifiers(Uint16 modifiers);

// SdlX11.cpp. Keeps the process alive when a window it names is gone by
// the time the X server reads the request (a window manager's frame). Screen
// thread, once SDL's video is up.
void SurviveVanishedX11Windows();
// True when a window manager runs on the X server that
// `window` is on, and for a window not on X11. Screen thread.
bool X11HasWindowManager(SDL_Window* window);
// The pointer's position on the display, asked of the X server;
// false when `window` is not on X11. Screen thread.
bool QueryX11Pointer(SDL_Window* window, int32* x, int32* y);
// The descriptor of the connection to the X server that `window` is on; -1
// when it is not on X11. Screen thread.
int X11ConnectionDescriptor(SDL_Window* window);

}  // namespace kit

}  // namespace pyrewick_kit
