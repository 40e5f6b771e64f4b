/*
 * Keeps a window's pixel buffer and its tree of views, turns messages into view hooks, and hands
 * the finished pixels to the current screen. A message enters at DispatchMessage, goes to the
 * mouse, key, pulse or geometry handler, and then UpdateIfNeeded lets invalid views draw and
 * presents the buffer if it is dirty. Frame changes asked for by the program are reported to the
 * screen, while those that come from the screen are only recorded and passed to the hooks. The
 * focus, capture and hover pointers are not owned, so ViewDestroyed has to clear them when a view
 * goes.
 */
#include "kit/interface/Window.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "kit/app/AppDefs.h"
#include "kit/interface/MenuWindow.h"
#include "kit/interface/View.h"
#include "kit/kernel/OS.h"
#include "kit/screen/Screen.h"
#include "kit/support/Faults.h"

inline namespace pyrewick_kit {

namespace {

window_look LookOf(window_type type) {
    switch (type) {
        case B_TITLED_WINDOW:
            return B_TITLED_WINDOW_LOOK;
        case B_MODAL_WINDOW:
            return B_MODAL_WINDOW_LOOK;
        case B_DOCUMENT_WINDOW:
            return B_DOCUMENT_WINDOW_LOOK;
        case B_BORDERED_WINDOW:
            return B_BORDERED_WINDOW_LOOK;
        case B_FLOATING_WINDOW:
            return B_FLOATING_WINDOW_LOOK;
        // Listed without a look of its own, so it shares the titled look returned below.
        case B_UNTYPED_WINDOW:
            break;
    }
    return B_TITLED_WINDOW_LOOK;
}

window_feel FeelOf(window_type type) {
    switch (type) {
        case B_MODAL_WINDOW:
            return B_MODAL_APP_WINDOW_FEEL;
        case B_FLOATING_WINDOW:
            return B_FLOATING_APP_WINDOW_FEEL;
        default:
            return B_NORMAL_WINDOW_FEEL;
    }
}

// Parents come before their children, and hidden views are collected too, unlike in
// CollectNavigable.
void CollectPulseViews(BView* view, std::vector<BView*>& out) {
    if (view->Flags() & B_PULSE_NEEDED) out.push_back(view);
    for (int32 i = 0; i < view->CountChildren(); ++i) CollectPulseViews(view->ChildAt(i), out);
}

// The deepest shown view under `point` (window coordinates).
BView* DeepestViewAt(BView* view, BPoint point) {
    if (view->IsHidden()) return nullptr;
    const BPoint local = view->ConvertFromWindow(point);
    // A point outside a view's bounds ends the search there, so a child that sticks out of its
    // parent cannot be hit on the part outside.
    if (!view->Bounds().Contains(local)) return nullptr;
    // Children are tried last to first, so where siblings overlap the later one wins.
    for (int32 i = view->CountChildren() - 1; i >= 0; --i)
        if (BView* hit = DeepestViewAt(view->ChildAt(i), point)) return hit;
    return view;
}

// The shown views that take the keyboard focus by Tab, in tree order.
void CollectNavigable(BView* view, std::vector<BView*>& out) {
    if (view->IsHidden()) return;
    if (view->Flags() & B_NAVIGABLE) out.push_back(view);
    for (int32 i = 0; i < view->CountChildren(); ++i) CollectNavigable(view->ChildAt(i), out);
}

bool IsTabKey(const char* bytes, uint32 modifiers) {
    // Shift is left out of the test because Shift+Tab is still a Tab; HandleKey reads it as the
    // direction.
    return bytes[0] == B_TAB && !bytes[1] && !(modifiers & (B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY));
}

int32 ToPixels(float length) {
    // Frames are inclusive, so a length of 99 spans 100 pixels.
    return static_cast<int32>(std::lround(length)) + 1;
}

}  // namespace

BWindow::BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
                 uint32 workspace)
    : BLooper(title) {
    Init(frame, title, look, feel, flags, workspace);
}

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32 workspace)
    : BLooper(title) {
    Init(frame, title, LookOf(type), FeelOf(type), flags, workspace);
}

