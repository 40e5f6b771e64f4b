// The four-pixel kernels of the effects against the formulas they stand for,
// the integer forms of the plain paths' products over every possible sum.
#include "engine/PixelQuad.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

#include "engine/blurtest.h"

namespace {

using Bytes = std::array<uint8, 16>;

// Stores the vector as an array, so a single ASSERT_EQ compares all 16 bytes.
Bytes BytesOf(PixelQuad::Vector q) {
    Bytes out;
    PixelQuad::Store(out.data(), q);
    return out;
}

PixelQuad::Vector Words(uint32 a, uint32 b, uint32 c, uint32 d) {
    const uint32 words[4] = {a, b, c, d};
    return PixelQuad::LoadWords(words);
}

// Each 32-bit word of `blueRed` holds a pixel's blue sum in its low half and its red sum in the
// high half; green comes in a second vector. Six samples of at most 255 bound a sum at 1530, so
// the loop covers every case.
TEST(PixelQuadTest, SmokeLevelIsTheExactProductOfTheLargestSum) {
    // The float constant is widened to double, so its own rounding is kept but the product adds
    // none worth noting: 1530 gives 249.89..., cut to 249.
    const double c = 0.16333333f;
    for (uint32 sum = 0; sum <= 6 * 255; ++sum) {
        // A third of the sum stays below it for every sum but 0, so a kernel that picked the wrong
        // channel would give a smaller level.
        const uint32 less = sum / 3;
        // The largest sum in blue, in red, in green, and in all three.
        const PixelQuad::Vector blueRed =
            Words(sum | less << 16, less | sum << 16, less | less << 16, sum | sum << 16);
        const PixelQuad::Vector green = Words(less, less, sum, sum);
        uint32 levels[4];
        PixelQuad::StoreWords(levels, PixelQuad::SmokeLevel(blueRed, green));
        const auto expected = static_cast<uint32>(c * sum);
        for (uint32 level : levels) ASSERT_EQ(level, expected) << "sum " << sum;
    }
}

TEST(PixelQuadTest, WindPixelsAreTheExactProductsOfTheSums) {
    // The constant is a float just under 0.225, and the cut shows it: a sum of 1000 gives 224,
    // where exactly 0.225 would give 225.
    const double k = 0.9f / 4.0f;
    const auto scaled = [&](uint32 sum) { return static_cast<uint8>(k * sum); };
    for (uint32 sum = 0; sum <= 4 * 255; ++sum) {
        // Runs opposite to `sum`, so each vector mixes high and low channels: 20 is paired with
        // 1000.
        const uint32 other = 4 * 255 - sum;
        const PixelQuad::Vector blueRed = Words(sum | other << 16, other | sum << 16, sum, other << 16);
        const PixelQuad::Vector green = Words(other, sum, other, sum);
        // Only the fourth byte of each pixel is set, to a different value in each, so lost or
        // swapped alpha shows.
        const Bytes alpha = {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4};
        const Bytes out = BytesOf(PixelQuad::WindPixels(blueRed, green, PixelQuad::Load(alpha.data())));
        // Bytes run blue, green, red, alpha per pixel; the zeros are the halves of `blueRed` left
        // empty in the last two pixels.
        const Bytes expected = {scaled(sum),
                                scaled(other),
                                scaled(other),
                                1,
                                scaled(other),
                                scaled(sum),
                                scaled(sum),
                                2,
                                scaled(sum),
                                scaled(other),
                                0,
                                3,
                                0,
                                scaled(sum),
                                scaled(other),
                                4};
        ASSERT_EQ(out, expected) << "sum " << sum;
    }
}

TEST(PixelQuadTest, QuarterSumIsTwoBlockAverages) {
    // A fixed seed makes every run draw the same data, so a reported trial can be repeated.
    std::mt19937 random(11);
    for (int trial = 0; trial < 20000; ++trial) {
        std::array<Bytes, 4> sources;
        for (Bytes& s : sources)
            for (uint8& b : s) b = static_cast<uint8>(random());
        std::array<int32, 4> subtrahends;
        // Ranges from -20 to 279, which takes in negative subtrahends and ones larger than a byte.
        // The cast comes before the subtraction, which would otherwise wrap in unsigned
        // arithmetic.
        for (int32& s : subtrahends) s = static_cast<int32>(random() % 300) - 20;
        const auto quad = [&](int i) { return PixelQuad::Load(sources[i].data()); };
        const Bytes out = BytesOf(
            PixelQuad::QuarterSum(quad(0), quad(1), quad(2), quad(3), PixelQuad::Splat(subtrahends.data())));
        Bytes expected;
        for (int pair = 0; pair < 2; ++pair) {
            // One bblockavg4 call yields two pixels, or eight bytes: the second pair starts at
            // byte 8 and uses subtrahends 2 and 3.
            const int at = 8 * pair;
            bblockavg4(expected.data() + at, sources[0].data() + at, sources[1].data() + at,
                       sources[2].data() + at, sources[3].data() + at, subtrahends[2 * pair],
                       subtrahends[2 * pair + 1]);
        }
        ASSERT_EQ(out, expected) << "trial " << trial;
    }
}

TEST(PixelQuadTest, MeanCooledIsTheRoundedDownMeanLessItsCooling) {
    std::mt19937 random(13);
    for (int trial = 0; trial < 20000; ++trial) {
        std::array<Bytes, 5> sources;  // four samples and the cooling values
        for (Bytes& s : sources)
            for (uint8& b : s) b = static_cast<uint8>(random());
        const auto quad = [&](int i) { return PixelQuad::Load(sources[i].data()); };
        const Bytes out = BytesOf(PixelQuad::MeanCooled(quad(0), quad(1), quad(2), quad(3), quad(4)));
        for (int n = 0; n < 16; ++n) {
            // The four bytes are added as int and rounded down once: 1, 1, 1 and 0 give 0, where
            // averaging in pairs with rounding up would give 1.
            const int mean = (sources[0][n] + sources[1][n] + sources[2][n] + sources[3][n]) >> 2;
            const int t = sources[4][n];
            // Cooling larger than the mean is skipped, not clamped to zero: a mean of 10 becomes 6
            // with cooling 4, 0 with 10, and stays 10 with 12.
            ASSERT_EQ(out[n], mean >= t ? mean - t : mean) << "trial " << trial << ", byte " << n;
        }
    }
}

}  // namespace
