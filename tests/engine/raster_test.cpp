// ColorInterp, DrawLine, CirclePoints and DrawCircle, checked
// through the exact set of pixels they write into frontBitmap.

#include <cstdlib>
#include <set>
#include <vector>

#include "tests/engine/ViewFixture.h"

namespace engine_test {
namespace {

using RasterTest = ViewFixture;

const bit_color kInk = Rgb(0x12, 0x34, 0x56, 0x7F);
// The same colour as one word: alpha in the top byte, then red, green and blue. All four bytes
// differ, so a swapped channel or an alpha that is not stored shows up in a comparison.
const uint32 kInkWord = 0x7F123456u;

// Takes a braced list inside a call's parentheses, which keeps its commas from splitting the
// arguments of the EXPECT macros.
std::set<Pixel> Pixels(std::initializer_list<Pixel> pixels) {
    return std::set<Pixel>(pixels);
}

// ColorInterp ---------------------------------------------------------------

TEST_F(RasterTest, ColorInterpBlackToWhiteAtHalfIs127AndKeepsAlpha) {
    bit_color out = Rgb(1, 2, 3, 0xAB);
    view->ColorInterp(out, Rgb(0, 0, 0), Rgb(255, 255, 255), 0.5f);
    // Half of 255 is 127.5, and the fraction is dropped rather than rounded up to 128.
    EXPECT_EQ(out.red, 127);
    EXPECT_EQ(out.green, 127);
    EXPECT_EQ(out.blue, 127);
    EXPECT_EQ(out.alpha, 0xAB) << "ColorInterp must not write the alpha byte";
}

TEST_F(RasterTest, ColorInterpEndsAreExact) {
    const bit_color pairs[][2] = {
        {Rgb(0, 0, 0), Rgb(255, 255, 255)},   {Rgb(255, 0, 0), Rgb(255, 255, 0)},
        {Rgb(255, 168, 0), Rgb(175, 50, 0)},  {Rgb(255, 128, 0), Rgb(174, 255, 142)},
        {Rgb(255, 255, 255), Rgb(0, 255, 0)}, {Rgb(1, 254, 77), Rgb(254, 1, 78)},
    };
    for (const auto& pair : pairs) {
        bit_color out = Rgb(9, 9, 9, 0x42);
        view->ColorInterp(out, pair[0], pair[1], 0.0f);
        // The expected alpha is the 0x42 that was in the output beforehand, not the alpha of
        // either end. The same output is used for both calls, so it has to survive twice.
        EXPECT_EQ(Word(out), Word(Rgb(pair[0].red, pair[0].green, pair[0].blue, 0x42)));
        view->ColorInterp(out, pair[0], pair[1], 1.0f);
        EXPECT_EQ(Word(out), Word(Rgb(pair[1].red, pair[1].green, pair[1].blue, 0x42)));
    }
}

TEST_F(RasterTest, ColorInterpMixesRedGreenBlueEachOnItsOwn) {
    bit_color out{};
    view->ColorInterp(out, Rgb(10, 20, 30), Rgb(110, 220, 130), 0.5f);
    // Each channel has its own start and span: 10 + 50, 20 + 100 and 30 + 50. Mixing up two
    // channels would change at least one result.
    EXPECT_EQ(out.red, 60);
    EXPECT_EQ(out.green, 120);
    EXPECT_EQ(out.blue, 80);
}

TEST_F(RasterTest, ColorInterpExtrapolatesAndWrapsWithoutClamping) {
    struct Case {
        uint8 a;
        uint8 b;
        float t;
        uint8 expected;
    };
    // Results outside 0 to 255 keep their low eight bits: 277 becomes 277 - 256 = 21, and -45
    // becomes 256 - 45 = 211. A clamp would give 255 and 0 instead, so adding one breaks these
    // cases.
    const Case cases[] = {
        {128, 255, 1.18f, 21},         // 277.86 -> 277 -> 21
        {0, 255, -0.18f, 211},         // -45.9 -> -45 -> 211
        {100, 0, 1.001f, 0},           // -0.1 truncates toward zero, to 0, not 255
        {100, 0, 0.999f, 0},           // 0.1 -> 0
        {0, 100, 2.56f, 255},          // 255.99999 -> 255: truncated, not rounded
        {0, 100, 2.6f, 3},             // 259.99999 -> 259 -> 3
        {0, 255, 0.999f, 254},         // 254.74 -> 254
        {255, 0, 1.0f / 255.0f, 253},  // t x -255 is a hair over 1: 253.99999 -> 253
    };
    for (const Case& c : cases) {
        bit_color out{};
        view->ColorInterp(out, Rgb(c.a, c.a, c.a), Rgb(c.b, c.b, c.b), c.t);
        // The braces turn the byte into an int, since a stream would print a uint8 as a character.
        EXPECT_EQ(out.red, c.expected) << int{c.a} << " -> " << int{c.b} << " at " << c.t;
        EXPECT_EQ(out.green, c.expected);
        EXPECT_EQ(out.blue, c.expected);
    }
}

TEST_F(RasterTest, ColorInterpMatchesTheDoubleFormulaOverAGrid) {
    // The last two factors lie above 1, about 1.18 and 1.24, so the grid also covers
    // extrapolation.
    const float ts[] = {0.0f,           0.25f, 1.0f / 3.0f,    0.5f, 94.0f / 95.0f,
                        95.0f / 116.0f, 1.0f,  112.0f / 95.0f, 1.24f};
    for (int a = 0; a < 256; a += 17) {
        for (int b = 0; b < 256; b += 15) {
            for (float t : ts) {
                bit_color out{};
                // As a and b grow, red rises with both while green starts high and blue ends low,
                // so one call mixes channels that go in different directions.
                const bit_color from = Rgb(static_cast<uint8>(a), static_cast<uint8>(255 - a), 7);
                const bit_color to = Rgb(static_cast<uint8>(b), 9, static_cast<uint8>(255 - b));
                view->ColorInterp(out, from, to, t);
                EXPECT_EQ(Word(out), MixWord(from, to, t)) << a << " " << b << " " << t;
            }
        }
    }
}

// DrawLine ------------------------------------------------------------------

struct LineCase {
    int32 x1, y1, x2, y2;
    std::vector<Pixel> pixels;
};

TEST_F(RasterTest, DrawLineWritesTheSpecifiedPixels) {
    // In the first case the row is i * 2 / 4 for i from 0 to 3, which gives 0, 0, 1, 1. From (50,
    // 50) to (47, 51) the row is i / 3 for i up to 2, so row 51 is not reached at all.
    const LineCase cases[] = {
        {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {4, 0, 0, 0, {{4, 0}, {3, 0}, {2, 0}, {1, 0}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
        {5, 7, 5, 8, {{5, 7}}},
        {5, 7, 5, 7, {}},
        {4, 2, 0, 0, {{4, 2}, {3, 2}, {2, 1}, {1, 1}}},
        {0, 0, 2, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {3, 3, 0, 0, {{3, 3}, {2, 2}, {1, 1}}},
        {10, 5, 10, 1, {{10, 5}, {10, 4}, {10, 3}, {10, 2}}},
        {20, 20, 26, 22, {{20, 20}, {21, 20}, {22, 20}, {23, 21}, {24, 21}, {25, 21}}},
        {50, 50, 47, 51, {{50, 50}, {49, 50}, {48, 50}}},
        {60, 60, 61, 58, {{60, 60}, {60, 59}}},
    };
    for (const LineCase& c : cases) {
        // The bitmap is reset for each case, or pixels of the line before would count as written.
        Fill(kSentinel);
        view->DrawLine(c.x1, c.y1, c.x2, c.y2, kInk);
        const std::set<Pixel> expected(c.pixels.begin(), c.pixels.end());
        EXPECT_EQ(WrittenPixels(), expected)
            << "DrawLine(" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2 << ")";
        // The set comparison says where something was written; this checks that it was the full
        // ink word.
        for (const Pixel& p : c.pixels) EXPECT_EQ(At(p.x, p.y), kInkWord) << p;
    }
}

// Every pixel i of a line lies i steps along the major axis and
// floor(i * dminor / dmajor) along the minor one; x-major only when dx > dy.
TEST_F(RasterTest, DrawLineFollowsTheLaggingStepperInEveryDirection) {
    const Pixel starts[] = {{100, 60}, {0, 0}, {279, 119}, {7, 113}};
    for (const Pixel& s : starts) {
        for (int32 ox = -9; ox <= 9; ++ox) {
            for (int32 oy = -9; oy <= 9; ++oy) {
                const int32 x2 = s.x + ox;
                const int32 y2 = s.y + oy;
                const int32 dx = std::abs(ox);
                const int32 dy = std::abs(oy);
                const int32 sx = ox < 0 ? -1 : 1;
                const int32 sy = oy < 0 ? -1 : 1;
                std::set<Pixel> expected;
                bool inside = true;
                // Equal distances take the second branch, where i * dx / dy is just i. A line of
                // no length goes there too, and its loop runs zero times, so nothing is divided by
                // zero.
                if (dx > dy) {
                    // The sign is applied after the division, so the minor axis lags alike in
                    // every direction. For an offset of (-5, -2) the row steps are 0, 0, 0, 1, 1,
                    // all taken upwards.
                    for (int32 i = 0; i < dx; ++i) expected.insert({s.x + sx * i, s.y + sy * (i * dy / dx)});
                } else {
                    for (int32 i = 0; i < dy; ++i) expected.insert({s.x + sx * (i * dx / dy), s.y + sy * i});
                }
                // Only the pixels to be written count, not the end point: a line may end one step
                // outside the bitmap because its end is not drawn.
                for (const Pixel& p : expected)
                    inside = inside && p.x >= 0 && p.x < kFrameWidth && p.y >= 0 && p.y < kFrameHeight;
                if (!inside) continue;  // the primitive does not clip; keep to the bitmap
                Fill(kSentinel);
                view->DrawLine(s.x, s.y, x2, y2, kInk);
                ASSERT_EQ(WrittenPixels(), expected)
                    << "DrawLine(" << s.x << ", " << s.y << ", " << x2 << ", " << y2 << ")";
            }
        }
    }
}

TEST_F(RasterTest, DrawLineStoresTheWholeWordAndReachesTheBitmapEdges) {
    // The end column is one past the bitmap and is not written, so this fills row 0 up to its last
    // column.
    view->DrawLine(0, 0, kFrameWidth, 0, kInk);
    view->DrawLine(kFrameWidth - 1, kFrameHeight - 1, kFrameWidth - 1, 0, kInk);
    std::set<Pixel> expected;
    for (int32 x = 0; x < kFrameWidth; ++x) expected.insert({x, 0});
    // The second line runs upwards and stops before row 0, so it supplies rows 1 and below; the
    // corner pixel at the top comes from the first line.
    for (int32 y = 1; y < kFrameHeight; ++y) expected.insert({kFrameWidth - 1, y});
    EXPECT_EQ(WrittenPixels(), expected);
    EXPECT_EQ(At(0, 0), kInkWord);
    EXPECT_EQ(At(kFrameWidth - 1, kFrameHeight - 1), kInkWord);
}

TEST_F(RasterTest, PrimitivesDrawIntoWhicheverBitmapIsFront) {
    BBitmap* const first = view->frontBitmap;
    BBitmap* const second = view->backBitmap;
    ASSERT_NE(second, nullptr);
    Fill(kSentinel, first);
    Fill(kSentinel, second);
    // The two bitmaps are swapped by hand, so a primitive that held on to the earlier front bitmap
    // would write into the wrong one.
    view->frontBitmap = second;
    view->backBitmap = first;
    view->DrawLine(10, 10, 20, 10, kInk);
    view->DrawCircle(50, 50, 2, kInk, true);
    view->DrawCircle(80, 50, 2, kInk, false);
    // The line gives 10 pixels, the filled disc 16 and the dotted circle 12. They lie far enough
    // apart not to overlap, so the counts simply add up.
    EXPECT_EQ(WrittenPixels().size(), 10u + 16u + 12u);
    // Swapping back lets WrittenPixels() look at the bitmap that was at the back while drawing.
    // The check before it is an EXPECT and not an ASSERT, so a failure there does not skip this
    // step.
    view->frontBitmap = first;
    view->backBitmap = second;
    EXPECT_TRUE(WrittenPixels().empty()) << "a primitive wrote into the back bitmap";
}

// CirclePoints ----------------------------------------------------------------

TEST_F(RasterTest, FilledCirclePointsWritesFourHalfOpenSpans) {
    // With x = 3 and y = 1, a half-width of 3 covers columns 47 to 52 and a half-width of 1 covers
    // 49 and 50. The right end is left out, so each span has twice its half-width in pixels.
    view->CirclePoints(50, 50, 3, 1, kInk, true);
    std::set<Pixel> expected;
    for (int32 x = 47; x <= 52; ++x) expected.insert({x, 51});  // row cy + y, cx - x .. cx + x - 1
    for (int32 x = 49; x <= 50; ++x) expected.insert({x, 53});  // row cy + x, cx - y .. cx + y - 1
    for (int32 x = 49; x <= 50; ++x) expected.insert({x, 47});  // row cy - x
    for (int32 x = 47; x <= 52; ++x) expected.insert({x, 49});  // row cy - y
    EXPECT_EQ(WrittenPixels(), expected);
    EXPECT_EQ(At(47, 51), kInkWord);
}

TEST_F(RasterTest, FilledCirclePointsAtTheCentreWritesNothing) {
    view->CirclePoints(50, 50, 0, 0, kInk, true);
    EXPECT_TRUE(WrittenPixels().empty());
}

TEST_F(RasterTest, FilledCirclePointsWithXZeroWritesOnlyTheCentreRow) {
    view->CirclePoints(50, 50, 0, 2, kInk, true);
    // Rows 48 and 52 get spans of half-width 0, which are empty. The other two spans both fall on
    // row 50 and cover 48 to 51.
    EXPECT_EQ(WrittenPixels(), Pixels({{48, 50}, {49, 50}, {50, 50}, {51, 50}}));
}

TEST_F(RasterTest, DottedCirclePointsWritesTheEightMirrorPoints) {
    view->CirclePoints(50, 50, 1, 3, kInk, false);
    // Unlike the filled spans, the dots are symmetrical: column 53, which is 50 + 3, is written
    // just as 47 is.
    EXPECT_EQ(WrittenPixels(),
              Pixels({{51, 53}, {53, 51}, {53, 49}, {51, 47}, {49, 47}, {47, 49}, {47, 51}, {49, 53}}));
    EXPECT_EQ(At(53, 49), kInkWord);
}

TEST_F(RasterTest, DottedCirclePointsSkipsPointsOutsideColumns0To275AndRows0To119) {
    // Column 277 lies inside the bitmap but outside the dotted form's bounds.
    view->CirclePoints(274, 60, 0, 3, kInk, false);
    // With x = 0 the eight mirror points fall together in pairs, leaving four. The one at column
    // 277 is dropped and the other three stay.
    EXPECT_EQ(WrittenPixels(), Pixels({{274, 63}, {274, 57}, {271, 60}}));

    Fill(kSentinel);
    view->CirclePoints(275, 60, 0, 0, kInk, false);
    EXPECT_EQ(WrittenPixels(), Pixels({{275, 60}}));

    Fill(kSentinel);
    view->CirclePoints(2, 1, 1, 3, kInk, false);  // negative rows and columns are skipped
    // Four of the eight points drop out: (3, -2) and (1, -2) for their row, (-1, 2) and (-1, 0)
    // for their column.
    EXPECT_EQ(WrittenPixels(), Pixels({{3, 4}, {5, 2}, {5, 0}, {1, 4}}));

    Fill(kSentinel);
    view->CirclePoints(100, 116, 0, 3, kInk, false);  // row 119 is kept
    EXPECT_EQ(WrittenPixels(), Pixels({{100, 119}, {103, 116}, {100, 113}, {97, 116}}));

    Fill(kSentinel);
    view->CirclePoints(100, 117, 0, 3, kInk, false);  // row 120 is not
    EXPECT_EQ(WrittenPixels(), Pixels({{103, 117}, {100, 114}, {97, 117}}));
}

// DrawCircle ------------------------------------------------------------------

TEST_F(RasterTest, FilledRadiusTwoDiscIsSixteenPixels) {
    const int32 cx = 100;
    const int32 cy = 60;
    view->DrawCircle(cx, cy, 2, kInk, true);
    std::set<Pixel> expected;
    // Step (1, 2) gives the outer rows a half-width of 1, so they hold columns cx - 1 and cx. The
    // three middle rows have a half-width of 2 and four pixels each: 2 * 2 + 3 * 4 = 16.
    for (int32 x = cx - 1; x <= cx; ++x) {
        expected.insert({x, cy - 2});
        expected.insert({x, cy + 2});
    }
    for (int32 y = cy - 1; y <= cy + 1; ++y)
        for (int32 x = cx - 2; x <= cx + 1; ++x) expected.insert({x, y});
    ASSERT_EQ(expected.size(), 16u);
    EXPECT_EQ(WrittenPixels(), expected) << Picture(cx - 4, cy - 4, cx + 4, cy + 4);
    for (const Pixel& p : expected) EXPECT_EQ(At(p.x, p.y), kInkWord) << p;
}

TEST_F(RasterTest, DottedRadiusTwoCircleIsTwelvePixels) {
    const int32 cx = 100;
    const int32 cy = 60;
    view->DrawCircle(cx, cy, 2, kInk, false);
    // Steps (0, 2) and (1, 2); the walk ends at (2, 1), no final call.
    EXPECT_EQ(WrittenPixels(), Pixels({{100, 62},
                                       {102, 60},
                                       {100, 58},
                                       {98, 60},
                                       {101, 62},
                                       {102, 61},
                                       {102, 59},
                                       {101, 58},
                                       {99, 58},
                                       {98, 59},
                                       {98, 61},
                                       {99, 62}}))
        << Picture(cx - 4, cy - 4, cx + 4, cy + 4);
}

TEST_F(RasterTest, RadiusThreeCircleEndsWithTheDiagonalStep) {
    // Steps (0, 3), (1, 3), then px = py = 2 gives the final call.
    const int32 cx = 100;
    const int32 cy = 60;
    view->DrawCircle(cx, cy, 3, kInk, false);
    const std::set<Pixel> written = WrittenPixels();
    for (const Pixel& p : {Pixel{102, 62}, Pixel{102, 58}, Pixel{98, 58}, Pixel{98, 62}})
        EXPECT_EQ(written.count(p), 1u) << p;
    // Step (0, 3) gives four distinct points, (1, 3) all eight, and (2, 2) four again because its
    // coordinates are equal.
    EXPECT_EQ(written.size(), 4u + 8u + 4u);

    Fill(kSentinel);
    view->DrawCircle(cx, cy, 3, kInk, true);
    std::set<Pixel> expected;
    // A half-width of a adds 2 * a pixels to the row and nothing when a is 0, the same half-open
    // rule as the filled form.
    auto span = [&](int32 y, int32 a) {
        for (int32 x = cx - a; x < cx + a; ++x) expected.insert({x, y});
    };
    for (int32 s : {1, -1}) {
        span(cy + s * 3, 0);  // (0, 3): empty spans on rows cy +- 3 ...
        span(cy, 3);          // ... and cx - 3 .. cx + 2 on row cy
        span(cy + s * 3, 1);  // (1, 3)
        span(cy + s * 1, 3);
        span(cy + s * 2, 2);  // (2, 2)
    }
    EXPECT_EQ(WrittenPixels(), expected) << Picture(cx - 5, cy - 5, cx + 5, cy + 5);
}

TEST_F(RasterTest, RadiusZeroCircle) {
    view->DrawCircle(40, 40, 0, kInk, true);
    EXPECT_TRUE(WrittenPixels().empty());
    // No reset is needed in between, since the filled call has just been shown to write nothing.
    // The dotted form still marks the centre, where all its mirror points meet.
    view->DrawCircle(40, 40, 0, kInk, false);
    EXPECT_EQ(WrittenPixels(), Pixels({{40, 40}}));
}

TEST_F(RasterTest, FilledRadiusTwoDiscAtTheLeftEdgeStaysInsideTheBitmap) {
    // The ring mode's n = 1 disc, centred on column 2.
    view->DrawCircle(2, 114, 2, kInk, true);
    const Extent e = WrittenExtent();
    // Columns run from 2 - 2 = 0 to 2 + 2 - 1 = 3. The full count of 16 shows that the disc is not
    // cut off at the edge.
    EXPECT_EQ(e.count, 16);
    EXPECT_EQ(e.minX, 0);
    EXPECT_EQ(e.maxX, 3);
    EXPECT_EQ(e.minY, 112);
    EXPECT_EQ(e.maxY, 116);
}

}  // namespace
}  // namespace engine_test
