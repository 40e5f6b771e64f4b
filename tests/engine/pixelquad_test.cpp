// The four-pixel kernels of the effects against the formulas they stand for,
// the integer forms of the plain paths' products over every possible sum.
#include "engine/pixelquad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "engine/blurtest.h"

namespace {

using Bytes = std::array<uint8, 16>;

Bytes BytesOf(pixelquad::Quad q) {
    Bytes out;
    pixelquad::store(out.data(), q);
    return out;
}

// Splits `sum` over `parts` bytes, the first of which counts `firstWeight`
// times: the first as large as it can be, the rest filled in turn.
std::array<uint8, 5> Split(int32 sum, int32 parts, int32 firstWeight) {
    std::array<uint8, 5> bytes{};
    // Splitting 1000 over five parts with a first weight of 2 gives 255, then a rest of 490 that
    // fills 255, 235, 0 and 0. With an odd sum the unit left over goes to the second byte.
    bytes[0] = static_cast<uint8>(std::min(sum / firstWeight, 255));
    int32 rest = sum - firstWeight * bytes[0];
    for (int32 i = 1; i < parts; ++i) {
        bytes[i] = static_cast<uint8>(std::min(rest, 255));
        rest -= bytes[i];
    }
    return bytes;
}

TEST(PixelQuadTest, SmokeProductIsExactForEverySum) {
    const double c = 0.16333333f;
    // The largest sum is 1530, four parts of 255 plus one counted twice. Its product is about
    // 249.9, so the expected byte stays in range over the whole loop.
    for (int32 sum = 0; sum <= 6 * 255; ++sum) {
        const auto parts = Split(sum, 5, 2);
        ASSERT_EQ(2 * parts[0] + parts[1] + parts[2] + parts[3] + parts[4], sum);
        const auto quad = [&](int i) {
            Bytes b;
            // All sixteen bytes of a quad get the same value, so each lane forms the same sum and
            // one lane that differs is caught below.
            b.fill(parts[i]);
            return pixelquad::load(b.data());
        };
        const Bytes out = BytesOf(pixelquad::smokeMix(quad(0), quad(1), quad(2), quad(3), quad(4)));
        const auto expected = static_cast<uint8>(c * sum);
        for (uint8 byte : out) ASSERT_EQ(byte, expected) << "sum " << sum;
    }
}

TEST(PixelQuadTest, WindProductIsExactForEverySum) {
    const double k = 0.9f / 4.0f;
    for (int32 sum = 0; sum <= 4 * 255; ++sum) {
        const auto parts = Split(sum, 4, 1);
        ASSERT_EQ(parts[0] + parts[1] + parts[2] + parts[3], sum);
        const auto quad = [&](int i) {
            Bytes b;
            b.fill(parts[i]);
            return pixelquad::load(b.data());
        };
        const Bytes out = BytesOf(pixelquad::windMix(quad(0), quad(1), quad(2), quad(3)));
        // The product is formed in double and the cast drops the fraction: a sum of 1020 gives
        // about 229.5 and so 229.
        const auto expected = static_cast<uint8>(k * sum);
        for (uint8 byte : out) ASSERT_EQ(byte, expected) << "sum " << sum;
    }
}

TEST(PixelQuadTest, QuarterSumIsTwoBlockAverages) {
    std::mt19937 random(11);
    for (int trial = 0; trial < 20000; ++trial) {
        std::array<Bytes, 4> sources;
        for (Bytes& s : sources)
            for (uint8& b : s) b = static_cast<uint8>(random());
        std::array<int32, 4> subtrahends;
        // Subtrahends run from -20 to 279, which takes in negative values and ones above 255. The
        // cast to signed must come before the subtraction, because an unsigned remainder below 20
        // would wrap around.
        for (int32& s : subtrahends) s = static_cast<int32>(random() % 300) - 20;
        const auto quad = [&](int i) { return pixelquad::load(sources[i].data()); };
        const Bytes out =
            BytesOf(pixelquad::quarterSum(quad(0), quad(1), quad(2), quad(3), pixelquad::splat(subtrahends.data())));
        Bytes expected;
        for (int pair = 0; pair < 2; ++pair) {
            // The second pair starts at byte 8 and takes subtrahends 2 and 3.
            const int at = 8 * pair;
            bblockavg4(expected.data() + at, sources[0].data() + at, sources[1].data() + at, sources[2].data() + at,
                       sources[3].data() + at, subtrahends[2 * pair], subtrahends[2 * pair + 1]);
        }
        ASSERT_EQ(out, expected) << "trial " << trial;
    }
}

}  // namespace
