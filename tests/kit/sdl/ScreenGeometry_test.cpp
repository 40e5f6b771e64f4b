// The SDL screen's arithmetic: zoom, placing windows back onto a display,
// and telling its own moves from the window manager's.
#include "kit/sdl/ScreenGeometry.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace kit::sdl {

void PrintTo(const PixelRect& r, std::ostream* out) {
    *out << r.w << "x" << r.h << " at (" << r.x << ", " << r.y << ")";
}

namespace {

TEST(ScreenGeometry, KitCoordinatesAreDisplayPixelsOverTheZoomRoundedDown) {
    const struct {
        int32 pixels;
        int32 zoom;
        int32 kit;
    } cases[] = {{0, 1, 0},   {37, 1, 37}, {37, 2, 18}, {38, 2, 19},
                 {-1, 2, -1}, {-2, 2, -1}, {-3, 2, -2}, {11, 3, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(ToKit(c.pixels, c.zoom), c.kit) << c.pixels << " at zoom " << c.zoom;
    EXPECT_EQ(ToKit(-5, 7, 2), BPoint(-3, 3));
}

TEST(ScreenGeometry, AFrameCoversItsSizeTimesTheZoom) {
    // The display window: 276 x 116 kit pixels at (50, 40).
    const BRect frame(50, 40, 325, 155);
    EXPECT_EQ(FrameToPixels(frame, 1), (PixelRect{50, 40, 276, 116}));
    EXPECT_EQ(FrameToPixels(frame, 3), (PixelRect{150, 120, 828, 348}));
    EXPECT_EQ(PixelsToKit({0, 0, 1920, 1080}, 2), BRect(0, 0, 959, 539));
}

TEST(ScreenGeometry, AWindowOffEveryDisplayIsBroughtBackOntoTheNearestOne) {
    const std::vector<PixelRect> displays = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    const struct {
        PixelRect window;
        PixelRect placed;
    } cases[] = {
        {{100, 100, 276, 116}, {100, 100, 276, 116}},     // on a display: stays
        {{1900, 500, 276, 116}, {1900, 500, 276, 116}},   // across two displays: stays
        {{1880, 100, 276, 116}, {1880, 100, 276, 116}},   // 40 pixels showing are enough
        {{-260, 100, 276, 116}, {0, 100, 276, 116}},      // only 16 showing: moved in
        {{5000, 5000, 276, 116}, {1644, 964, 276, 116}},  // far away: into the first display
        {{-4000, -3000, 276, 116}, {0, 0, 276, 116}},
        {{3100, 1000, 276, 116}, {2924, 908, 276, 116}},  // mostly off the second display
        {{10, 10, 3000, 2000}, {10, 10, 3000, 2000}},     // larger than any display but on one
    };
    for (const auto& c : cases) {
        const PixelRect placed = PlaceOnDisplays(c.window, displays);
        EXPECT_EQ(placed, c.placed) << c.window.x << ", " << c.window.y;
        EXPECT_TRUE(IsReachable(placed, displays));
    }
    EXPECT_EQ(PlaceOnDisplays({5000, 5000, 276, 116}, {}), (PixelRect{5000, 5000, 276, 116}));
    EXPECT_FALSE(IsOnAnyDisplay({-276, 0, 276, 116}, displays));
    EXPECT_TRUE(IsOnAnyDisplay({-275, 0, 276, 116}, displays));
}

TEST(ScreenGeometry, ItsOwnMovesEchoBackAndAnyOtherIsTheWindowManagers) {
    MoveEchoes echoes;
    echoes.Expect(10, 10);
    echoes.Expect(20, 15);
    echoes.Expect(30, 20);
    // A late report of an older move, then the newest: both echoes; what
    // came before an echo is stale.
    EXPECT_TRUE(echoes.IsEcho(20, 15));
    EXPECT_FALSE(echoes.IsEcho(10, 10));
    echoes.Expect(30, 20);
    EXPECT_TRUE(echoes.IsEcho(30, 20));
    // The window manager moved it elsewhere: not an echo, and what was
    // pending is forgotten.
    echoes.Expect(50, 50);
    EXPECT_FALSE(echoes.IsEcho(7, 7));
    EXPECT_FALSE(echoes.IsEcho(50, 50));
    for (int32 i = 0; i < 100; ++i) echoes.Expect(i, i);
    EXPECT_FALSE(echoes.IsEcho(0, 0)) << "only the latest moves are kept";
}

}  // namespace
}  // namespace kit::sdl
