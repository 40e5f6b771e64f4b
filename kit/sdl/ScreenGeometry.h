// The arithmetic of the SDL screen that needs no SDL: the zoom between the
// kit's coordinates and the display's pixels, placing a window back onto a
// display, and telling the screen's own moves from the window manager's.
// (The enlargement of a window's content is kit/interface/PixelZoom.h.)
//
// Every function here is pure; any thread.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "kit/interface/Rect.h"
#include "kit/support/SupportDefs.h"

inline namespace pyrewick_kit {

namespace kit::sdl {

// A rectangle of whole display pixels, half-open: [x, x + w) x [y, y + h).
struct PixelRect {
    int32 x = 0;
    int32 y = 0;
    int32 w = 0;
    int32 h = 0;

    constexpr bool operator==(const PixelRect&) const = default;
};

// The kit's coordinates are display pixels divided by the zoom, rounded
// down, so one kit pixel covers zoom x zoom display pixels.
int32 ToKit(int32 pixels, int32 zoom);
BPoint ToKit(int32 x, int32 y, int32 zoom);
// The display pixel at the top left of a kit coordinate (rounded down).
int32 ToPixels(float kit, int32 zoom);
// The display pixels a window frame covers: its left-top times the zoom,
// its size (Width() + 1 kit pixels) times the zoom.
PixelRect FrameToPixels(BRect frame, int32 zoom);
// The kit rectangle a display rectangle covers (whole kit pixels inside).
BRect PixelsToKit(const PixelRect& pixels, int32 zoom);

// Pixels of `a` that lie inside `b`, per axis; zero when they do not meet.
int32 OverlapWidth(const PixelRect& a, const PixelRect& b);
int32 OverlapHeight(const PixelRect& a, const PixelRect& b);

// True when enough of `window` lies on one of `displays` to be seen and
// grabbed: at least min(its size, kGrabMargin) pixels in both directions.
inline constexpr int32 kGrabMargin = 32;
bool IsReachable(const PixelRect& window, const std::vector<PixelRect>& displays);
// True when some part of `window` lies on a display.
bool IsOnAnyDisplay(const PixelRect& window, const std::vector<PixelRect>& displays);

// The left-top to put `window` at: where it is when IsReachable, otherwise
// moved into the display it overlaps most (the first one when none), as
// little as possible, so that it lies wholly inside when it fits. With no
// display at all, where it is.
PixelRect PlaceOnDisplays(const PixelRect& window, const std::vector<PixelRect>& displays);

// The positions the screen asked the window system for and has not yet
// heard back. A reported position that is one of them is the echo of the
// screen's own move (every position before it is stale); anything else is
// the window manager's doing.
class MoveEchoes {
public:
    // Remembers a position asked for. Keeps the latest kMaxPending.
    void Expect(int32 x, int32 y);
    // True (and forgets it and every older one) when (x, y) was asked for.
    // False for any other position, which also forgets them all: the window
    // manager has the last word.
    bool IsEcho(int32 x, int32 y);

    static constexpr size_t kMaxPending = 64;

private:
    struct Position {
        int32 x;
        int32 y;
    };
    std::deque<Position> pending_;
};

}  // namespace kit::sdl

}  // namespace pyrewick_kit
