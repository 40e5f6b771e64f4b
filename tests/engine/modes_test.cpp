// The four display modes, checked through the pixels they
// draw: the layout tables of the Parts, their edge cases, and the pixel
// bounds they promise for every allowed elements and peakOffset.

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/engine/ViewFixture.h"

namespace engine_test {
namespace {

using ModesTest = ViewFixture;

// Truncated (value / 255) × scale, as the Parts define it.
int32 Scaled(int32 value, double scale) {
    // The division comes first and in double: 128 gives 0.502 × 95 = 47.69, so 47. Regrouping the
    // product could move a result that lands on a whole number to the other side of it.
    return static_cast<int32>((value / 255.0) * scale);
}

// Bars ------------------------------------------------------------------------

struct BarLayout {
    // n is the element count. A bar is width columns wide, left edges lie pitch columns apart, and
    // first and last are the outermost painted columns, both included: for n = 67, 6 + 66 × 4 + 1
    // = 271. Bar i shows band i × stride.
    int32 n, width, pitch, first, last, stride;
};

// Bar layouts for some values of n.
const BarLayout kBarLayouts[] = {
    {1, 272, 274, 3, 274, 72}, {2, 135, 137, 3, 274, 36}, {8, 32, 34, 4, 273, 9}, {36, 5, 7, 14, 263, 2},
    {67, 2, 4, 6, 271, 1},     {68, 2, 4, 4, 273, 1},     {69, 1, 3, 36, 240, 1}, {72, 1, 3, 32, 245, 1},
};

TEST_F(ModesTest, BarLayoutsMatchTheTable) {
    for (const BarLayout& l : kBarLayouts) {
        SCOPED_TRACE("bars, n = " + std::to_string(l.n));
        Settings().elements = l.n;
        Settings().showPeaks = 0;
        SetLevels(255, 255);
        Fill(kSentinel);
        DrawMode(kBarsMode);
        // Row 114 is the lowest row of a bar body. In each row of the table pitch exceeds width by
        // 2, so the bars show as separate runs with an unpainted gap.
        const Runs runs = WrittenRuns(114);
        ASSERT_EQ(static_cast<int32>(runs.size()), l.n);
        EXPECT_EQ(runs.front().first, l.first);
        EXPECT_EQ(runs.back().second, l.last);
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].second - runs[i].first + 1, l.width) << "bar " << i;
            if (i > 0) {
                EXPECT_EQ(runs[i].first - runs[i - 1].first, l.pitch) << "bar " << i;
            }
        }
    }
}

TEST_F(ModesTest, BarsShowEveryStrideThBand) {
    for (const BarLayout& l : kBarLayouts) {
        Settings().elements = l.n;
        for (int32 band = 0; band < kBands; ++band) {
            SCOPED_TRACE("bars, n = " + std::to_string(l.n) + ", band " + std::to_string(band));
            SetLevels(0, 0);
            view->levels[band] = 255;
            view->peaks[band] = 255;
            Fill(kSentinel);
            DrawMode(kBarsMode);
            const Runs runs = WrittenRuns(114);
            // A band is shown when it is a multiple of the stride and its bar exists. With n = 36,
            // band 4 is bar 2 at columns 28 to 32 and band 3 is skipped; with n = 67, bands 67 to
            // 71 have no bar.
            if (band % l.stride == 0 && band / l.stride < l.n) {
                const int32 x = l.first + band / l.stride * l.pitch;
                ASSERT_EQ(runs, (Runs{{x, x + l.width - 1}}));
            } else {
                // The check covers the whole bitmap: bars whose level is 0 paint neither a body
                // nor a peak line.
                ASSERT_EQ(WrittenExtent().count, 0);
            }
        }
    }
}

TEST_F(ModesTest, BarsDrawNothingWhenEveryLevelIsZeroEvenWithPeaks) {
    // Full peaks over silent levels: a level of 0 suppresses the peak line as well. Nothing may be
    // painted, so the frame needs no refill between the draws.
    SetLevels(0, 255);
    for (int32 n : {1, 36, 67, 72}) {
        Settings().elements = n;
        DrawMode(kBarsMode);
    }
    EXPECT_EQ(WrittenExtent().count, 0);
}

TEST_F(ModesTest, NoModeDrawsWithBothSwitchesOff) {
    Settings().showPeaks = 0;
    Settings().showSpectrum = 0;
    for (uint8 level : {uint8{0}, uint8{1}, uint8{128}, uint8{255}}) {
        SetLevels(level, 255);
        // Modes 0 to 3 are the four that draw; 7 lies outside them and must leave the frame
        // untouched too. One check after the loops covers the combinations together.
        for (int32 mode : {0, 1, 2, 3, 7}) {
            for (bool flipped : {false, true}) {
                view->upsideDown = flipped;
                DrawMode(mode);
            }
        }
    }
    EXPECT_EQ(WrittenExtent().count, 0);
}

TEST_F(ModesTest, FullBarUnderPeakOffset5FillsRows114To21WithItsPeakOn15) {
    // n = 67: bar 0 covers columns 6 and 7.
    SetLevels(255, 255);
    DrawMode(kBarsMode);
    // The height scale is 100 - peakOffset, here 95. A full bar has height 95, so its top row is
    // 116 - 95 = 21 and its peak row 115 - 5 - 95 = 15.
    const double hs = 95.0;
    for (int32 x : {6, 7}) {
        std::vector<int32> expected = {15};
        for (int32 y = 21; y <= 114; ++y) expected.push_back(y);
        EXPECT_EQ(WrittenRows(x), expected) << "column " << x;
        for (int32 j = 1; j <= 94; ++j)
            EXPECT_EQ(At(x, 115 - j), MixWord(Settings().lowColor, Settings().highColor,
                                              static_cast<float>(j) / static_cast<float>(hs)))
                << "row " << 115 - j;
        // Peak colours divide the height by 116 whatever the offset, so even a full bar's peak
        // stops at 95 / 116 of the way to peakHighColor.
        EXPECT_EQ(At(x, 15), MixWord(Settings().peakLowColor, Settings().peakHighColor, 95.0f / 116.0f));
    }
    EXPECT_TRUE(WrittenRows(8).empty()) << "the gap between bars is painted";
    EXPECT_TRUE(WrittenRuns(115).empty()) << "row 115 stays unpainted";
    // Even a full bar stops one step short of highColor.
    EXPECT_NE(At(6, 21), MixWord(Settings().lowColor, Settings().highColor, 1.0f));
}

