/*
 * Implements a tree of views that draw straight into their window's pixel buffer. Each frame is in
 * its parent's coordinates, and the conversion methods add or subtract the frames up to the root.
 * Attaching and detaching pass the window pointer through a subtree and call the hooks around it.
 * Fills and lines reach the buffer through FillWindowRect and bitmaps through DrawBitmap, both
 * clipped by VisibleWindowRect. Invalidate marks a view, and DrawTree later redraws the marked
 * views and what lies below them.
 */
#include "kit/interface/View.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kit/interface/Window.h"
#include "kit/screen/Screen.h"
#include "kit/support/Faults.h"

inline namespace pyrewick_kit {

namespace {

// Packs as 0xAARRGGBB: alpha 255, red 1, green 2 and blue 3 give 0xFF010203.
uint32 PackColor(rgb_color color) {
    return (static_cast<uint32>(color.alpha) << 24) | (static_cast<uint32>(color.red) << 16) |
           (static_cast<uint32>(color.green) << 8) | static_cast<uint32>(color.blue);
}

}  // namespace

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BHandler(name), frame_(frame), resizingMode_(resizingMode), flags_(flags) {}

// A view owns its children and deletes them with itself. A child that should live on must be taken
// out with RemoveChild first.
BView::~BView() {
    if (window_) window_->ViewDestroyed(this);
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    // Children are detached from this view first, so their destructors do
    // not edit the list being walked.
    std::vector<BView*> children;
    children.swap(children_);
    for (BView* child : children) {
        child->parent_ = nullptr;
        delete child;
    }
}

// Has to be declared too, because the nothrow form in the class hides the global operator new from
// a plain new expression.
void* BView::operator new(std::size_t size) {
    return ::operator new(size);
}

void* BView::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // Null from a noexcept operator new makes the whole new expression yield null without running
    // the constructor, so callers of the nothrow form must test for it.
    if (kit::TakeFault(kit::Fault::CreateView)) return nullptr;
    return ::operator new(size, std::nothrow);
}

void BView::operator delete(void* pointer) noexcept {
    ::operator delete(pointer);
}

void BView::AttachedToWindow() {}
void BView::DetachedFromWindow() {}
void BView::Draw(BRect updateRect) {
    (void)updateRect;
}
void BView::Pulse() {}
void BView::MouseDown(BPoint where) {
    (void)where;
}
void BView::MouseUp(BPoint where) {
    (void)where;
}
void BView::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) {
    (void)where;
    (void)transit;
    (void)dragMessage;
}
void BView::KeyDown(const char* bytes, int32 numBytes) {
    (void)bytes;
    (void)numBytes;
}
void BView::KeyUp(const char* bytes, int32 numBytes) {
    (void)bytes;
    (void)numBytes;
}

void BView::MakeFocus(bool focus) {
    if (!window_) return;
    if (focus) {
        BView* previous = window_->CurrentFocus();
        if (previous == this) return;
        // The view losing the focus hears of it, so it can redraw its mark.
        if (previous) previous->MakeFocus(false);
        // The previous view has already cleared the window's focus by now, in its own call with
        // false.
        window_->SetFocusView(this);
    } else if (IsFocus()) {
        // Reached just by the view that has the focus, so another view giving up a focus it lacks
        // does not take it from its holder.
        window_->SetFocusView(nullptr);
    }
}

bool BView::IsFocus() const {
    return window_ && window_->CurrentFocus() == this;
}

void BView::FrameMoved(BPoint newPosition) {
    (void)newPosition;
}
void BView::FrameResized(float newWidth, float newHeight) {
    (void)newWidth;
    (void)newHeight;
}

void BView::GetPreferredSize(float* width, float* height) {
    // The default is the present size, so ResizeToPreferred changes nothing unless a subclass
    // overrides this.
    if (width) *width = frame_.Width();
    if (height) *height = frame_.Height();
}

void BView::ResizeToPreferred() {
    float width = 0, height = 0;
    GetPreferredSize(&width, &height);
    ResizeTo(width, height);
}

void BView::AddChild(BView* child, BView* before) {
    // A view that already has a parent is refused silently; it must be removed there first.
    if (!child || child->parent_ || child == this) return;
    // When `before` is null or no child of this view, the search ends at end() and the child is
    // appended.
    auto position = std::find(children_.begin(), children_.end(), before);
    children_.insert(position, child);
    child->parent_ = this;
    // The parent link is set first, so that AttachedToWindow can already convert coordinates.
    if (window_) child->AttachTo(window_);
}

