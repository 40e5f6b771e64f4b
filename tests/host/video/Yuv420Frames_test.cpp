/*
 * Tests the conversion of 32-bit pictures to YUV 4:2:0 planes, first on single 2 x 2 blocks whose
 * results are known. The last test then makes each layout's frame twice: by converting the
 * enlarged picture as a whole, and by letting Yuv420Frames place the small picture into an already
 * converted background. The two must agree byte for byte, so ToYuv420, pinned down by the block
 * tests, serves as the reference.
 */
#include "host/video/Yuv420Frames.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 276;
constexpr int kHeight = 116;

struct ColourCase {
    // Read as 0xAARRGGBB. The case with a zero alpha byte still expects grey's luma of 126, so
    // alpha plays no part.
    uint32_t pixel;
    int luma, blue, red;
};

TEST(ToYuv420, UsesTheLimitedRangeOfBt601) {
    const ColourCase cases[] = {
        {0xFF000000, 16, 128, 128}, {0xFFFFFFFF, 235, 128, 128}, {0xFFFF0000, 81, 90, 240},
        {0xFF00FF00, 145, 54, 34},  {0xFF0000FF, 41, 240, 110},  {0x00808080, 126, 128, 128},
    };
    for (const ColourCase& c : cases) {
        const std::vector<uint32_t> block(4, c.pixel);
        const std::vector<uint8_t> planes = host::ToYuv420(block, 2, 2);
        // Four luma bytes, then one blue and one red for the whole block: 4 + 1 + 1 = 6.
        ASSERT_EQ(planes.size(), 6u);
        EXPECT_EQ(std::vector<uint8_t>(planes.begin(), planes.begin() + 4), std::vector<uint8_t>(4, c.luma))
            << std::hex << c.pixel;
        EXPECT_EQ(planes[4], c.blue) << std::hex << c.pixel;
        EXPECT_EQ(planes[5], c.red) << std::hex << c.pixel;
    }
}

TEST(ToYuv420, GivesEachBlockTheMeanColourOfItsFourPixels) {
    // Black and white side by side: mid grey's colour, luma per pixel.
    const std::vector<uint32_t> block = {0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FFFF};
    // Red alone would give 90 and 240, so 128 in both needs the cyan in the mean.
    const std::vector<uint8_t> planes = host::ToYuv420(block, 2, 2);
    EXPECT_EQ(std::vector<uint8_t>(planes.begin(), planes.begin() + 4),
              (std::vector<uint8_t>{16, 235, 81, 170}));
    EXPECT_EQ(planes[4], 128);  // red and cyan cancel out, as do black and white
    EXPECT_EQ(planes[5], 128);
}

struct LayoutCase {
    const char* name;
    host::FrameLayout layout;
};

std::vector<uint32_t> NoisePicture() {
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<uint32_t> picture(static_cast<size_t>(kWidth) * kHeight);
    for (uint32_t& pixel : picture) pixel = static_cast<uint32_t>(random());
    return picture;
}

// Red grows with x and blue with y: at width 700, column 350 has red 350 * 255 / 700 = 127.
// Multiplying first matters, as x / width alone is 0 in integers.
std::vector<uint32_t> Gradient(int width, int height) {
    std::vector<uint32_t> image;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.push_back(0xFF000000u |
                            static_cast<uint32_t>((x * 255 / width) << 16 | (y * 255 / height)));
    return image;
}

// Frames made from the window's picture equal the enlarged frame converted
// whole, at even and odd zooms, filled or on a background.
TEST(Yuv420Frames, PlacesWhatConvertingTheEnlargedFrameGives) {
    const LayoutCase cases[] = {
        {"zoom 1", host::ZoomLayout(kWidth, kHeight, 1)},
        {"zoom 2", host::ZoomLayout(kWidth, kHeight, 2)},
        {"zoom 3", host::ZoomLayout(kWidth, kHeight, 3)},
        {"zoom 4", host::ZoomLayout(kWidth, kHeight, 4)},
        {"720p on a colour", host::SizedLayout(kWidth, kHeight, {1280, 720}, 0xFF336699, {})},
        {"square on a colour", host::SizedLayout(kWidth, kHeight, {1080, 1080}, 0xFFFF8000, {})},
        {"image background", host::SizedLayout(kWidth, kHeight, {700, 360}, 0, Gradient(700, 360))},
    };
    const std::vector<uint32_t> picture = NoisePicture();
    for (const LayoutCase& c : cases) {
        const host::FrameLayout& layout = c.layout;
        std::vector<uint32_t> enlarged = layout.Background();
        layout.Place(picture, kWidth, kHeight, enlarged);
        const std::vector<uint8_t> expected = host::ToYuv420(enlarged, layout.width, layout.height);

        host::Yuv420Frames frames(layout, kWidth, kHeight);
        // Starts as the bare background, so Place has to supply every byte that the picture
        // changes.
        std::vector<uint8_t> frame = host::ToYuv420(layout.Background(), layout.width, layout.height);
        ASSERT_EQ(frame.size(), host::Yuv420Bytes(layout.width, layout.height)) << c.name;
        ASSERT_EQ(frame.size(), expected.size()) << c.name;
        frames.Place(picture, frame);
        EXPECT_TRUE(frame == expected) << c.name;
    }
}

}  // namespace
