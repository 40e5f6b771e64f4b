// The arithmetic of the SDL screen that needs no SDL: the display pixels a
// window covers at its zoom, placing a window wholly onto a display, and
// telling the screen's own moves from the window manager's. (The
// enlargement of a window's content is kit/interface/PixelZoom.h.)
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

// Positions are display pixels whatever the zoom; a window's size is its
// content's, which the zoom enlarges on the display.
//
// The display pixels a window frame covers: its left-top (rounded down),
// its size (Width() + 1 content pixels) times the zoom.
PixelRect FrameToPixels(BRect frame, int32 zoom);
// A display rectangle in the kit's coordinates (which are display pixels).
BRect PixelsToKit(const PixelRect& pixels);

// Pixels of `a` that lie inside `b`, per axis; zero when they do not meet.
int32 OverlapWidth(const PixelRect& a, const PixelRect& b);
int32 OverlapHeight(const PixelRect& a, const PixelRect& b);

// True when every pixel of `window` lies on one of `displays` (which do not
// overlap one another).
bool IsWhollyShown(const PixelRect& window, const std::vector<PixelRect>& displays);
// True when some part of `window` lies on a display.
bool IsOnAnyDisplay(const PixelRect& window, const std::vector<PixelRect>& displays);

// The left-top to put `window` at: where it is when IsWhollyShown,
// otherwise moved into the display it overlaps most (the first one when
// none), as little as possible, so that it lies wholly inside when it fits
// (at the display's left-top when it does not). With no display at all,
// where it is.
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