void BWindow::Init(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
                   uint32 workspace) {
    title_ = title ? title : "";
    look_ = look;
    feel_ = feel;
    flags_ = flags;
    frame_ = frame;
    // At least 1, because ScreenToWindow divides by the scale.
    scale_ = std::max<int32>(1, kit::CurrentScreen().WindowZoom());
    // The current workspace is resolved to its bit here, once: workspace 2 becomes the mask 4. The
    // & 31 keeps the shift inside 32 bits.
    workspaces_ = workspace == B_CURRENT_WORKSPACE ? 1u << (current_workspace() & 31) : workspace;
    top_ = new BView(Bounds(), "_top_", B_FOLLOW_ALL_SIDES, 0);
    top_->SetViewColor(B_TRANSPARENT_COLOR);
    // The buffer gets its size before the root view is attached, so a view with a window also has
    // content to draw into.
    ResizeContent();
    top_->AttachTo(this);
    // Comes last, when the frame, buffer and view tree are all in place for the screen to use.
    kit::CurrentScreen().WindowCreated(this);
}

BWindow::~BWindow() {
    // The screen is told first, while the window still has its views and content.
    kit::CurrentScreen().WindowDestroyed(this);
    BView* top = top_;
    // top_ is cleared before the tree is deleted, so calls such as AddChild, RemoveChild or ViewAt
    // made during the teardown find no tree and do nothing.
    top_ = nullptr;
    focus_ = capture_ = lastHover_ = nullptr;
    delete top;
}

void* BWindow::operator new(std::size_t size) {
    return ::operator new(size);
}

void* BWindow::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // Only the nothrow form can be made to fail; the plain form above does not ask for the fault.
    if (kit::TakeFault(kit::Fault::CreateWindow)) return nullptr;
    return ::operator new(size, std::nothrow);
}

void BWindow::operator delete(void* pointer) noexcept {
    ::operator delete(pointer);
}

void BWindow::Quit() {
    // The screen hears of the hiding before the looper quits, and a window that is already hidden
    // is not reported a second time.
    if (!hidden_) {
        hidden_ = true;
        kit::CurrentScreen().WindowShown(this, false);
    }
    BLooper::Quit();
}

bool BWindow::QuitRequested() {
    return true;
}

void BWindow::FrameMoved(BPoint newPosition) {
    (void)newPosition;
}
void BWindow::FrameResized(float newWidth, float newHeight) {
    (void)newWidth;
    (void)newHeight;
}
void BWindow::WorkspacesChanged(uint32 oldWorkspaces, uint32 newWorkspaces) {
    (void)oldWorkspaces;
    (void)newWorkspaces;
}
void BWindow::WorkspaceActivated(int32 workspace, bool active) {
    (void)workspace;
    (void)active;
}
void BWindow::WindowActivated(bool active) {
    (void)active;
}

void BWindow::Show() {
    // shown_ stays set through later hides, so the message loop is started by the first Show
    // alone; further calls only make the window visible again.
    const bool first = !shown_;
    shown_ = true;
    if (hidden_) {
        hidden_ = false;
        kit::CurrentScreen().WindowShown(this, true);
    }
    if (first) Run();
}

void BWindow::Hide() {
    if (hidden_) return;
    hidden_ = true;
    kit::CurrentScreen().WindowShown(this, false);
}

bool BWindow::IsHidden() const {
    return hidden_;
}

BRect BWindow::Bounds() const {
    return BRect(0, 0, frame_.Width(), frame_.Height());
}

BRect BWindow::Frame() const {
    return frame_;
}

void BWindow::MoveBy(float dx, float dy) {
    MoveTo(frame_.left + dx, frame_.top + dy);
}

void BWindow::MoveTo(BPoint leftTop) {
    // Moving to the present position neither reports to the screen nor runs the hook.
    if (leftTop == frame_.LeftTop()) return;
    frame_.OffsetTo(leftTop.x, leftTop.y);
    kit::CurrentScreen().WindowFrameChanged(this, frame_);
    FrameMoved(leftTop);
}

