// The smoke and wind blurs: the row code against the pair-by-pair reference
// over many frames, the values of uniform pictures, the smoke's greying,
// cooling table and counter, and the pixels each blur leaves alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>

#include "tests/engine/effects_reference.h"

namespace {

using effects_reference::Effect;

struct BlurCase {
    Effect effect;
    bool mmx;
};

std::string Name(const BlurCase& c) {
    return std::string(c.effect == Effect::Smoke ? "Smoke" : "Wind") + (c.mmx ? "MMX" : "Plain");
}

void PrintTo(const BlurCase& c, std::ostream* out) {
    *out << (c.effect == Effect::Smoke ? "smoke" : "wind") << " on the " << (c.mmx ? "MMX" : "plain")
         << " path";
}

// What a picture of the one value v in every byte becomes, before cooling,
// in even or odd columns: the kernels' weights add up to 6 (smoke) and 4
// (wind) on the plain paths, and the MMX paths sum four quarters.
uint8 UniformResult(Effect effect, bool mmx, int32 v, bool oddColumn) {
    if (effect == Effect::Smoke)
        return static_cast<uint8>(mmx ? 4 * (v >> 2) : static_cast<double>(0.16333333f) * 6 * v);
    if (!mmx) return static_cast<uint8>(static_cast<double>(0.9f / 4.0f) * 4 * v);
    return static_cast<uint8>(std::max(0, 4 * (v >> 2) - (oddColumn ? 9 : 10)));
}

TEST(UniformResultTest, GivesTheDocumentedValues) {
    struct Case {
        Effect effect;
        bool mmx;
        int32 value;
        uint8 even;
        uint8 odd;
    };
    const Case cases[] = {
        {Effect::Smoke, false, 50, 48, 48},    {Effect::Smoke, false, 51, 49, 49},
        {Effect::Smoke, false, 255, 249, 249}, {Effect::Smoke, true, 50, 48, 48},
        {Effect::Smoke, true, 51, 48, 48},     {Effect::Smoke, true, 255, 252, 252},
        {Effect::Wind, false, 10, 8, 8},       {Effect::Wind, false, 50, 44, 44},
        {Effect::Wind, false, 255, 229, 229},  {Effect::Wind, true, 10, 0, 0},
        {Effect::Wind, true, 255, 242, 243},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UniformResult(c.effect, c.mmx, c.value, false), c.even)
            << Name({c.effect, c.mmx}) << " " << c.value;
        EXPECT_EQ(UniformResult(c.effect, c.mmx, c.value, true), c.odd)
            << Name({c.effect, c.mmx}) << " " << c.value;
    }
}

class BlurPathTest : public effects_reference::EffectsFixture,
                     public ::testing::WithParamInterface<BlurCase> {
protected:
    void SetUp() override {
        EffectsFixture::SetUp();
        view->useMMX = GetParam().mmx;
    }
};

TEST_P(BlurPathTest, MatchesThePairByPairReferenceOverManyFrames) {
    for (const auto rows : {effects_reference::Rows::View, effects_reference::Rows::PixelQuad}) {
        SCOPED_TRACE(rows == effects_reference::Rows::View ? "the view's rows" : "four-pixel rows");
        effects_reference::FillRandom(*view->backBitmap, random);
        effects_reference::FillRandom(*view->frontBitmap, random);
        // Enough frames for the smoke's counter to wrap twice.
        effects_reference::ExpectMatchesReference(*view, GetParam().effect, 240, random, rows);
    }
}

TEST_P(BlurPathTest, WritesOnlyItsRectangle) {
    effects_reference::FillRandom(*view->backBitmap, random);
    effects_reference::RunOnView(*view, GetParam().effect);
    const int32 top = GetParam().effect == Effect::Smoke ? 2 : 1;
    const int32 bottom = GetParam().effect == Effect::Smoke ? 117 : 119;
    ExpectWrittenOnly(2, top, 277, bottom, !GetParam().mmx);
}

TEST_P(BlurPathTest, UniformPicturesOfEveryValue) {
    const Effect effect = GetParam().effect;
    const bool mmx = GetParam().mmx;
    std::memset(view->smokeTable, 0, sizeof view->smokeTable);
    // The wind's last row also reads the black row below the picture.
    const int32 top = effect == Effect::Smoke ? 2 : 1;
    const int32 bottom = effect == Effect::Smoke ? 117 : 118;
    for (int32 v = 0; v < 256; ++v) {
        FillBack(static_cast<uint8>(v));
        Fill(engine_test::kSentinel);
        effects_reference::RunOnView(*view, effect);
        int32 wrong = 0;
        for (int32 y = top; y <= bottom; ++y) {
            for (int32 x = 2; x <= 277; ++x) {
                const uint8 expected = UniformResult(effect, mmx, v, x % 2 == 1);
                const uint8 alpha = mmx ? expected : engine_test::kSentinel >> 24;
                wrong += Out(x, y, 0) != expected || Out(x, y, 1) != expected || Out(x, y, 2) != expected ||
                         Out(x, y, 3) != alpha;
            }
        }
        ASSERT_EQ(wrong, 0) << "value " << v << ": pixel (101, 50) is " << std::hex << At(101, 50);
    }
}