TEST_F(ModesTest, BarWithLevelOneHasNoBodyButItsPeakLine) {
    SetLevels(1, 1);
    DrawMode(kBarsMode);
    // 1 / 255 × 95 = 0.37 truncates to height 0. The body would start at row 116, below its last
    // row 114, while the peak sits on 115 - 5 - 0 = 110.
    EXPECT_EQ(WrittenRows(6), (std::vector<int32>{110}));
    EXPECT_EQ(At(6, 110), MixWord(Settings().peakLowColor, Settings().peakHighColor, 0.0f));
}

TEST_F(ModesTest, BarPeakEqualToLevelLeavesPeakOffsetEmptyRows) {
    for (int32 peakOffset : {0, 5, 10}) {
        for (int32 value : {2, 3, 100, 128, 254}) {
            SCOPED_TRACE("peakOffset " + std::to_string(peakOffset) + ", value " + std::to_string(value));
            Settings().peakOffset = peakOffset;
            SetLevels(static_cast<uint8>(value), static_cast<uint8>(value));
            Fill(kSentinel);
            DrawMode(kBarsMode);
            const int32 h = Scaled(value, 100 - peakOffset);
            // The peak row is 115 - peakOffset - h and the body starts at 116 - h, which leaves
            // exactly peakOffset rows between them. For value 100 and offset 5, h is 37: peak on
            // 73, body from 79, rows 74 to 78 empty.
            std::vector<int32> expected = {115 - peakOffset - h};
            for (int32 y = 116 - h; y <= 114; ++y) expected.push_back(y);
            EXPECT_EQ(WrittenRows(6), expected);
        }
    }
}

// Wave ------------------------------------------------------------------------

struct WaveLayout {
    // segmentWidth is 276 / n, truncated. In the fields below, first is the column where segment 0
    // starts and last the end column of the final segment. The segment count can be smaller than n
    // because sampling stops before position 71: n = 71 gives 70.
    int32 n, segmentWidth;
    int32 stepNumerator, stepDenominator;  // step = numerator / denominator, in single precision
    int32 first, segments, last;
};

// Wave layouts for some values of n.
const WaveLayout kWaveLayouts[] = {
    {1, 276, 36, 1, 2, 1, 278},   {2, 138, 24, 1, 2, 2, 278},   {9, 30, 36, 5, 5, 9, 275},
    {67, 4, 72, 68, 6, 67, 274},  {70, 3, 72, 71, 35, 70, 245}, {71, 3, 1, 1, 33, 70, 243},
    {72, 3, 72, 73, 32, 71, 245},
};

// The bands each segment samples at its start and end: the positions run
// p(k + 1) = p(k) + step in single precision, step = 72 / (n + 1) in single
// precision, while p(k + 1) < 71.
std::vector<std::pair<int32, int32>> SampledBands(int32 n) {
    const float step = 72.0f / static_cast<float>(n + 1);
    std::vector<std::pair<int32, int32>> bands;
    float p = 0.0f;
    for (;;) {
        const float next = p + step;
        // Strictly below 71, so band 71 is out of reach. For n = 9 the step is 7.2: the ninth step
        // leads to 64.8, the next would lead to 72 and ends the loop, which leaves nine segments.
        if (!(next < 71.0f)) break;
        bands.push_back({static_cast<int32>(p), static_cast<int32>(next)});
        p = next;
    }
    return bands;
}

TEST_F(ModesTest, WaveLayoutsMatchTheTable) {
    for (const WaveLayout& l : kWaveLayouts) {
        SCOPED_TRACE("wave, n = " + std::to_string(l.n));
        Settings().elements = l.n;
        // Both sides have the same exact quotient, such as 36 / 5 and 72 / 10, and single
        // precision rounds equal quotients alike, so comparing without a tolerance is right.
        EXPECT_EQ(static_cast<float>(l.stepNumerator) / static_cast<float>(l.stepDenominator),
                  72.0f / static_cast<float>(l.n + 1));
        const std::vector<std::pair<int32, int32>> bands = SampledBands(l.n);
        ASSERT_EQ(static_cast<int32>(bands.size()), l.segments);

        // The flat stroke of silence covers first .. last on row 112.
        Settings().showPeaks = 0;
        Settings().showSpectrum = 1;
        SetLevels(0, 0);
        Fill(kSentinel);
        DrawMode(kWaveMode);
        EXPECT_EQ(WrittenRuns(112), (Runs{{l.first, l.last}}));
        EXPECT_EQ(WrittenExtent().count, l.last - l.first + 1);
        EXPECT_EQ(l.last, l.first + l.segments * l.segmentWidth);

        // One peak pixel per segment, at x(k) + sw / 2, on the row of the
        // peak of the band it starts on; every band's peak gets its own row.
        Settings().showPeaks = 1;
        Settings().showSpectrum = 0;
        std::map<int32, int32> bandOfRow;
        for (int32 b = 0; b < kBands; ++b) {
            // Three levels make 3 / 255 × 95 = 1.12 rows under peakOffset 5, so no two bands
            // truncate to the same row. Band 71 gets 216, still within uint8.
            view->peaks[b] = static_cast<uint8>(3 * b + 3);
            bandOfRow[112 - Settings().peakOffset - Scaled(3 * b + 3, 100 - Settings().peakOffset)] = b;
        }
        ASSERT_EQ(bandOfRow.size(), static_cast<size_t>(kBands));
        Fill(kSentinel);
        DrawMode(kWaveMode);
        std::map<int32, int32> bandOfColumn;
        for (const Pixel& p : WrittenPixels()) {
            ASSERT_EQ(bandOfRow.count(p.y), 1u) << p;
            ASSERT_EQ(bandOfColumn.count(p.x), 0u) << "two peak pixels in column " << p.x;
            bandOfColumn[p.x] = bandOfRow[p.y];
        }
        ASSERT_EQ(static_cast<int32>(bandOfColumn.size()), l.segments);
        for (int32 k = 0; k < l.segments; ++k) {
            const int32 x = l.first + k * l.segmentWidth + l.segmentWidth / 2;
            ASSERT_EQ(bandOfColumn.count(x), 1u) << "no peak pixel for segment " << k;
            EXPECT_EQ(bandOfColumn[x], bands[k].first) << "segment " << k;
        }
    }
}