// The counterpart of MoveTo for moves that the screen made itself: it leaves out
// WindowFrameChanged, which would send the screen its own change back.
void BWindow::ScreenMovedWindow(BPoint leftTop) {
    if (leftTop == frame_.LeftTop()) return;
    frame_.OffsetTo(leftTop.x, leftTop.y);
    FrameMoved(leftTop);
}

void BWindow::ScreenResizedWindow(float width, float height) {
    if (SetSize(width, height)) FrameResized(width, height);
}

// A new size means new, empty content: every view draws again.
bool BWindow::SetSize(float width, float height) {
    // False tells both callers that nothing changed, so they skip the hook and, in ResizeTo, the
    // report to the screen.
    if (width == frame_.Width() && height == frame_.Height()) return false;
    frame_.right = frame_.left + width;
    frame_.bottom = frame_.top + height;
    // The buffer is replaced before the views are resized, so whatever they draw afterwards goes
    // into content of the new size.
    ResizeContent();
    if (top_) {
        top_->ResizeTo(width, height);
        top_->Invalidate();
    }
    return true;
}

BPoint BWindow::WindowToScreen(BPoint point) const {
    const BPoint origin = ContentOrigin();
    const auto scale = static_cast<float>(scale_);
    return BPoint(origin.x + point.x * scale, origin.y + point.y * scale);
}

// The inverse of WindowToScreen. With the origin at (100, 50) and scale 2, screen (121, 60) gives
// window (10.5, 5); the fraction is kept, and HandleMouse floors it for hit testing.
BPoint BWindow::ScreenToWindow(BPoint point) const {
    const BPoint origin = ContentOrigin();
    const auto scale = static_cast<float>(scale_);
    return BPoint((point.x - origin.x) / scale, (point.y - origin.y) / scale);
}

// A null origin ends the pinning. A scale below 1 is raised to 1.
void BWindow::SetContentPlacement(int32 scale, const BPoint* pinnedOrigin) {
    scale_ = std::max<int32>(1, scale);
    pinned_ = pinnedOrigin != nullptr;
    if (pinnedOrigin) pinnedOrigin_ = *pinnedOrigin;
}

void BWindow::ResizeTo(float width, float height) {
    if (!SetSize(width, height)) return;
    kit::CurrentScreen().WindowFrameChanged(this, frame_);
    FrameResized(width, height);
}

void BWindow::ResizeBy(float dw, float dh) {
    ResizeTo(frame_.Width() + dw, frame_.Height() + dh);
}

// Throws the old pixels away and fills the new ones with opaque black. Each side is at least one
// pixel, even for an empty frame: a width of -1 gives ToPixels 0, raised to 1. Marking it dirty
// makes the next Present go through.
void BWindow::ResizeContent() {
    contentWidth_ = std::max<int32>(1, ToPixels(frame_.Width()));
    contentHeight_ = std::max<int32>(1, ToPixels(frame_.Height()));
    content_.assign(static_cast<size_t>(contentWidth_) * static_cast<size_t>(contentHeight_), 0xFF000000u);
    dirty_ = true;
}

void BWindow::SetPulseRate(bigtime_t rate) {
    pulseRate_ = rate > 0 ? rate : 0;
    // When windows do not pulse themselves the tick interval is 0, and pulses are driven by
    // B_PULSE messages instead. Both ways end in HandlePulse.
    SetTickInterval(kit::CurrentScreen().WindowsPulseThemselves() ? pulseRate_ : 0);
}

void BWindow::Tick() {
    HandlePulse();
}

void BWindow::SetWorkspaces(uint32 workspaces) {
    if (workspaces == workspaces_) return;
    const uint32 old = workspaces_;
    // Stored before the hook runs, so a hook that reads the window's workspaces sees the new set.
    workspaces_ = workspaces;
    WorkspacesChanged(old, workspaces);
}

// Takes ownership of `message`: its content is copied into the list and the original deleted. The
// key is stored in lower case and B_COMMAND_KEY is always added, so 'S' and 's' name the same
// shortcut, and adding it again replaces the earlier one. The target is not owned; HandleShortcut
// checks it at each use.
void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target) {
    if (!message) return;
    key = static_cast<uint32>(std::tolower(static_cast<int>(key)));
    RemoveShortcut(key, modifiers);
    shortcuts_.push_back({key, modifiers | B_COMMAND_KEY, *message, target});
    delete message;
}