INSTANTIATE_TEST_SUITE_P(Blurs, BlurPathTest,
                         ::testing::Values(BlurCase{Effect::Smoke, true}, BlurCase{Effect::Smoke, false},
                                           BlurCase{Effect::Wind, true}, BlurCase{Effect::Wind, false}),
                         [](const auto& suite) { return Name(suite.param); });

using BlursTest = effects_reference::EffectsFixture;

TEST_F(BlursTest, WindReadsTheRowBelowThePictureAsBlack) {
    FillBack(255);
    view->useMMX = false;
    view->CircleBlur();
    EXPECT_EQ(Out(100, 119, 1), 114);  // 0.225 of 2 x 255
    view->useMMX = true;
    view->CircleBlur();
    EXPECT_EQ(Out(100, 119, 1), 116);  // 2 x 63 less 10
    EXPECT_EQ(Out(101, 119, 1), 117);  // less 9
}

TEST_F(BlursTest, SmokeGreysEachPixelToItsCooledBrightestColour) {
    struct Case {
        const char* what;
        bool mmx;
        bit_color source;
        int32 cooling;
        uint8 expected;
    };
    const Case cases[] = {
        // Blurred to red 200, green 40, blue 8 (quarters round blue 10 down).
        {"brightest byte cooled", true, engine_test::Rgb(200, 40, 10), 7, 193},
        // Blurred to 5 (0.1633 x 36), below its cooling value.
        {"below the cooling value", false, engine_test::Rgb(6, 6, 6), 12, 5},
        // Blurred to 12 (0.1633 x 78), equal to it.
        {"equal to the cooling value", false, engine_test::Rgb(13, 13, 13), 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FillBack(c.source);
        for (auto& row : view->smokeTable)
            for (int32& entry : row) entry = c.cooling;
        view->useMMX = c.mmx;
        view->SmokeBlur();
        for (int32 channel = 0; channel < 3; ++channel) EXPECT_EQ(Out(100, 50, channel), c.expected);
    }
}

TEST_F(BlursTest, SmokeCoolsRowsFromTheCounterAndPairsFromTheirNumber) {
    FillBack(engine_test::Rgb(200, 200, 200));
    view->useMMX = true;
    // By table row: every entry of row t is t mod 30.
    for (const int32 counter : {0, 60, 118}) {
        SCOPED_TRACE("smokeCounter " + std::to_string(counter));
        for (int32 t = 0; t < 120; ++t)
            for (int32& entry : view->smokeTable[t]) entry = t % 30;
        view->smokeCounter = counter;
        view->SmokeBlur();
        for (int32 y = 2; y <= 117; ++y)
            ASSERT_EQ(Out(150, y, 0), 200 - (counter + y) % 120 % 30) << "row " << y;
    }
    // By column: entry c of every row is c mod 30; pair p cools its pixels
    // with columns 2 + p and 3 + p.
    for (auto& row : view->smokeTable)
        for (int32 c = 0; c < 280; ++c) row[c] = c % 30;
    view->SmokeBlur();
    for (int32 x = 2; x <= 276; x += 2) {
        const int32 pair = (x - 2) / 2;
        ASSERT_EQ(Out(x, 40, 2), 200 - (2 + pair) % 30) << "column " << x;
        ASSERT_EQ(Out(x + 1, 40, 2), 200 - (3 + pair) % 30) << "column " << x + 1;
    }
}

TEST_F(BlursTest, SmokeCounterCyclesOneTo118) {
    const std::pair<int32, int32> steps[] = {{0, 1}, {1, 2}, {117, 118}, {118, 1}};
    for (const auto& [before, after] : steps) {
        view->smokeCounter = before;
        view->SmokeBlur();
        EXPECT_EQ(view->smokeCounter, after) << "from " << before;
    }
    view->smokeCounter = 5;
    view->CircleBlur();
    EXPECT_EQ(view->smokeCounter, 5) << "the wind keeps the smoke's counter";
}

}  // namespace
