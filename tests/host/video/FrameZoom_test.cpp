/*
 * Checks nearest-neighbour enlargement by comparing each target pixel with the source pixel found
 * by dividing its coordinates by the zoom.
 */
#include "host/video/FrameZoom.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ZoomNearest, RepeatsEachPixelIntoAZoomByZoomBlock) {
    constexpr int kWidth = 3;
    constexpr int kHeight = 2;
    const std::vector<uint32_t> source = {0xFF000001, 0xFF000002, 0xFF000003,
                                          0xFF000004, 0xFF000005, 0xFF000006};
    // Zoom 1 must be a plain copy. At zoom 2, target pixel (4, 3) comes from source (2, 1), index
    // 5, which is 0xFF000006.
    for (int zoom : {1, 2, 3, 5}) {
        std::vector<uint32_t> target(static_cast<size_t>(kWidth * kHeight * zoom * zoom), 0);
        host::ZoomNearest(source, kWidth, kHeight, zoom, target);
        const int targetWidth = kWidth * zoom;
        for (int y = 0; y < kHeight * zoom; ++y)
            for (int x = 0; x < targetWidth; ++x)
                ASSERT_EQ(target[static_cast<size_t>(y * targetWidth + x)],
                          source[static_cast<size_t>(y / zoom * kWidth + x / zoom)])
                    << "zoom " << zoom << " at " << x << "," << y;
    }
}

}  // namespace
