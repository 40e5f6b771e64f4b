/*
 * Converts between kit rectangles, whose right and bottom edges are inclusive, and half-open pixel
 * rectangles, then uses per-axis overlaps to judge and correct where a window lies on the
 * displays. MoveEchoes is the one part with state: each requested position goes in through Expect,
 * and reported positions are then checked against that queue in order.
 */
#include "kit/sdl/ScreenGeometry.h"

#include <algorithm>
#include <cmath>

inline namespace pyrewick_kit {

namespace kit::sdl {
namespace {

int32 Overlap(int32 start, int32 length, int32 otherStart, int32 otherLength) {
    const int32 low = std::max(start, otherStart);
    const int32 high = std::min(start + length, otherStart + otherLength);
    // Spans that are apart give a negative difference, hence the floor at 0. Spans 0..100 and
    // 80..130 give 100 - 80 = 20.
    return std::max(0, high - low);
}

// Moves `start` so that [start, start + length) lies inside
// [low, low + span), or starts at `low` when it is longer.
int32 Clamp(int32 start, int32 length, int32 low, int32 span) {
    // Also keeps the upper bound below from falling under low, which std::clamp requires.
    if (length >= span) return low;
    return std::clamp(start, low, low + span - length);
}

}  // namespace

PixelRect FrameToPixels(BRect frame, int32 zoom) {
    // The edges are inclusive: a frame from 0 to 99 has Width() 99 and covers 100 pixels, or 200
    // at zoom 2.
    const int32 width = static_cast<int32>(std::lround(frame.Width())) + 1;
    const int32 height = static_cast<int32>(std::lround(frame.Height())) + 1;
    zoom = std::max(1, zoom);
    // Floor, unlike a plain cast, also rounds negative positions down: -0.5 becomes -1, not 0.
    return {static_cast<int32>(std::floor(frame.left)), static_cast<int32>(std::floor(frame.top)),
            std::max(1, width) * zoom, std::max(1, height) * zoom};
}

BRect PixelsToKit(const PixelRect& pixels) {
    return BRect(static_cast<float>(pixels.x), static_cast<float>(pixels.y),
                 static_cast<float>(pixels.x + pixels.w - 1), static_cast<float>(pixels.y + pixels.h - 1));
}

int32 OverlapWidth(const PixelRect& a, const PixelRect& b) {
    return Overlap(a.x, a.w, b.x, b.w);
}

int32 OverlapHeight(const PixelRect& a, const PixelRect& b) {
    return Overlap(a.y, a.h, b.y, b.h);
}

bool IsWhollyShown(const PixelRect& window, const std::vector<PixelRect>& displays) {
    int64 shown = 0;
    for (const PixelRect& display : displays)
        shown += int64{OverlapWidth(window, display)} * OverlapHeight(window, display);
    // Comparing summed areas lets a window straddle displays: 100 x 50 split 60/40 gives 3000 +
    // 2000 = 5000, wholly shown. Overlapping displays would count pixels twice.
    return shown == int64{window.w} * window.h;
}

bool IsOnAnyDisplay(const PixelRect& window, const std::vector<PixelRect>& displays) {
    return std::any_of(displays.begin(), displays.end(), [&](const PixelRect& display) {
        return OverlapWidth(window, display) > 0 && OverlapHeight(window, display) > 0;
    });
}

PixelRect PlaceOnDisplays(const PixelRect& window, const std::vector<PixelRect>& displays) {
    if (displays.empty() || IsWhollyShown(window, displays)) return window;
    const PixelRect* best = &displays.front();
    int64 bestArea = 0;
    for (const PixelRect& display : displays) {
        const int64 area = int64{OverlapWidth(window, display)} * OverlapHeight(window, display);
        // Strictly greater, so the earlier display wins a tie and the first one stays when nothing
        // overlaps.
        if (area > bestArea) {
            bestArea = area;
            best = &display;
        }
    }
    PixelRect placed = window;
    placed.x = Clamp(window.x, window.w, best->x, best->w);
    placed.y = Clamp(window.y, window.h, best->y, best->h);
    return placed;
}

void MoveEchoes::Expect(int32 x, int32 y) {
    if (pending_.size() == kMaxPending) pending_.pop_front();
    pending_.push_back({x, y});
}

bool MoveEchoes::IsEcho(int32 x, int32 y) {
    auto found = std::find_if(pending_.begin(), pending_.end(),
                              [&](const Position& position) { return position.x == x && position.y == y; });
    if (found == pending_.end()) {
        pending_.clear();
        return false;
    }
    // Takes the oldest match and all before it: with (1,1), (2,2), (3,3) pending, a report of
    // (2,2) leaves only (3,3).
    pending_.erase(pending_.begin(), found + 1);
    return true;
}

}  // namespace kit::sdl

}  // namespace pyrewick_kit
