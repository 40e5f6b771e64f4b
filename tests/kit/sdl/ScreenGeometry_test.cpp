// The SDL screen's arithmetic: zoom, placing windows wholly onto a display,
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

TEST(ScreenGeometry, APositionIsDisplayPixelsAtEveryZoomAndTheSizeGrowsWithIt) {
    // The display window: 276 x 116 content pixels at (50, 40).
    const BRect frame(50, 40, 325, 155);
    EXPECT_EQ(FrameToPixels(frame, 1), (PixelRect{50, 40, 276, 116}));
    EXPECT_EQ(FrameToPixels(frame, 3), (PixelRect{50, 40, 828, 348}));
    EXPECT_EQ(FrameToPixels(BRect(-2.5f, 7.9f, 7.5f, 17.9f), 2), (PixelRect{-3, 7, 22, 22}));
    EXPECT_EQ(PixelsToKit({0, 0, 1920, 1080}), BRect(0, 0, 1919, 1079));
}

TEST(ScreenGeometry, AWindowNotWhollyOnTheDisplaysIsMovedWhollyOntoTheNearestOne) {
    const std::vector<PixelRect> displays = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    const struct {
        PixelRect window;
        PixelRect placed;
    } cases[] = {
        {{100, 100, 276, 116}, {100, 100, 276, 116}},     // on a display: stays
        {{1900, 500, 276, 116}, {1900, 500, 276, 116}},   // across two displays, all shown: stays
        {{1880, 1000, 276, 116}, {1920, 908, 276, 116}},  // most of it beside the second display
        {{-260, 100, 276, 116}, {0, 100, 276, 116}},      // partly left of the first display
        {{5000, 5000, 276, 116}, {1644, 964, 276, 116}},  // far away: into the first display
        {{-4000, -3000, 276, 116}, {0, 0, 276, 116}},
        {{3100, 1000, 276, 116}, {2924, 908, 276, 116}},  // mostly on the second display
        {{10, 10, 3000, 2000}, {0, 0, 3000, 2000}},       // larger than any display: at its left-top
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaceOnDisplays(c.window, displays), c.placed) << c.window.x << ", " << c.window.y;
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