void BWindow::RemoveShortcut(uint32 key, uint32 modifiers) {
    key = static_cast<uint32>(std::tolower(static_cast<int>(key)));
    modifiers |= B_COMMAND_KEY;
    std::erase_if(shortcuts_, [&](const Shortcut& s) { return s.key == key && s.modifiers == modifiers; });
}

bool BWindow::HasShortcut(uint32 key, uint32 modifiers) const {
    key = static_cast<uint32>(std::tolower(static_cast<int>(key)));
    modifiers |= B_COMMAND_KEY;
    return std::any_of(shortcuts_.begin(), shortcuts_.end(),
                       [&](const Shortcut& s) { return s.key == key && s.modifiers == modifiers; });
}

void BWindow::AddChild(BView* child, BView* before) {
    if (top_) top_->AddChild(child, before);
}

bool BWindow::RemoveChild(BView* child) {
    return top_ && top_->RemoveChild(child);
}

int32 BWindow::CountChildren() const {
    return top_ ? top_->CountChildren() : 0;
}

BView* BWindow::ChildAt(int32 index) const {
    return top_ ? top_->ChildAt(index) : nullptr;
}

// The search starts at the root's children, so the internal root view is not itself returned.
BView* BWindow::FindView(const char* name) const {
    if (!top_) return nullptr;
    for (int32 i = 0; i < top_->CountChildren(); ++i)
        if (BView* found = top_->ChildAt(i)->FindView(name)) return found;
    return nullptr;
}

void BWindow::Activate(bool active) {
    if (active_ == active) return;
    active_ = active;
    // The screen is told of an activation only; losing activation just runs the hook.
    if (active) kit::CurrentScreen().WindowActivated(this);
    WindowActivated(active);
}

void BWindow::SetTitle(const char* title) {
    title_ = title ? title : "";
    SetName(title_.c_str());
}

// Only records the view and runs no hook; NavigateFocus goes through MakeFocus instead.
void BWindow::SetFocusView(BView* view) {
    focus_ = view;
}

void BWindow::ViewDestroyed(BView* view) {
    if (focus_ == view) focus_ = nullptr;
    if (capture_ == view) capture_ = nullptr;
    if (lastHover_ == view) lastHover_ = nullptr;
}

BView* BWindow::ViewAt(BPoint where) const {
    return top_ ? DeepestViewAt(top_, where) : nullptr;
}

void BWindow::UpdateIfNeeded() {
    // Drawing goes before presenting, so everything the views changed for one message is shown
    // together.
    if (top_) top_->DrawTree(false);
    Present();
}

void BWindow::Present() {
    if (!dirty_) return;
    // Cleared before the call, so a mark set while presenting is not lost.
    dirty_ = false;
    kit::CurrentScreen().Present(this);
}

void BWindow::DispatchMessage(BMessage* message, BHandler* target) {
    // Messages for views and other handlers take the base class's route, but may still change what
    // is shown, so the update follows here too.
    if (target != this) {
        BLooper::DispatchMessage(message, target);
        UpdateIfNeeded();
        return;
    }
    switch (message->what) {
        case B_PULSE:
            HandlePulse();
            // Returns at once because HandlePulse does its own update.
            return;
        case B_MOUSE_DOWN:
        case B_MOUSE_UP:
        case B_MOUSE_MOVED:
            HandleMouse(message);
            break;
        case B_KEY_DOWN:
        case B_KEY_UP:
            HandleKey(message);
            break;
        case B_WINDOW_MOVED:
            // A missing field falls back to the present value, which makes the move a no-op. The
            // resize case below does the same with its width and height.
            ScreenMovedWindow(message->GetPoint("where", frame_.LeftTop()));
            break;
        case B_WINDOW_ACTIVATED:
            Activate(message->GetBool("active", true));
            break;
        case B_WORKSPACE_ACTIVATED:
            WorkspaceActivated(message->GetInt32("workspace", 0), message->GetBool("active", false));
            break;
        case B_WORKSPACES_CHANGED:
            workspaces_ = static_cast<uint32>(message->GetInt32("new", static_cast<int32>(workspaces_)));
            WorkspacesChanged(static_cast<uint32>(message->GetInt32("old", 0)), workspaces_);
            break;
        case kit::kExposeMessage:
            if (top_) top_->Invalidate();
            break;
        case kit::kPlacementMessage: {
            BPoint origin;
            // A placement message without an origin unpins the content, and one without a scale
            // keeps the present scale.
            const bool pinned = message->FindPoint("origin", &origin) == B_OK;
            SetContentPlacement(message->GetInt32("scale", scale_), pinned ? &origin : nullptr);
            break;
        }
        case B_WINDOW_RESIZED: {
            float width = frame_.Width();
            float height = frame_.Height();
            message->FindFloat("width", &width);
            message->FindFloat("height", &height);
            ScreenResizedWindow(width, height);
            break;
        }
        default:
            BLooper::DispatchMessage(message, target);
            break;
    }
    // The window may have quit inside the handler; its views are still here
    // until the loop tears it down.
    UpdateIfNeeded();
}