bool BView::RemoveChild(BView* child) {
    auto found = std::find(children_.begin(), children_.end(), child);
    if (!child || found == children_.end()) return false;
    children_.erase(found);
    child->parent_ = nullptr;
    // The hook runs with the window still set but the parent already gone. The view is not
    // deleted: it belongs to the caller afterwards.
    child->DetachFromWindow();
    return true;
}

BView* BView::ChildAt(int32 index) const {
    if (index < 0 || index >= CountChildren()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

// Searches depth first and starts with this view itself, so of several views with one name the
// first in that order is found.
BView* BView::FindView(const char* name) const {
    if (!name) return nullptr;
    if (std::strcmp(Name(), name) == 0) return const_cast<BView*>(this);
    for (BView* child : children_)
        if (BView* found = child->FindView(name)) return found;
    return nullptr;
}

void BView::AttachTo(BWindow* window) {
    // Set before the hook, which may then use the window. A parent's hook runs before those of its
    // children.
    window_ = window;
    window->AddHandler(this);
    AttachedToWindow();
    for (BView* child : children_) child->AttachTo(window);
}

void BView::DetachFromWindow() {
    if (!window_) return;
    // The reverse of attaching: children leave first, and the window pointer is cleared last so
    // that DetachedFromWindow can still use it.
    for (BView* child : children_) child->DetachFromWindow();
    DetachedFromWindow();
    window_->ViewDestroyed(this);
    window_->RemoveHandler(this);
    window_ = nullptr;
}

void BView::MoveTo(BPoint where) {
    if (where == frame_.LeftTop()) return;
    frame_.OffsetTo(where.x, where.y);
    if (flags_ & B_FRAME_EVENTS) FrameMoved(where);
    if (window_) window_->ContentChanged();
}

void BView::ResizeTo(float width, float height) {
    const float dw = width - frame_.Width();
    const float dh = height - frame_.Height();
    if (dw == 0 && dh == 0) return;
    // The width is right minus left, as in BRect, so a width of 275 covers 276 pixels.
    frame_.right = frame_.left + width;
    frame_.bottom = frame_.top + height;
    // Children are laid out before FrameResized, so the hook finds them at their new frames and
    // may adjust them.
    ResizeChildrenBy(dw, dh);
    if (flags_ & B_FRAME_EVENTS) FrameResized(width, height);
    Invalidate();
}

// Children follow the edges their resizing mode names.
void BView::ResizeChildrenBy(float dw, float dh) {
    for (BView* child : children_) {
        const uint32 mode = child->resizingMode_;
        // The mode holds one edge rule in each group of four bits. When the parent grows by 20, a
        // child from 10 to 50 whose right edge alone follows the parent's right becomes 10 to 70;
        // when both its edges follow it, it moves to 30 to 70.
        const uint32 top = (mode >> 12) & 0xF, left = (mode >> 8) & 0xF;
        const uint32 bottom = (mode >> 4) & 0xF, right = mode & 0xF;
        // An edge following the parent's right or bottom edge moves with it.
        auto shift = [](uint32 rule, float delta) {
            return rule == kit::follow::kRight || rule == kit::follow::kBottom ? delta : 0.0f;
        };
        // A copy, because MoveTo changes the child's frame before its new size is worked out.
        const BRect frame = child->frame_;
        const float newLeft = frame.left + shift(left, dw);
        const float newRight = frame.right + shift(right, dw);
        const float newTop = frame.top + shift(top, dh);
        const float newBottom = frame.bottom + shift(bottom, dh);
        child->MoveTo(newLeft, newTop);
        child->ResizeTo(newRight - newLeft, newBottom - newTop);
    }
}

BPoint BView::ConvertToWindow(BPoint point) const {
    // The walk includes the root, whose frame is in window coordinates. A view at (10, 5) in a
    // root at (100, 50) maps its own (0, 0) to (110, 55).
    for (const BView* view = this; view; view = view->parent_) point = point + view->frame_.LeftTop();
    return point;
}

BPoint BView::ConvertFromWindow(BPoint point) const {
    for (const BView* view = this; view; view = view->parent_) point = point - view->frame_.LeftTop();
    return point;
}

BPoint BView::ConvertToScreen(BPoint point) const {
    point = ConvertToWindow(point);
    // Without a window the point stays in the coordinates that the root's frame is measured in.
    return window_ ? window_->WindowToScreen(point) : point;
}

BRect BView::ConvertToScreen(BRect rect) const {
    return BRect(ConvertToScreen(rect.LeftTop()), ConvertToScreen(rect.RightBottom()));
}

BPoint BView::ConvertFromScreen(BPoint point) const {
    if (window_) point = window_->ScreenToWindow(point);
    return ConvertFromWindow(point);
}

void BView::GetMouse(BPoint* location, uint32* buttons, bool checkQueue) {
    (void)checkQueue;  // the window updates the state before it calls a hook
    // Without a window the pointer reads as the origin and no buttons are down. Either argument
    // may be null.
    if (location) *location = window_ ? ConvertFromWindow(window_->LastPointer()) : BPoint();
    if (buttons) *buttons = window_ ? window_->CurrentButtons() : 0;
}

status_t BView::SetMouseEventMask(uint32 mask, uint32 options) {
    (void)options;
    if (!window_) return B_NO_INIT;
    // A mask without B_POINTER_EVENTS ends the capture, even one that another view holds.
    if (mask & B_POINTER_EVENTS)
        window_->SetMouseCapture(this);
    else
        window_->SetMouseCapture(nullptr);
    return B_OK;
}

status_t BView::SetEventMask(uint32 mask, uint32 options) {
    (void)options;
    eventMask_ = mask;
    return B_OK;
}

BRect BView::VisibleWindowRect() const {
    // The default rectangle is invalid, so callers that test IsValid() draw nothing.
    if (!window_) return BRect();
    BRect rect(ConvertToWindow(BPoint(0, 0)), ConvertToWindow(Bounds().RightBottom()));
    for (const BView* view = parent_; view; view = view->parent_)
        rect = rect & BRect(view->ConvertToWindow(BPoint(0, 0)),
                            view->ConvertToWindow(view->Bounds().RightBottom()));
    // The -1 turns the pixel counts into inclusive edges. This last clip keeps the drawing code
    // inside the buffer.
    return rect & BRect(0, 0, static_cast<float>(window_->ContentWidth() - 1),
                        static_cast<float>(window_->ContentHeight() - 1));
}

// Takes inclusive window coordinates and clips them to the visible part; the row arithmetic below
// relies on that. Pixels are overwritten, not blended, whatever the alpha.
void BView::FillWindowRect(int32 left, int32 top, int32 right, int32 bottom, rgb_color color) {
    const BRect visible = VisibleWindowRect();
    if (!visible.IsValid()) return;
    left = std::max(left, Floor(visible.left));
    top = std::max(top, Floor(visible.top));
    right = std::min(right, Floor(visible.right));
    bottom = std::min(bottom, Floor(visible.bottom));
    if (left > right || top > bottom) return;
    std::vector<uint32>& content = window_->MutableContent();
    const uint32 word = PackColor(color);
    const int32 width = window_->ContentWidth();
    for (int32 y = top; y <= bottom; ++y) {
        uint32* row = content.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        // std::fill stops before its end, so +1 takes in the right column.
        std::fill(row + left, row + right + 1, word);
    }
    window_->ContentChanged();
}

void BView::FillRect(BRect rect) {
    if (!window_) return;
    const BPoint origin = ConvertToWindow(BPoint(0, 0));
    // The origin is added before rounding down. A left of 0.5 in a view at 0.5 lands on pixel 1,
    // where rounding each part alone would give 0.
    FillWindowRect(Floor(rect.left + origin.x), Floor(rect.top + origin.y), Floor(rect.right + origin.x),
                   Floor(rect.bottom + origin.y), highColor_);
}

void BView::FillRect(BRect rect, rgb_color color) {
    const rgb_color saved = highColor_;
    highColor_ = color;
    FillRect(rect);
    // Restored so that a fill with its own colour leaves the caller's high colour alone.
    highColor_ = saved;
}

void BView::StrokeRect(BRect rect) {
    FillRect(BRect(rect.left, rect.top, rect.right, rect.top));
    FillRect(BRect(rect.left, rect.bottom, rect.right, rect.bottom));
    FillRect(BRect(rect.left, rect.top, rect.left, rect.bottom));
    FillRect(BRect(rect.right, rect.top, rect.right, rect.bottom));
}

// Bresenham's algorithm, in whole pixels, for all directions; dy is kept negative so one error
// term serves both axes. From (0, 0) to (4, 2) it draws (0, 0), (1, 1), (2, 1), (3, 2) and (4, 2).
void BView::StrokeLine(BPoint from, BPoint to) {
    const int32 x0 = Floor(from.x), y0 = Floor(from.y), x1 = Floor(to.x), y1 = Floor(to.y);
    const int32 dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int32 sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int32 error = dx + dy;
    for (int32 x = x0, y = y0;;) {
        FillRect(BRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x),
                       static_cast<float>(y)));
        // Tested after drawing, so both end points are drawn and a line of no length still gives
        // one pixel.
        if (x == x1 && y == y1) break;
        const int32 twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination) {
    if (!window_ || !bitmap || !bitmap->IsValid()) return;
    // Called before any clipping, so the screen hears of a drawn bitmap even when no pixel of it
    // ends up visible.
    kit::CurrentScreen().BitmapDrawn(window_, bitmap);
    const BRect bounds = bitmap->Bounds();
    source = source & bounds;
    if (!source.IsValid() || !destination.IsValid()) return;
    // 64 bits keep the products of position and size below from overflowing.
    const int64 sourceWidth = source.IntegerWidth() + 1, sourceHeight = source.IntegerHeight() + 1;
    const int64 destWidth = destination.IntegerWidth() + 1, destHeight = destination.IntegerHeight() + 1;
    const int32 sourceLeft = Floor(source.left - bounds.left), sourceTop = Floor(source.top - bounds.top);

    const BPoint origin = ConvertToWindow(destination.LeftTop());
    const int32 originX = Floor(origin.x), originY = Floor(origin.y);
    const BRect visible = VisibleWindowRect();
    if (!visible.IsValid()) return;
    // Clipping picks columns of the full destination and leaves the scale unchanged. With originX
    // at -20 and the visible part starting at 0, copying starts at column 20.
    const int32 firstColumn = std::max<int32>(0, Floor(visible.left) - originX);
    const int32 lastColumn =
        std::min<int32>(static_cast<int32>(destWidth) - 1, Floor(visible.right) - originX);
    const int32 firstRow = std::max<int32>(0, Floor(visible.top) - originY);
    const int32 lastRow =
        std::min<int32>(static_cast<int32>(destHeight) - 1, Floor(visible.bottom) - originY);
    if (firstColumn > lastColumn || firstRow > lastRow) return;

    std::vector<uint32>& content = window_->MutableContent();
    const int32 contentWidth = window_->ContentWidth();
    const auto* bits = static_cast<const uint8*>(bitmap->Bits());
    // Destination column d shows source column floor(d * sourceWidth /
    // destWidth); consecutive source columns are copied as one run.
    bitmapRuns_.clear();
    for (int32 d = firstColumn; d <= lastColumn; ++d) {
        const auto column = static_cast<int32>(d * sourceWidth / destWidth);
        if (!bitmapRuns_.empty()) {
            BitmapRun& last = bitmapRuns_.back();
            // The run grows while the source column is the next one. Scaling 4 columns to 6 shows
            // 0, 0, 1, 2, 2, 3, which makes runs of 1, 3 and 2 columns; at equal sizes a single
            // run covers the row.
            if (last.source + last.length == column) {
                ++last.length;
                continue;
            }
        }
        bitmapRuns_.push_back({d, column, 1});
    }
    // The column runs are the same for each row, so just the source row is worked out here.
    for (int32 e = firstRow; e <= lastRow; ++e) {
        const int64 sourceRow = sourceTop + e * sourceHeight / destHeight;
        // Pixels are 4 bytes, but rows are stepped by BytesPerRow, which may include padding.
        const uint8* sourceLine = bits + sourceRow * bitmap->BytesPerRow() + int64{sourceLeft} * 4;
        uint32* out =
            content.data() + static_cast<size_t>(originY + e) * static_cast<size_t>(contentWidth) + originX;
        for (const BitmapRun& run : bitmapRuns_)
            std::memcpy(out + run.destination, sourceLine + int64{run.source} * 4,
                        static_cast<size_t>(run.length) * 4);
    }
    window_->ContentChanged();
}

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where) {
    if (!bitmap) return;
    const BRect bounds = bitmap->Bounds();
    // Same size, so no scaling. The bounds need not start at 0, hence the offset from their own
    // corner.
    DrawBitmap(bitmap, bounds, bounds.OffsetByCopy(where.x - bounds.left, where.y - bounds.top));
}

void BView::Invalidate() {
    // Set even without a window, so the mark is still there when the view is later attached and
    // drawn.
    invalid_ = true;
    if (window_) window_->ContentChanged();
}

void BView::Invalidate(BRect rect) {
    (void)rect;  // views redraw whole
    Invalidate();
}

void BView::DrawTree(bool force) {
    // A hidden view keeps its mark and its whole subtree is skipped, so it is drawn once it is
    // shown again.
    if (hidden_) return;
    const bool draw = force || invalid_;
    // Cleared before Draw, so that an Invalidate made while drawing asks for another pass instead
    // of being lost.
    invalid_ = false;
    if (draw) {
        if (viewColor_ != B_TRANSPARENT_COLOR) FillRect(Bounds(), viewColor_);
        if (flags_ & B_WILL_DRAW) Draw(Bounds());
    }
    // Children are drawn last, on top of their parent. If the parent was drawn they must be too,
    // since its background may have covered them.
    for (BView* child : children_) child->DrawTree(draw);
}

}  // namespace pyrewick_kit
