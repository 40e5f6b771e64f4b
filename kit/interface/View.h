// BView: a rectangle of a window that draws and takes input. Views form a
// tree under their window; a view's frame is in its parent's coordinates and
// its bounds start at (0, 0).
//
// Threads: once attached, a view is used on its window's thread, or with the
// window locked. Hooks run on the window's thread with the window locked.
#pragma once

#include <cmath>
#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "kit/app/Handler.h"
#include "kit/interface/Bitmap.h"
#include "kit/interface/Font.h"
#include "kit/interface/GraphicsDefs.h"
#include "kit/interface/InterfaceDefs.h"
#include "kit/interface/Rect.h"

inline namespace pyrewick_kit {

class BWindow;

class BView : public BHandler {
public:
    BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
    // Deletes every child view.
    ~BView() override;

    // new (std::nothrow) gives null when kit::Fault::CreateView is forced.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* pointer) noexcept;

    // Hooks.
    virtual void AttachedToWindow();
    virtual void DetachedFromWindow();
    virtual void Draw(BRect updateRect);
    virtual void Pulse();
    virtual void MouseDown(BPoint where);
    virtual void MouseUp(BPoint where);
    virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
    virtual void KeyDown(const char* bytes, int32 numBytes);
    virtual void KeyUp(const char* bytes, int32 numBytes);
    virtual void MakeFocus(bool focus = true);
    virtual void FrameMoved(BPoint newPosition);
    virtual void FrameResized(float newWidth, float newHeight);
    virtual void GetPreferredSize(float* width, float* height);
    virtual void ResizeToPreferred();

    // Tree. AddChild attaches `child` (and its subtree) to this view's window
    // when there is one, running AttachedToWindow top-down.
    void AddChild(BView* child, BView* before = nullptr);
    bool RemoveChild(BView* child);
    int32 CountChildren() const { return static_cast<int32>(children_.size()); }
    BView* ChildAt(int32 index) const;
    BView* Parent() const { return parent_; }
    BView* FindView(const char* name) const;  // this view or a descendant
    BWindow* Window() const { return window_; }

    // Geometry.
    BRect Frame() const { return frame_; }
    BRect Bounds() const { return BRect(0, 0, frame_.Width(), frame_.Height()); }
    void MoveTo(BPoint where);
    void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
    void MoveBy(float dx, float dy) { MoveTo(frame_.left + dx, frame_.top + dy); }
    void ResizeTo(float width, float height);
    void ResizeBy(float dw, float dh) { ResizeTo(frame_.Width() + dw, frame_.Height() + dh); }
    BPoint ConvertToScreen(BPoint point) const;
    BRect ConvertToScreen(BRect rect) const;
    BPoint ConvertFromScreen(BPoint point) const;
    BPoint ConvertToWindow(BPoint point) const;  // kit extension
    BPoint ConvertFromWindow(BPoint point) const;

    uint32 Flags() const { return flags_; }
    void SetFlags(uint32 flags) { flags_ = flags; }
    uint32 ResizingMode() const { return resizingMode_; }
    void SetResizingMode(uint32 mode) { resizingMode_ = mode; }
    bool IsHidden() const { return hidden_; }
    void Hide() {
        hidden_ = true;
        Invalidate();
    }
    void Show() {
        hidden_ = false;
        Invalidate();
    }

    // Input.
    // The pointer position in view coordinates and the buttons held now. With
    // checkQueue, queued mouse messages of the window are taken into account.
    void GetMouse(BPoint* location, uint32* buttons, bool checkQueue = true);
    uint32 EventMask() const { return eventMask_; }
    // With B_POINTER_EVENTS in `mask`, pointer events reach this view
    // wherever the pointer is until every button is released; without, that
    // ends now. EventMask() stays as it was. B_NO_INIT without a window.
    //
    // Both calls take the platform's event options, which callers written
    // for it pass (a drag passes B_LOCK_WINDOW_FOCUS | B_NO_POINTER_HISTORY),
    // and ignore them. Which window is active is the screen's business: the
    // desktop decides it, and a kit window can neither hold it nor refuse a
    // change. B_NO_POINTER_HISTORY only allows stale moves to be dropped;
    // the kit delivers every move.
    status_t SetMouseEventMask(uint32 mask, uint32 options = 0);
    status_t SetEventMask(uint32 mask, uint32 options = 0);
    bool IsFocus() const;

    // Colours.
    void SetViewColor(rgb_color color) { viewColor_ = color; }
    void SetViewColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { SetViewColor(make_color(r, g, b, a)); }
    rgb_color ViewColor() const { return viewColor_; }
    void SetHighColor(rgb_color color) { highColor_ = color; }
    void SetHighColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { SetHighColor(make_color(r, g, b, a)); }
    rgb_color HighColor() const { return highColor_; }
    void SetLowColor(rgb_color color) { lowColor_ = color; }
    void SetLowColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { SetLowColor(make_color(r, g, b, a)); }
    rgb_color LowColor() const { return lowColor_; }

    // Drawing into the window's content, clipped to this view. All
    // coordinates are view coordinates; rectangles are inclusive.
    void FillRect(BRect rect);
    void FillRect(BRect rect, rgb_color color);
    void StrokeRect(BRect rect);
    void StrokeLine(BPoint from, BPoint to);
    // Draws `source` of the bitmap scaled with nearest neighbour onto
    // `destination`: destination column d shows source column
    // source.left + floor(d * sourceWidth / destinationWidth), rows alike.
    void DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination);
    void DrawBitmap(const BBitmap* bitmap, BPoint where);
    // Text. The view's font starts as the plain font. DrawString draws UTF-8
    // text in the view's font and high colour, antialiased over what is
    // there (the coverage mixes the high colour into each pixel), clipped to
    // the view, with the baseline's left end at `where`. It draws nothing
    // when no font is available or the view has no window.
    void SetFont(const BFont* font);
    void GetFont(BFont* font) const;
    float StringWidth(const char* text) const;
    void GetFontHeight(font_height* height) const;
    void DrawString(const char* text, BPoint where);

    // Marks the view for drawing; the window calls Draw after the current
    // message.
    void Invalidate();
    void Invalidate(BRect rect);

    // Kit internal: draws this view's subtree if invalidated.
    void DrawTree(bool force);

protected:
    // Kit internal: fills the rect (window coordinates, already clipped).
    void FillWindowRect(int32 left, int32 top, int32 right, int32 bottom, rgb_color color);
    // This view's visible area in window coordinates (inclusive, may be
    // empty).
    BRect VisibleWindowRect() const;

private:
    friend class BWindow;
    void AttachTo(BWindow* window);
    void DetachFromWindow();
    void ResizeChildrenBy(float dw, float dh);
    // The pixel column or row that a coordinate falls in.
    static int32 Floor(float value) { return static_cast<int32>(std::floor(value)); }

    BRect frame_;
    uint32 resizingMode_;
    uint32 flags_;
    BView* parent_ = nullptr;
    BWindow* window_ = nullptr;
    std::vector<BView*> children_;
    rgb_color viewColor_ = {255, 255, 255, 255};
    rgb_color highColor_ = {0, 0, 0, 255};
    rgb_color lowColor_ = {255, 255, 255, 255};
    BFont font_;
    uint32 eventMask_ = 0;
    bool hidden_ = false;
    bool invalid_ = false;
    // DrawBitmap's column map as runs of consecutive source columns; kept so
    // drawing a frame allocates nothing once the first one is drawn.
    struct BitmapRun {
        int32 destination;
        int32 source;
        int32 length;
    };
    std::vector<BitmapRun> bitmapRuns_;
};

}  // namespace pyrewick_kit