TEST_F(ModesTest, WaveSamplesBandsAtTheSpecifiedPositions) {
    // Exact steps: the sampled bands are known without rounding.
    EXPECT_EQ(SampledBands(1), (std::vector<std::pair<int32, int32>>{{0, 36}}));
    EXPECT_EQ(SampledBands(2), (std::vector<std::pair<int32, int32>>{{0, 24}, {24, 48}}));
    const std::vector<std::pair<int32, int32>> unit = SampledBands(71);
    for (int32 k = 0; k < static_cast<int32>(unit.size()); ++k)
        EXPECT_EQ(unit[k], (std::pair<int32, int32>(k, k + 1)));

    // Lighting one band changes only the segments that sample it.
    Settings().showPeaks = 0;
    for (const WaveLayout& l : kWaveLayouts) {
        Settings().elements = l.n;
        const std::vector<std::pair<int32, int32>> bands = SampledBands(l.n);
        SetLevels(0, 0);
        Fill(kSentinel);
        DrawMode(kWaveMode);
        // Silence already paints a stroke, so the lit frames are compared with this frame rather
        // than with the sentinel.
        const std::vector<uint32> silence = Snapshot();
        for (int32 band = 0; band < kBands; ++band) {
            SCOPED_TRACE("wave, n = " + std::to_string(l.n) + ", band " + std::to_string(band));
            std::set<int32> columns;
            for (int32 k = 0; k < l.segments; ++k) {
                // A band moves a segment when it is either end of it, so for n = 71 band 5 touches
                // segments 4 and 5, columns 45 to 51.
                if (bands[k].first != band && bands[k].second != band) continue;
                const int32 x = l.first + k * l.segmentWidth;
                for (int32 c = x; c <= x + l.segmentWidth; ++c) columns.insert(c);
            }
            SetLevels(0, 0);
            view->levels[band] = 255;
            Fill(kSentinel);
            DrawMode(kWaveMode);
            const std::vector<uint32> lit = Snapshot();
            int32 changed = 0;
            for (int32 y = 0; y < kFrameHeight; ++y) {
                for (int32 x = 0; x < kFrameWidth; ++x) {
                    if (lit[y * kFrameWidth + x] == silence[y * kFrameWidth + x]) continue;
                    ++changed;
                    ASSERT_EQ(columns.count(x), 1u)
                        << "pixel (" << x << ", " << y << ") of no segment on the band";
                }
            }
            // This works both ways: a sampled band must change at least one pixel, and one that is
            // not sampled, such as band 1 for n = 2, must change none.
            EXPECT_EQ(changed > 0, !columns.empty());
        }
    }
}

// The single-precision running sum decides the bands for every n; for some
// (13, 20, 26, ...) a double step, a double sum or k × 72 / (n + 1) would
// pick other bands.
TEST_F(ModesTest, WaveStartBandsFollowTheSinglePrecisionSumForEveryElementCount) {
    Settings().showSpectrum = 0;
    std::map<int32, int32> bandOfRow;
    for (int32 b = 0; b < kBands; ++b) {
        view->peaks[b] = static_cast<uint8>(3 * b + 3);
        bandOfRow[112 - 5 - Scaled(3 * b + 3, 95.0)] = b;
    }
    ASSERT_EQ(bandOfRow.size(), static_cast<size_t>(kBands));
    for (int32 n = 1; n <= kBands; ++n) {
        SCOPED_TRACE("wave, n = " + std::to_string(n));
        Settings().elements = n;
        const std::vector<std::pair<int32, int32>> bands = SampledBands(n);
        Fill(kSentinel);
        DrawMode(kWaveMode);
        ASSERT_EQ(WrittenPixels().size(), bands.size());
        // The wave's layout: sw = trunc(276 / n), x0 = (276 - sw n) / 2 + 2.
        const int32 sw = 276 / n;
        // The columns left over by the truncated width are split between the two sides. For n =
        // 13, 276 - 21 × 13 = 3, half of it truncates to 1, and the wave starts at column 3.
        const int32 x0 = (276 - sw * n) / 2 + 2;
        for (size_t k = 0; k < bands.size(); ++k) {
            const int32 x = x0 + static_cast<int32>(k) * sw + sw / 2;
            const std::vector<int32> rows = WrittenRows(x);
            ASSERT_EQ(rows.size(), 1u) << "segment " << k;
            EXPECT_EQ(bandOfRow[rows[0]], bands[k].first) << "segment " << k;
        }
    }
}

// Rows come from the double fraction (L / 255.0) × hs; a single-precision
// fraction gives other rows for some levels (153 under every hs here).
TEST_F(ModesTest, WaveRowsFollowTheDoubleFractionForEveryLevel) {
    Settings().elements = 71;  // segment 0 starts on band 0 at column 33
    for (int32 peakOffset = 0; peakOffset <= 10; ++peakOffset) {
        Settings().peakOffset = peakOffset;
        const double hs = 100 - peakOffset;
        for (int32 value = 0; value < 256; ++value) {
            SCOPED_TRACE("peakOffset " + std::to_string(peakOffset) + ", value " + std::to_string(value));
            SetLevels(0, 0);
            view->levels[0] = static_cast<uint8>(value);
            view->peaks[0] = static_cast<uint8>(value);
            Settings().showPeaks = 0;
            Settings().showSpectrum = 1;
            Fill(kSentinel);
            DrawMode(kWaveMode);
            // The level row is truncated after the subtraction, so it moves up the screen: level 3
            // under offset 5 gives 112 - 1.12 = 110.88, row 110, not 111. The peak row further
            // down truncates the height first.
            const int32 ya = static_cast<int32>(112 - (value / 255.0) * hs);
            ASSERT_EQ(WrittenRows(33).front(), ya);
            // The colour fraction is the row over hs, not the height over hs: a lower point gets a
            // larger fraction, and row 112 goes past 1.
            ASSERT_EQ(At(33, ya), MixWord(Settings().lowColor, Settings().highColor,
                                          static_cast<float>(ya) / static_cast<float>(hs)));
            // The end row shows in the second half's colour, which (34, 112)
            // carries when segment 0 rises from silence to band 1.
            view->levels[0] = 0;
            view->levels[1] = static_cast<uint8>(value);
            Fill(kSentinel);
            DrawMode(kWaveMode);
            ASSERT_EQ(At(34, 112), MixWord(Settings().highColor, Settings().lowColor,
                                           static_cast<float>(ya) / static_cast<float>(hs)));

            view->levels[1] = 0;
            Settings().showPeaks = 1;
            Settings().showSpectrum = 0;
            Fill(kSentinel);
            DrawMode(kWaveMode);
            // Peak 0 still holds the value although level 0 was cleared; its pixel lies in column
            // 33 + 3 / 2 = 34.
            ASSERT_EQ(WrittenRows(34), (std::vector<int32>{112 - peakOffset - Scaled(value, hs)}));
        }
    }
}