void BWindow::MessageReceived(BMessage* message) {
    BLooper::MessageReceived(message);
}

void BWindow::HandlePulse() {
    // A rate of 0 also silences B_PULSE messages that still arrive, not just the window's own
    // tick.
    if (!top_ || pulseRate_ <= 0) return;
    kit::RunFrameHook(*this);
    pulseViews_.clear();
    // The views are listed before any of them runs, because a Pulse may add or remove views and
    // upset a walk of the tree. The HasHandler test then skips those that an earlier Pulse took
    // out of the window.
    CollectPulseViews(top_, pulseViews_);
    for (BView* view : pulseViews_)
        if (HasHandler(view)) view->Pulse();
    UpdateIfNeeded();
}

void BWindow::HandleMouse(BMessage* message) {
    // A press anywhere else closes an open pop-up menu.
    if (message->what == B_MOUSE_DOWN) kit::MenuWindow::PressDelivered(this);
    // Without a screen position the last known pointer is used, so the event happens where the
    // pointer was.
    const BPoint screen = message->GetPoint("screen_where", WindowToScreen(pointer_));
    pointer_ = ScreenToWindow(screen);
    buttons_ = static_cast<uint32>(message->GetInt32("buttons", 0));
    // A zoomed pixel lies inside the window pixel it enlarges.
    BView* hit = ViewAt(BPoint(std::floor(pointer_.x), std::floor(pointer_.y)));
    // A capturing view gets the event wherever the pointer is; `hit` still says what lies under
    // it.
    BView* target = capture_ ? capture_ : hit;
    if (message->what == B_MOUSE_MOVED) {
        // The view left behind is told here, unless it is also the target, which learns of it from
        // its own call below.
        if (lastHover_ && lastHover_ != hit && lastHover_ != target)
            lastHover_->MouseMoved(lastHover_->ConvertFromWindow(pointer_), B_EXITED_VIEW, nullptr);
        // Going from A to B without capture sends A B_EXITED_VIEW and B B_ENTERED_VIEW; the next
        // move over B is B_INSIDE_VIEW. If A holds the capture while the pointer is over B, A gets
        // B_OUTSIDE_VIEW. This must be worked out before lastHover_ is overwritten.
        const uint32 transit =
            target != hit ? B_OUTSIDE_VIEW : (target == lastHover_ ? B_INSIDE_VIEW : B_ENTERED_VIEW);
        lastHover_ = hit;
        if (target) target->MouseMoved(target->ConvertFromWindow(pointer_), transit, nullptr);
        return;
    }
    if (!target) return;
    message->AddPoint("where", target->ConvertFromWindow(pointer_));
    if (message->what == B_MOUSE_DOWN) {
        target->MouseDown(target->ConvertFromWindow(pointer_));
    } else {
        target->MouseUp(target->ConvertFromWindow(pointer_));
        // The capture ends after MouseUp, so the capturing view gets the final release. With two
        // buttons held, letting go of one keeps it.
        if (buttons_ == 0) capture_ = nullptr;
    }
}

