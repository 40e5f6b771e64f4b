// BWindow: a looper with a frame on the screen and a tree of views.
//
// Show() starts the window's thread. Every hook (Pulse, Draw, mouse and key
// hooks of its views, FrameMoved, the workspace hooks, MessageReceived,
// QuitRequested) runs on that thread with the window locked. Escape asks a
// floating window (B_FLOATING_WINDOW_LOOK) to quit, as its close box does. Frame()'s
// left-top is in screen pixels, its size in the window's own coordinates,
// which the screen may show enlarged (a zoom); Bounds() starts at (0, 0).
#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "kit/app/Looper.h"
#include "kit/interface/InterfaceDefs.h"
#include "kit/interface/Rect.h"

inline namespace pyrewick_kit {

class BView;

class BWindow : public BLooper {
public:
    BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
            uint32 workspace = B_CURRENT_WORKSPACE);
    BWindow(BRect frame, const char* title, window_type type, uint32 flags,
            uint32 workspace = B_CURRENT_WORKSPACE);

    // new (std::nothrow) gives null when kit::Fault::CreateWindow is forced.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* pointer) noexcept;

    // Hides the window, then quits as any looper (see BLooper::Quit).
    void Quit() override;
    bool QuitRequested() override;
    void DispatchMessage(BMessage* message, BHandler* target) override;
    void MessageReceived(BMessage* message) override;

    // Hooks.
    virtual void FrameMoved(BPoint newPosition);
    virtual void FrameResized(float newWidth, float newHeight);
    virtual void WorkspacesChanged(uint32 oldWorkspaces, uint32 newWorkspaces);
    virtual void WorkspaceActivated(int32 workspace, bool active);
    virtual void WindowActivated(bool active);

    // Showing. The first Show() starts the thread. Any thread.
    void Show();
    void Hide();
    bool IsHidden() const;

    // Geometry. Any thread holding the lock, or before Show.
    BRect Bounds() const;
    BRect Frame() const;
    void MoveBy(float dx, float dy);
    void MoveTo(BPoint leftTop);
    void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
    void ResizeTo(float width, float height);  // keeps the left-top
    void ResizeBy(float dw, float dh);

    // Pulse() of every view flagged B_PULSE_NEEDED, at this interval in
    // microseconds; 0 stops pulsing. Under a virtual clock the screen's
    // driver steps the pulses instead.
    void SetPulseRate(bigtime_t rate);
    bigtime_t PulseRate() const { return pulseRate_; }

    // The set of workspaces the window is on, one bit per workspace.
    uint32 Workspaces() const { return workspaces_; }
    void SetWorkspaces(uint32 workspaces);

    // A key with modifiers (B_COMMAND_KEY and others) that sends a copy of
    // `message` (taken over) to `target`, this window when null, instead of
    // reaching the focus view. Later shortcuts for the same key replace
    // earlier ones.
    void AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target = nullptr);
    void RemoveShortcut(uint32 key, uint32 modifiers);
    bool HasShortcut(uint32 key, uint32 modifiers) const;

    // Views. AddChild attaches the view, running its AttachedToWindow now.
    void AddChild(BView* child, BView* before = nullptr);
    bool RemoveChild(BView* child);
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;
    BView* FindView(const char* name) const;
    BView* CurrentFocus() const { return focus_; }

    void Activate(bool active = true);
    bool IsActive() const { return active_; }

    const char* Title() const { return title_.c_str(); }
    void SetTitle(const char* title);
    window_look Look() const { return look_; }
    window_feel Feel() const { return feel_; }
    uint32 Flags() const { return flags_; }

    // Draws the invalidated views now and presents the content.
    void UpdateIfNeeded();

    // Kit internal.
    // The content: (Bounds().Width() + 1) x (Bounds().Height() + 1) pixels,
    // rows top to bottom, each 32-bit word 0xAARRGGBB (B_RGB32 order in
    // memory). Read it with the window locked.
    const std::vector<uint32>& Content() const { return content_; }
    std::vector<uint32>& MutableContent() { return content_; }
    int32 ContentWidth() const { return contentWidth_; }
    int32 ContentHeight() const { return contentHeight_; }
    // Buttons held and the pointer position (window coordinates), as the last
    // mouse message told.
    uint32 CurrentButtons() const { return buttons_; }
    BPoint LastPointer() const { return pointer_; }
    void ViewDestroyed(BView* view);
    void SetMouseCapture(BView* view) { capture_ = view; }
    void SetFocusView(BView* view);
    void ContentChanged() { dirty_ = true; }
    // The frame as the screen driver reports it after the window manager
    // moved or resized the window: FrameMoved / FrameResized follow.
    void ScreenMovedWindow(BPoint leftTop);
    void ScreenResizedWindow(float width, float height);
    // Where the content shows on the screen: window point p at
    // ContentOrigin() + p * ContentScale(). The origin follows the frame's
    // left-top unless the screen pins it elsewhere (a full-screen window).
    int32 ContentScale() const { return scale_; }
    BPoint ContentOrigin() const { return pinned_ ? pinnedOrigin_ : frame_.LeftTop(); }
    BPoint WindowToScreen(BPoint point) const;
    BPoint ScreenToWindow(BPoint point) const;
    void SetContentPlacement(int32 scale, const BPoint* pinnedOrigin);

protected:
    ~BWindow() override;
    void Tick() override;

private:
    struct Shortcut {
        uint32 key;
        uint32 modifiers;
        BMessage message;
        BHandler* target;
    };

    void Init(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
              uint32 workspace);
    void ResizeContent();
    bool SetSize(float width, float height);
    void HandlePulse();
    void HandleMouse(BMessage* message);
    void HandleKey(BMessage* message);
    bool HandleShortcut(const char* bytes, uint32 modifiers);
    bool ClosesOnEscape(const char* bytes, uint32 modifiers) const;
    void NavigateFocus(bool backward);
    void Present();
    BView* ViewAt(BPoint where) const;

    std::string title_;
    window_look look_;
    window_feel feel_;
    uint32 flags_;
    BRect frame_;
    uint32 workspaces_;
    bigtime_t pulseRate_ = 0;
    bool shown_ = false;
    bool hidden_ = true;
    bool active_ = false;
    bool dirty_ = false;
    BView* top_;  // root of the view tree, covers the bounds
    BView* focus_ = nullptr;
    BView* capture_ = nullptr;
    BView* lastHover_ = nullptr;
    uint32 buttons_ = 0;
    BPoint pointer_;
    int32 scale_ = 1;
    bool pinned_ = false;
    BPoint pinnedOrigin_;
    std::vector<Shortcut> shortcuts_;
    std::vector<BView*> pulseViews_;  // reused, so that a pulse allocates nothing
    std::vector<uint32> content_;
    int32 contentWidth_ = 0;
    int32 contentHeight_ = 0;
};

}  // namespace pyrewick_kit