TEST_F(ModesTest, WaveNeverSamplesBand71) {
    for (int32 n : {1, 2, 8, 9, 36, 67, 68, 69, 70, 71, 72}) {
        Settings().elements = n;
        SetLevels(0, 0);
        Fill(kSentinel);
        DrawMode(kWaveMode);
        const std::vector<uint32> silence = Snapshot();
        view->levels[71] = 255;
        view->peaks[71] = 255;
        Fill(kSentinel);
        DrawMode(kWaveMode);
        EXPECT_EQ(Snapshot(), silence) << "n = " << n;
    }
}

TEST_F(ModesTest, WaveOfSilenceIsAFlatStrokeOnRow112WithOnePeakPixelPerSegment) {
    // n = 67: sw 4, x0 6, 67 segments; peaks 0 under peakOffset 5 sit on row 107.
    DrawMode(kWaveMode);
    std::set<Pixel> expected;
    for (int32 x = 6; x <= 274; ++x) expected.insert({x, 112});
    for (int32 k = 0; k < 67; ++k) expected.insert({6 + 4 * k + 2, 107});
    EXPECT_EQ(WrittenPixels(), expected);
    EXPECT_EQ(At(8, 107), MixWord(Settings().peakLowColor, Settings().peakHighColor, 0.0f));
}

TEST_F(ModesTest, WaveColoursExtrapolatePastTheSecondColourBelowRowHs) {
    // The wave record's defaults; a point on row 112 under hs 95 uses 112/95.
    Settings().lowColor = Rgb(255, 128, 0);
    Settings().highColor = Rgb(174, 255, 142);
    Settings().showPeaks = 0;
    DrawMode(kWaveMode);
    // Components outside 0 to 255 wrap instead of saturating: the fraction is cut off and the low
    // 8 bits remain, so 277 becomes 21 and -25 becomes 231. Column 6 belongs to the first half of
    // the stroke, column 7 to the second, which starts one column later with the colours swapped.
    EXPECT_EQ(At(6, 112), Word(Rgb(159, 21, 167)));  // 159.5, 277.7 -> 21, 167.4
    EXPECT_EQ(At(7, 112), Word(Rgb(13, 105, 231)));  // 269.5 -> 13, 105.3, -25.4 -> 231
    EXPECT_EQ(At(6, 112), MixWord(Settings().lowColor, Settings().highColor, 112.0f / 95.0f));
    EXPECT_EQ(At(7, 112), MixWord(Settings().highColor, Settings().lowColor, 112.0f / 95.0f));
}

TEST_F(ModesTest, WaveStrokeHalvesCarryCrossedColours) {
    // n = 71: segment 0 runs from band 0 (row 17) to band 1 (row 112).
    Settings().elements = 71;
    Settings().showPeaks = 0;
    view->levels[0] = 255;
    DrawMode(kWaveMode);
    const float hs = 95.0f;
    const uint32 first = MixWord(Settings().lowColor, Settings().highColor, 17.0f / hs);
    const uint32 second = MixWord(Settings().highColor, Settings().lowColor, 112.0f / hs);
    EXPECT_EQ(At(33, 17), first);
    EXPECT_EQ(At(34, 17), second);
    // The first half: (33, 17) to (36, 112), y-major, lagging columns.
    for (int32 i = 0; i < 95; ++i) {
        // The line moves 3 / 95 of a column per row, truncated: column 33 for rows 17 to 48, 34
        // from row 49 and 35 from row 81. The second half is the same line one column to the
        // right. Row 112 is left out because segment 1 starts there.
        const int32 x = 33 + i * 3 / 95;
        EXPECT_EQ(At(x, 17 + i), first) << "row " << 17 + i;
        EXPECT_EQ(At(x + 1, 17 + i), second) << "row " << 17 + i;
    }
}

TEST_F(ModesTest, WaveHas71SegmentsAt72Elements) {
    Settings().elements = 72;
    Settings().showSpectrum = 0;
    DrawMode(kWaveMode);
    // Peak pixels lie 3 columns apart, so they form separate runs; 71 runs and 71 pixels together
    // prove single pixels. n = 72 gets one segment more than n = 71 because its step, 72 / 73, is
    // below 1.
    EXPECT_EQ(WrittenRuns(107).size(), 71u);
    EXPECT_EQ(WrittenExtent().count, 71);
}

// Flames ----------------------------------------------------------------------

struct FlameLayout {
    // third is width / 3, truncated, and is the width of either flank and of the core. What
    // remains on the right stays unpainted in the body, 2 columns for width 32, while the peak
    // line uses the full width.
    int32 n, width, gap, pitch, third, first, last;
};

// Flame layouts for some values of n.
const FlameLayout kFlameLayouts[] = {
    {1, 270, 1, 271, 90, 4, 273}, {2, 134, 1, 135, 44, 5, 273}, {8, 32, 1, 33, 10, 8, 270},
    {67, 3, 1, 4, 1, 6, 272},     {68, 4, 0, 4, 1, 4, 275},     {72, 3, 0, 3, 1, 32, 247},
};

