/*
 * Checks the enlarging of small pixel images by whole factors and their placement in a larger
 * frame. CentredZoom picks the factor and the corner from the two sizes, and ZoomNearest then
 * copies each source pixel into a square block, either into a tight buffer, into rows with a
 * stride of their own, or at a given placement. The expected pixel is found by going backwards:
 * dividing a target coordinate by the zoom gives the source coordinate. Targets are filled
 * beforehand with a value the source does not contain, so pixels that were missed or wrongly
 * written stand out.
 */
#include "kit/interface/PixelZoom.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ZoomNearest, RepeatsEachPixelIntoAZoomByZoomBlock) {
    constexpr int kWidth = 3;
    constexpr int kHeight = 2;
    const std::vector<uint32_t> source = {0xFF000001, 0xFF000002, 0xFF000003,
                                          0xFF000004, 0xFF000005, 0xFF000006};
    // Zoom 1 has to be a plain copy; 3 and 5 catch code that works for even factors alone.
    for (int zoom : {1, 2, 3, 5}) {
        std::vector<uint32_t> target(static_cast<size_t>(kWidth * kHeight * zoom * zoom), 0);
        kit::ZoomNearest(source, kWidth, kHeight, zoom, target);
        const int targetWidth = kWidth * zoom;
        // Integer division maps a target pixel back to its source. At zoom 2, x 5 and y 3 come
        // from column 2 of row 1, index 5, the last source pixel.
        for (int y = 0; y < kHeight * zoom; ++y)
            for (int x = 0; x < targetWidth; ++x)
                ASSERT_EQ(target[static_cast<size_t>(y * targetWidth + x)],
                          source[static_cast<size_t>(y / zoom * kWidth + x / zoom)])
                    << "zoom " << zoom << " at " << x << "," << y;
    }
}

TEST(ZoomNearest, IntoRowsOfTheirOwnStrideLeavesWhatLiesPastThemAlone) {
    const std::vector<uint32> source = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};  // 3 x 2
    for (const int32 zoom : {1, 2, 3}) {
        // The stride counts pixels, not bytes. At zoom 2 a row holds 6 image pixels and 5 spare
        // ones, 11 in all, and columns 6 to 10 must keep their filling.
        const size_t stride = 3 * zoom + 5;  // a wider target, as surfaces are
        std::vector<uint32> target(stride * 2 * zoom, 0xDEAD);
        kit::ZoomNearest(source.data(), 3, 2, 3, zoom, target.data(), stride);
        for (size_t y = 0; y < static_cast<size_t>(2 * zoom); ++y) {
            for (size_t x = 0; x < stride; ++x) {
                const uint32 want =
                    x < static_cast<size_t>(3 * zoom) ? source[(y / zoom) * 3 + x / zoom] : 0xDEAD;
                ASSERT_EQ(target[y * stride + x], want) << "zoom " << zoom << " at " << x << ", " << y;
            }
        }
    }
}

struct Fit {
    int32 frameWidth;
    int32 frameHeight;
    kit::ZoomPlacement expected;
};

TEST(CentredZoom, TakesTheLargestWholeZoomThatFitsAndCentresOnEvenPixels) {
    // The tighter direction sets the zoom. In 1080 x 1920 the width allows 3 and the height 16, so
    // 3 is used: the image becomes 828 x 348, and half of the remaining 252 and 1572 gives 126 and
    // 786.
    const Fit fits[] = {
        {276, 116, {1, 0, 0}},        // the window's own size
        {552, 232, {2, 0, 0}},        // exactly twice
        {1920, 1080, {6, 132, 192}},  // 1656 x 696 in 1080p
        {1080, 1920, {3, 126, 786}}, {1080, 1080, {3, 126, 366}},
        {550, 500, {1, 136, 192}},  // one pixel short of zoom 2 across
        {282, 122, {1, 2, 2}},      // odd halves rounded down to even: 3 -> 2
        {200, 100, {1, 0, 0}},      // too small: zoom 1 from the corner
    };
    for (const Fit& fit : fits) {
        const kit::ZoomPlacement got = kit::CentredZoom(276, 116, fit.frameWidth, fit.frameHeight);
        EXPECT_EQ(got.zoom, fit.expected.zoom) << fit.frameWidth << "x" << fit.frameHeight;
        EXPECT_EQ(got.left, fit.expected.left) << fit.frameWidth << "x" << fit.frameHeight;
        EXPECT_EQ(got.top, fit.expected.top) << fit.frameWidth << "x" << fit.frameHeight;
    }
}

TEST(ZoomNearest, PlacedInAFrameLeavesItsBackgroundAround) {
    const std::vector<uint32> source = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};  // 3 x 2
    constexpr int32 kFrameWidth = 10;
    constexpr int32 kFrameHeight = 8;
    // The width allows 3 and the height 4, so the image is 9 x 6. The halves of what remains, 0
    // and 1, both round down to an even 0, so the image sits in the corner with background in
    // column 9 and rows 6 and 7.
    const kit::ZoomPlacement placement = kit::CentredZoom(3, 2, kFrameWidth, kFrameHeight);
    ASSERT_EQ(placement.zoom, 3);
    std::vector<uint32> frame(kFrameWidth * kFrameHeight, 0xBB);
    kit::ZoomNearest(source, 3, 2, placement, frame, kFrameWidth);
    for (int32 y = 0; y < kFrameHeight; ++y)
        for (int32 x = 0; x < kFrameWidth; ++x) {
            // Subtracting the corner gives image coordinates, negative to the left of or above the
            // image. The range test comes before the division, so no source index is formed for
            // such a pixel.
            const int32 px = x - placement.left, py = y - placement.top;
            const bool inside = px >= 0 && px < 9 && py >= 0 && py < 6;
            ASSERT_EQ(frame[static_cast<size_t>(y * kFrameWidth + x)],
                      inside ? source[static_cast<size_t>(py / 3 * 3 + px / 3)] : 0xBB)
                << x << ", " << y;
        }
}

}  // namespace