// A floating window (a palette, a picker) closes on Escape as by its close
// box.
bool BWindow::ClosesOnEscape(const char* bytes, uint32 modifiers) const {
    // The look decides here, not the feel, and the key must be Escape alone; Shift does not
    // matter.
    return bytes[0] == B_ESCAPE && !bytes[1] &&
           !(modifiers & (B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY)) && look_ == B_FLOATING_WINDOW_LOOK &&
           !(flags_ & B_NOT_CLOSABLE);
}

bool BWindow::HandleShortcut(const char* bytes, uint32 modifiers) {
    // Only one-byte keys can be shortcuts, so a character that takes several UTF-8 bytes is turned
    // down here.
    if (!(modifiers & B_COMMAND_KEY) || !bytes[0] || bytes[1]) return false;
    const uint32 key = static_cast<uint32>(std::tolower(static_cast<unsigned char>(bytes[0])));
    for (Shortcut& shortcut : shortcuts_) {
        // All of the shortcut's modifiers must be held, but extra ones do not prevent a match:
        // Command+Shift+S also fits a shortcut stored as Command+S. The first match in the list
        // wins.
        if (shortcut.key != key || (modifiers & shortcut.modifiers) != shortcut.modifiers) continue;
        // The handler works on a copy, so it can change the message, or remove the shortcut,
        // without harming the one being handled.
        BMessage copy = shortcut.message;
        // A target that no longer belongs to this window is not called; the window takes the
        // command in its place.
        BHandler* target = shortcut.target && HasHandler(shortcut.target) ? shortcut.target : this;
        // Dispatched at once, so the command is done when the key is.
        if (target == this)
            BLooper::DispatchMessage(&copy, this);
        else
            target->MessageReceived(&copy);
        return true;
    }
    return false;
}

void BWindow::HandleKey(BMessage* message) {
    const char* bytes = "";
    message->FindString("bytes", &bytes);
    const uint32 modifiers = static_cast<uint32>(message->GetInt32("modifiers", 0));
    // The order sets the priority: shortcuts, then Escape, then Tab, and only what is left reaches
    // the focus view.
    if (message->what == B_KEY_DOWN && HandleShortcut(bytes, modifiers)) return;
    if (message->what == B_KEY_DOWN && ClosesOnEscape(bytes, modifiers)) {
        // Posted rather than carried out here, so the quit is handled as a message of its own
        // after this key.
        PostMessage(B_QUIT_REQUESTED);
        return;
    }
    if (IsTabKey(bytes, modifiers)) {
        if (message->what == B_KEY_DOWN) NavigateFocus((modifiers & B_SHIFT_KEY) != 0);
        // The release of Tab is swallowed along with the press, so the focus view does not get a
        // KeyUp without its KeyDown.
        return;
    }
    if (!focus_) return;
    const int32 length = static_cast<int32>(std::strlen(bytes));
    if (message->what == B_KEY_DOWN)
        focus_->KeyDown(bytes, length);
    else
        focus_->KeyUp(bytes, length);
}

// Tab gives the focus to the next navigable view (Shift+Tab the previous
// one), wrapping around; without a focus, to the first (or last).
void BWindow::NavigateFocus(bool backward) {
    if (!top_) return;
    std::vector<BView*> views;
    CollectNavigable(top_, views);
    if (views.empty()) return;
    const auto count = static_cast<int32>(views.size());
    const auto found = std::find(views.begin(), views.end(), focus_);
    int32 index;
    // No focus, or a focus that is hidden or not navigable, is not in the list and starts from an
    // end. Otherwise the index wraps: of three views, backward from 0 gives (0 + 2) % 3 = 2 and
    // forward from 2 gives 3 % 3 = 0. Adding count - 1 instead of subtracting 1 keeps the
    // remainder from going negative.
    if (found == views.end())
        index = backward ? count - 1 : 0;
    else
        index = (static_cast<int32>(found - views.begin()) + (backward ? count - 1 : 1)) % count;
    views[static_cast<size_t>(index)]->MakeFocus(true);
}

}  // namespace pyrewick_kit