TEST_F(ModesTest, FlameLayoutsMatchTheTable) {
    Settings().lowColor = Rgb(200, 10, 20, 0x11);
    Settings().highColor = Rgb(30, 240, 60, 0x22);
    for (const FlameLayout& l : kFlameLayouts) {
        Settings().elements = l.n;
        const int32 stride = kBands / l.n;
        EXPECT_EQ(l.pitch, l.width + l.gap);
        std::vector<int32> lefts;
        // The pitch comes from the first two flames and the far edge from the last. For n = 1
        // flame 0 is measured twice, for n = 2 flame 1 is, so lefts.front() and lefts.back() still
        // stand for the outermost flames.
        for (int32 i : {0, 1, l.n - 1}) {
            if (i >= l.n) continue;
            SCOPED_TRACE("flames, n = " + std::to_string(l.n) + ", flame " + std::to_string(i));
            SetLevels(0, 0);
            view->levels[i * stride] = 255;
            view->peaks[i * stride] = 255;
            Fill(kSentinel);
            DrawMode(kFlamesMode);
            // The peak line (row 15 under peakOffset 5) spans the full width.
            const Runs peak = WrittenRuns(15);
            ASSERT_EQ(peak.size(), 1u);
            const int32 x = peak[0].first;
            EXPECT_EQ(peak[0].second - x + 1, l.width);
            lefts.push_back(x);
            // The body: lowColor, highColor, lowColor flanks a third wide each.
            for (int32 c = x; c < x + l.width; ++c) {
                // Part 0 is the left flank, 1 the core, 2 the right flank, and from 3 on come the
                // leftover columns. For n = 8, columns 30 and 31 of the flame give part 3. A third
                // of 0 counts as leftover, which avoids dividing by zero.
                const int32 part = l.third == 0 ? 3 : (c - x) / l.third;
                if (part >= 3) {
                    EXPECT_FALSE(Written(c, 114)) << "column " << c << " beyond the body";
                } else {
                    const bit_color colour = part == 1 ? Settings().highColor : Settings().lowColor;
                    EXPECT_EQ(At(c, 114), Word(colour)) << "column " << c;
                }
            }
        }
        if (l.n > 1) {
            EXPECT_EQ(lefts[1] - lefts[0], l.pitch) << "n = " << l.n;
        }
        EXPECT_EQ(lefts.front(), l.first) << "n = " << l.n;
        EXPECT_EQ(lefts.back() + l.width - 1, l.last) << "n = " << l.n;
        EXPECT_EQ(lefts.back(), l.first + (l.n - 1) * l.pitch) << "n = " << l.n;
    }
}

TEST_F(ModesTest, FlamesShowEveryStrideThBand) {
    for (const FlameLayout& l : kFlameLayouts) {
        Settings().elements = l.n;
        const int32 stride = kBands / l.n;
        for (int32 band = 0; band < kBands; ++band) {
            SCOPED_TRACE("flames, n = " + std::to_string(l.n) + ", band " + std::to_string(band));
            SetLevels(0, 0);
            view->levels[band] = 255;
            view->peaks[band] = 255;
            Fill(kSentinel);
            DrawMode(kFlamesMode);
            if (band % stride == 0 && band / stride < l.n) {
                const int32 x = l.first + band / stride * l.pitch;
                // The peak line is used rather than the body because it spans the flame's full
                // width. For n = 8, band 63 is flame 7 at columns 239 to 270.
                ASSERT_EQ(WrittenRuns(15), (Runs{{x, x + l.width - 1}}));
            } else {
                ASSERT_EQ(WrittenExtent().count, 0);
            }
        }
    }
}

TEST_F(ModesTest, FlamesDrawNothingWhenEveryLevelIsZero) {
    SetLevels(0, 255);
    for (bool flipped : {false, true}) {
        view->upsideDown = flipped;
        DrawMode(kFlamesMode);
    }
    EXPECT_EQ(WrittenExtent().count, 0);
}

TEST_F(ModesTest, FlameOfHeightZeroPaintsRow114AndOfHeightOneNothing) {
    // n = 67: flame 0 is columns 6..8, one column per flank and core.
    Settings().showPeaks = 0;
    // Levels 1 and 2 both truncate to height 0 (0.37 and 0.75), a special case that paints the
    // base row alone.
    for (uint8 level : {uint8{1}, uint8{2}}) {
        SetLevels(0, 0);
        view->levels[0] = level;
        Fill(kSentinel);
        DrawMode(kFlamesMode);
        EXPECT_EQ(WrittenPixels(), (std::set<Pixel>{{6, 114}, {7, 114}, {8, 114}})) << "level " << int{level};
        EXPECT_EQ(At(7, 114), Word(Settings().highColor));

        // Hanging flames mirror row y to 116 - y, so the base row 114 becomes row 2.
        view->upsideDown = true;
        Fill(kSentinel);
        DrawMode(kFlamesMode);
        EXPECT_EQ(WrittenPixels(), (std::set<Pixel>{{6, 2}, {7, 2}, {8, 2}})) << "level " << int{level};
        view->upsideDown = false;
    }
    SetLevels(0, 0);
    view->levels[0] = 3;  // 3 / 255 x 95 = 1.1
    Fill(kSentinel);
    DrawMode(kFlamesMode);
    // Height 1 takes the ordinary path, whose body starts at 116 - 1 = 115, already past the last
    // row 114.
    EXPECT_EQ(WrittenExtent().count, 0);
}

TEST_F(ModesTest, FullFlameUprightAndHungFromTheTop) {
    SetLevels(0, 0);
    view->levels[0] = 255;
    view->peaks[0] = 255;
    std::vector<int32> upright = {15};
    for (int32 y = 21; y <= 114; ++y) upright.push_back(y);
    DrawMode(kFlamesMode);
    for (int32 x : {6, 7, 8}) EXPECT_EQ(WrittenRows(x), upright) << "column " << x;

    std::vector<int32> hanging;
    // Mirrored, body rows 114 to 21 become 2 to 95, and the peak row 15 becomes 101.
    for (int32 y = 2; y <= 95; ++y) hanging.push_back(y);
    hanging.push_back(101);
    view->upsideDown = true;
    Fill(kSentinel);
    DrawMode(kFlamesMode);
    for (int32 x : {6, 7, 8}) EXPECT_EQ(WrittenRows(x), hanging) << "column " << x;
    EXPECT_EQ(At(6, 101), MixWord(Settings().peakLowColor, Settings().peakHighColor, 95.0f / 116.0f));
}

