#include "kit/interface/PixelZoom.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ZoomNearest, RepeatsEachPixelIntoAZoomByZoomBlock) {
    constexpr int kWidth = 3;
    constexpr int kHeight = 2;
    const std::vector<uint32_t> source = {0xFF000001, 0xFF000002, 0xFF000003,
                                          0xFF000004, 0xFF000005, 0xFF000006};
    for (int zoom : {1, 2, 3, 5}) {
        std::vector<uint32_t> target(static_cast<size_t>(kWidth * kHeight * zoom * zoom), 0);
        kit::ZoomNearest(source, kWidth, kHeight, zoom, target);
        const int targetWidth = kWidth * zoom;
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

}  // namespace
