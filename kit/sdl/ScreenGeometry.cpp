#include "kit/sdl/ScreenGeometry.h"

#include <algorithm>
#include <cmath>

inline namespace pyrewick_kit {

namespace kit::sdl {
namespace {

int32 FloorDiv(int32 value, int32 divisor) {
    const int32 quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

int32 Overlap(int32 start, int32 length, int32 otherStart, int32 otherLength) {
    const int32 low = std::max(start, otherStart);
    const int32 high = std::min(start + length, otherStart + otherLength);
    return std::max(0, high - low);
}

// Moves `start` so that [start, start + length) lies inside
// [low, low + span), or starts at `low` when it is longer.
int32 Clamp(int32 start, int32 length, int32 low, int32 span) {
    if (length >= span) return low;
    return std::clamp(start, low, low + span - length);
}

}  // namespace

int32 ToKit(int32 pixels, int32 zoom) {
    return FloorDiv(pixels, std::max(1, zoom));
}

BPoint ToKit(int32 x, int32 y, int32 zoom) {
    return BPoint(static_cast<float>(ToKit(x, zoom)), static_cast<float>(ToKit(y, zoom)));
}

int32 ToPixels(float kit, int32 zoom) {
    return static_cast<int32>(std::floor(kit)) * std::max(1, zoom);
}

PixelRect FrameToPixels(BRect frame, int32 zoom) {
    const int32 width = static_cast<int32>(std::lround(frame.Width())) + 1;
    const int32 height = static_cast<int32>(std::lround(frame.Height())) + 1;
    zoom = std::max(1, zoom);
    return {ToPixels(frame.left, zoom), ToPixels(frame.top, zoom), std::max(1, width) * zoom,
            std::max(1, height) * zoom};
}

BRect PixelsToKit(const PixelRect& pixels, int32 zoom) {
    const BPoint leftTop = ToKit(pixels.x, pixels.y, zoom);
    return BRect(leftTop.x, leftTop.y, leftTop.x + static_cast<float>(ToKit(pixels.w, zoom)) - 1,
                 leftTop.y + static_cast<float>(ToKit(pixels.h, zoom)) - 1);
}

int32 OverlapWidth(const PixelRect& a, const PixelRect& b) {
    return Overlap(a.x, a.w, b.x, b.w);
}

int32 OverlapHeight(const PixelRect& a, const PixelRect& b) {
    return Overlap(a.y, a.h, b.y, b.h);
}

bool IsReachable(const PixelRect& window, const std::vector<PixelRect>& displays) {
    const int32 needX = std::min(window.w, kGrabMargin);
    const int32 needY = std::min(window.h, kGrabMargin);
    return std::any_of(displays.begin(), displays.end(), [&](const PixelRect& display) {
        return OverlapWidth(window, display) >= needX && OverlapHeight(window, display) >= needY;
    });
}

bool IsOnAnyDisplay(const PixelRect& window, const std::vector<PixelRect>& displays) {
    return std::any_of(displays.begin(), displays.end(), [&](const PixelRect& display) {
        return OverlapWidth(window, display) > 0 && OverlapHeight(window, display) > 0;
    });
}

PixelRect PlaceOnDisplays(const PixelRect& window, const std::vector<PixelRect>& displays) {
    if (displays.empty() || IsReachable(window, displays)) return window;
    const PixelRect* best = &displays.front();
    int64 bestArea = 0;
    for (const PixelRect& display : displays) {
        const int64 area = int64{OverlapWidth(window, display)} * OverlapHeight(window, display);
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
    pending_.erase(pending_.begin(), found + 1);
    return true;
}

}  // namespace kit::sdl

}  // namespace pyrewick_kit