TEST_F(ModesTest, FlameBodiesKeepTheSettingsAlphaWhilePeaksHaveNone) {
    Settings().lowColor = Rgb(255, 168, 0, 0x5A);
    Settings().highColor = Rgb(175, 50, 0, 0xC3);
    Settings().peakLowColor = Rgb(255, 255, 255, 0x77);
    Settings().peakHighColor = Rgb(255, 255, 255, 0x77);
    SetLevels(128, 200);
    DrawMode(kFlamesMode);
    // Level 128 gives height 47, rows 69 to 114, so row 100 lies inside the body. The words hold
    // alpha, red, green and blue from the high byte down.
    EXPECT_EQ(At(6, 100), 0x5AFFA800u);
    EXPECT_EQ(At(7, 100), 0xC3AF3200u);
    EXPECT_EQ(At(8, 100), 0x5AFFA800u);
    // Level 200 gives height 74, so the peak is on row 36. Both peak colours are white, so the
    // mixing fraction does not matter and the comparison isolates the alpha, which is 0.
    const int32 yp = 115 - 5 - Scaled(200, 95.0);
    EXPECT_EQ(At(6, yp), 0x00FFFFFFu);
}

TEST_F(ModesTest, SixtyEightFlamesAreFourWideWithABodyOfThree) {
    Settings().elements = 68;
    Settings().showPeaks = 0;
    SetLevels(255, 255);
    DrawMode(kFlamesMode);
    // Flame i: columns 4 + 4i .. 7 + 4i; its body 4 + 4i .. 6 + 4i.
    for (int32 i = 0; i < 68; ++i) {
        const int32 x = 4 + 4 * i;
        EXPECT_EQ(At(x, 114), Word(Settings().lowColor));
        EXPECT_EQ(At(x + 1, 114), Word(Settings().highColor));
        EXPECT_EQ(At(x + 2, 114), Word(Settings().lowColor));
        EXPECT_FALSE(Written(x + 3, 114)) << "flame " << i;
    }
}

// Rings -----------------------------------------------------------------------

struct RingLayout {
    // A disc has a fixed size, 4 columns by 5 rows, so no width is listed. Spacing runs from
    // centre to centre, and the last centre is firstCentre + (n - 1) × spacing: 4 + 7 × 34 = 242
    // for n = 8.
    int32 n, spacing, firstCentre, lastCentre;
};

// Ring layouts for some values of n.
const RingLayout kRingLayouts[] = {
    {1, 276, 2, 2}, {2, 138, 2, 140}, {8, 34, 4, 242}, {67, 4, 6, 270}, {72, 3, 32, 245},
};

TEST_F(ModesTest, RingLayoutsMatchTheTable) {
    Settings().showPeaks = 0;
    for (const RingLayout& l : kRingLayouts) {
        SCOPED_TRACE("rings, n = " + std::to_string(l.n));
        Settings().elements = l.n;
        SetLevels(0, 0);
        Fill(kSentinel);
        DrawMode(kRingsMode);
        // Row cy - 2 of each disc covers cx - 1 .. cx.
        const Runs runs = WrittenRuns(112);
        ASSERT_EQ(static_cast<int32>(runs.size()), l.n);
        // The run on this row ends on the centre column, so its second value is the centre. With
        // spacing 3 these runs still have a free column between them, though the wider middle rows
        // of the discs overlap.
        EXPECT_EQ(runs.front().second, l.firstCentre);
        EXPECT_EQ(runs.back().second, l.lastCentre);
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].second - runs[i].first, 1);
            if (i > 0) {
                EXPECT_EQ(runs[i].second - runs[i - 1].second, l.spacing);
            }
        }
        // Every level disc of silence is centred on row 114.
        const Extent e = WrittenExtent();
        EXPECT_EQ(e.minY, 112);
        EXPECT_EQ(e.maxY, 116);
        if (l.spacing >= 4) {
            EXPECT_EQ(e.count, 16 * l.n) << "discs 4 columns apart do not overlap";
        }
    }
}

TEST_F(ModesTest, RingsShowEveryStrideThBand) {
    Settings().showPeaks = 0;
    for (const RingLayout& l : kRingLayouts) {
        Settings().elements = l.n;
        const int32 stride = kBands / l.n;
        for (int32 band = 0; band < kBands; ++band) {
            SCOPED_TRACE("rings, n = " + std::to_string(l.n) + ", band " + std::to_string(band));
            SetLevels(0, 0);
            view->levels[band] = 255;
            Fill(kSentinel);
            DrawMode(kRingsMode);
            // A full level disc is centred on row 10 + peakOffset = 15.
            const Runs runs = WrittenRuns(15);
            if (band % stride == 0 && band / stride < l.n) {
                const int32 cx = l.firstCentre + band / stride * l.spacing;
                // The centre row of a disc covers cx - 2 to cx + 1. Discs of level 0 stay on rows
                // 112 to 116, so they cannot touch row 15.
                ASSERT_EQ(runs, (Runs{{cx - 2, cx + 1}}));
            } else {
                ASSERT_TRUE(runs.empty());
            }
        }
    }
}

TEST_F(ModesTest, RingsOfSilenceStillDrawEveryDiscAndPeak) {
    SetLevels(0, 0);
    DrawMode(kRingsMode);
    // n = 67: centres 6 + 4i; level discs on row 114, peak discs on row 111.
    std::set<Pixel> expected;
    // The expected shape has its corners cut: rows cy - 2 and cy + 2 hold two pixels, the three
    // between them four. It reaches one column further to the left of cx than to the right.
    auto disc = [&](int32 cx, int32 cy) {
        for (int32 x = cx - 1; x <= cx; ++x) {
            expected.insert({x, cy - 2});
            expected.insert({x, cy + 2});
        }
        for (int32 y = cy - 1; y <= cy + 1; ++y)
            for (int32 x = cx - 2; x <= cx + 1; ++x) expected.insert({x, y});
    };
    for (int32 i = 0; i < 67; ++i) {
        disc(6 + 4 * i, 114);
        disc(6 + 4 * i, 111);
    }
    EXPECT_EQ(WrittenPixels(), expected);
    // The peak disc is drawn over the level disc.
    const uint32 levelColour = MixWord(Settings().lowColor, Settings().highColor, 0.0f);
    const uint32 peakColour = MixWord(Settings().peakLowColor, Settings().peakHighColor, 0.0f);
    // The level disc covers rows 112 to 116 and the peak disc 109 to 113, so they overlap on 112
    // and 113. Row 113 shows which was drawn last; row 114 belongs to the level disc alone.
    EXPECT_EQ(At(6, 113), peakColour);
    EXPECT_EQ(At(6, 114), levelColour);
    EXPECT_EQ(At(6, 116), levelColour);
    EXPECT_EQ(At(6, 109), peakColour);
}

TEST_F(ModesTest, OneRingIsCentredOnColumn2) {
    Settings().elements = 1;
    Settings().showPeaks = 0;
    DrawMode(kRingsMode);
    const Extent e = WrittenExtent();
    EXPECT_EQ(e.minX, 0);
    EXPECT_EQ(e.maxX, 3);
    EXPECT_EQ(e.count, 16);
}

TEST_F(ModesTest, FullRingsUseTheFullColourRange) {
    Settings().peakOffset = 0;
    SetLevels(255, 255);
    Settings().showPeaks = 0;
    DrawMode(kRingsMode);
    EXPECT_EQ(WrittenRows(6), (std::vector<int32>{8, 9, 10, 11, 12})) << "level disc centred on row 10";
    // At level 255 the fraction is exactly 1, so the disc reaches highColor itself, where a full
    // bar stops a step short. The expected colour is rebuilt from three components because the
    // disc does not take over the alpha of the setting.
    EXPECT_EQ(At(6, 10),
              Word(Rgb(Settings().highColor.red, Settings().highColor.green, Settings().highColor.blue)));

    Fill(kSentinel);
    Settings().showPeaks = 1;
    Settings().showSpectrum = 0;
    DrawMode(kRingsMode);
    EXPECT_EQ(WrittenRows(6), (std::vector<int32>{5, 6, 7, 8, 9})) << "peak disc centred on row 7";
    EXPECT_EQ(At(6, 7), Word(Settings().peakHighColor));
}

// Centre rows come from the double fraction; a single-precision fraction or
// single-precision arithmetic moves some discs a row (peakOffset 5: levels
// 85 and 170).
TEST_F(ModesTest, RingCentresFollowTheDoubleFractionForEveryLevel) {
    Settings().elements = 1;  // one disc, centred on column 2
    for (int32 peakOffset = 0; peakOffset <= 10; ++peakOffset) {
        Settings().peakOffset = peakOffset;
        for (int32 value = 0; value < 256; ++value) {
            SCOPED_TRACE("peakOffset " + std::to_string(peakOffset) + ", value " + std::to_string(value));
            SetLevels(static_cast<uint8>(value), static_cast<uint8>(value));
            const double f = value / 255.0;
            // 110.2 - (peakOffset + 6), truncated, is 104 - peakOffset.
            const int32 levelRow = static_cast<int32>(114 - f * (104 - peakOffset));
            // The peak's range is 104 rows whatever the offset, while the level's range shrinks
            // with it. The distance between the centres therefore grows from 3 rows at silence to
            // 3 + peakOffset at full level.
            const int32 peakRow = static_cast<int32>(111 - f * 104);

            Settings().showPeaks = 0;
            Settings().showSpectrum = 1;
            Fill(kSentinel);
            DrawMode(kRingsMode);
            // Column 2 is the centre column, which the two-pixel top row covers, so the first
            // written row is two above the centre.
            ASSERT_EQ(WrittenRows(2).front(), levelRow - 2);
            ASSERT_EQ(At(2, levelRow),
                      MixWord(Settings().lowColor, Settings().highColor, static_cast<float>(f)));

            Settings().showPeaks = 1;
            Settings().showSpectrum = 0;
            Fill(kSentinel);
            DrawMode(kRingsMode);
            ASSERT_EQ(WrittenRows(2).front(), peakRow - 2);
            ASSERT_EQ(At(2, peakRow),
                      MixWord(Settings().peakLowColor, Settings().peakHighColor, static_cast<float>(f)));
        }
    }
}

TEST_F(ModesTest, BarAndFlameHeightsFollowTheFractionForEveryLevel) {
    Settings().elements = 1;  // bar 0 from column 3, flame 0 from column 4
    for (int32 peakOffset = 0; peakOffset <= 10; ++peakOffset) {
        Settings().peakOffset = peakOffset;
        const double hs = 100 - peakOffset;
        for (int32 value = 1; value < 256; ++value) {
            SCOPED_TRACE("peakOffset " + std::to_string(peakOffset) + ", value " + std::to_string(value));
            const int32 h = Scaled(value, hs);
            // A peak halfway between the level and 255, not below the level: 1 gives 128, 100
            // gives 178, 255 gives 255. This keeps the upright peak line above the body, so the
            // expected rows are listed in ascending order.
            const int32 peak = 255 - (255 - value) / 2;
            const int32 ph = Scaled(peak, hs);
            SetLevels(static_cast<uint8>(value), static_cast<uint8>(peak));

            Fill(kSentinel);
            DrawMode(kBarsMode);
            std::vector<int32> bar = {115 - peakOffset - ph};
            for (int32 y = 116 - h; y <= 114; ++y) bar.push_back(y);
            ASSERT_EQ(WrittenRows(3), bar);
            ASSERT_EQ(At(3, 115 - peakOffset - ph), MixWord(Settings().peakLowColor, Settings().peakHighColor,
                                                            static_cast<float>(ph) / 116.0f));

            for (bool flipped : {false, true}) {
                view->upsideDown = flipped;
                Fill(kSentinel);
                DrawMode(kFlamesMode);
                // Height 0 paints the base row, height 1 no body at all, and larger ones the usual
                // rows. For value 100 under offset 5, h = 37 and ph = 66: upright the peak is on
                // 44 and the body on 79 to 114; hung, the body is on 2 to 37 and the peak on 72.
                std::vector<int32> flame;
                const int32 yp = 115 - peakOffset - ph;
                if (!flipped) {
                    flame.push_back(yp);
                    if (h == 0) flame.push_back(114);
                    for (int32 y = 116 - h; y <= 114; ++y) flame.push_back(y);
                } else {
                    if (h == 0) flame.push_back(2);
                    for (int32 y = 2; y <= h; ++y) flame.push_back(y);
                    flame.push_back(116 - yp);
                }
                ASSERT_EQ(WrittenRows(4), flame) << (flipped ? "hung" : "upright");
            }
            view->upsideDown = false;
        }
    }
}

// All modes -------------------------------------------------------------------

TEST_F(ModesTest, ModesReadTheFrameSnapshotNotPrefs) {
    // These values would show if a mode read them: a single bar, a body starting at row 26 instead
    // of 21, or an empty frame because both switches are off.
    for (ModeSettings& record : prefs->modes) {
        record.elements = 1;
        record.peakOffset = 10;
        record.showPeaks = 0;
        record.showSpectrum = 0;
    }
    SetLevels(255, 255);
    Settings().showPeaks = 0;
    DrawMode(kBarsMode);
    EXPECT_EQ(WrittenRuns(114).size(), 67u);
    EXPECT_EQ(WrittenRows(6).front(), 21) << "the bar height comes from the snapshot's peakOffset 5";
}

struct Bounds {
    const char* name;
    int32 mode;
    bool upsideDown;
    // The limits are inclusive. A full bar's peak is on 115 - peakOffset - (100 - peakOffset) = 15
    // for any offset, and height 0 at offset 0 puts it on 115. Hung flames mirror these rows to
    // 101 and 1.
    int32 minX, maxX, minY, maxY;
};

// The pixels each mode may write for
// elements in 1..72 and peakOffset in 0..10.
const Bounds kModeBounds[] = {
    {"bars", kBarsMode, false, 3, 274, 15, 115},
    {"wave", kWaveMode, false, 2, 278, 12, 112},
    {"flames", kFlamesMode, false, 4, 275, 15, 115},
    {"flames upside down", kFlamesMode, true, 4, 275, 1, 101},
    {"rings", kRingsMode, false, 0, 275, 5, 116},
};

TEST_F(ModesTest, EveryModeStaysInsideItsStatedBounds) {
    struct Pattern {
        const char* name;
        void (*fill)(uint8* levels, uint8* peaks);
    };
    const Pattern patterns[] = {
        {"full",
         [](uint8* l, uint8* p) {
             std::memset(l, 255, kBands);
             std::memset(p, 255, kBands);
         }},
        {"ones",
         [](uint8* l, uint8* p) {
             std::memset(l, 1, kBands);
             std::memset(p, 1, kBands);
         }},
        {"silence",
         [](uint8* l, uint8* p) {
             std::memset(l, 0, kBands);
             std::memset(p, 0, kBands);
         }},
        {"ramp",
         [](uint8* l, uint8* p) {
             for (int32 b = 0; b < kBands; ++b) {
                 // The ramp gives unequal neighbours and, in bands 32 to 36 and 64 to 71, a level
                 // above its peak, such as 252 over 219 in band 36.
                 l[b] = static_cast<uint8>(b * 7 % 256);
                 p[b] = static_cast<uint8>(255 - b);
             }
         }},
    };
    for (const Bounds& bounds : kModeBounds) {
        Extent reach;
        for (int32 n : {1, 2, 8, 9, 36, 67, 68, 69, 70, 71, 72}) {
            for (int32 peakOffset : {0, 5, 10}) {
                for (const Pattern& pattern : patterns) {
                    Settings().elements = n;
                    Settings().peakOffset = peakOffset;
                    Settings().showPeaks = 1;
                    Settings().showSpectrum = 1;
                    view->upsideDown = bounds.upsideDown;
                    pattern.fill(view->levels, view->peaks);
                    Fill(kSentinel);
                    DrawMode(bounds.mode);
                    const Extent e = WrittenExtent();
                    // Silent bars and flames paint nothing; an empty frame has no edges to compare
                    // or to add to the reach.
                    if (e.count == 0) continue;
                    EXPECT_TRUE(e.minX >= bounds.minX && e.maxX <= bounds.maxX && e.minY >= bounds.minY &&
                                e.maxY <= bounds.maxY)
                        << bounds.name << ", n = " << n << ", peakOffset " << peakOffset << ", "
                        << pattern.name << " levels: " << e;
                    reach.minX = std::min(reach.minX, e.minX);
                    reach.maxX = std::max(reach.maxX, e.maxX);
                    reach.minY = std::min(reach.minY, e.minY);
                    reach.maxY = std::max(reach.maxY, e.maxY);
                }
            }
        }
        // The stated bounds are tight: some case reaches each edge.
        EXPECT_EQ(reach.minX, bounds.minX) << bounds.name;
        // Different element counts reach the edges: bars get to column 274 with n = 1, flames to
        // 275 with n = 68, rings to 275 with n = 69. Dropping a count from the list can therefore
        // make these checks fail.
        EXPECT_EQ(reach.maxX, bounds.maxX) << bounds.name;
        EXPECT_EQ(reach.minY, bounds.minY) << bounds.name;
        EXPECT_EQ(reach.maxY, bounds.maxY) << bounds.name;
    }
}

TEST_F(ModesTest, ModesPaintOverTheFrameWithoutClearingIt) {
    // Everything a mode does not draw keeps the sentinel, in both bitmaps.
    SetLevels(255, 255);
    for (int32 mode : {0, 1, 2, 3}) {
        Fill(kSentinel);
        Fill(kSentinel, view->backBitmap);
        DrawMode(mode);
        const Extent e = WrittenExtent();
        EXPECT_GT(e.count, 0);
        // WrittenExtent reads the front bitmap, so the pointers are exchanged to inspect the back
        // one, and exchanged again to restore the roles for the next mode.
        std::swap(view->frontBitmap, view->backBitmap);
        EXPECT_EQ(WrittenExtent().count, 0) << "mode " << mode << " wrote into backBitmap";
        std::swap(view->frontBitmap, view->backBitmap);
    }
}

}  // namespace
}  // namespace engine_test
