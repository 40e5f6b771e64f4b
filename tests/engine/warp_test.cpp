// The fire warp: the block code against the reference over many frames, the
// sampling of a still grid, the two paths' cooling, the black column left of
// the picture, the counter, the motion of the nodes and the set-up of the
// tables at construction.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kit/kernel/OS.h"
#include "tests/engine/effects_reference.h"

namespace {

using effects_reference::Effect;

// Scales by 2 to the power -31, so with a RAND_MAX of 2^31 - 1 the result runs from 0 to just
// below 1. Each call takes one value from the shared generator, so the number and order of calls
// must match those of the code under test.
double Draw() {
    return std::rand() * 0x1p-31;
}

// Adds a half and cuts off the fraction, which rounds correctly only from zero up. Round(3.0 *
// Draw()) therefore gives 0 to 3, with the ends half as likely as 1 and 2.
int32 Round(double v) {
    return static_cast<int32>(v + 0.5);
}

// A seed whose first draw moves the grid horizontally (or, with `moves`
// false, one whose first draw does not).
unsigned SeedThatMoves(bool moves) {
    // The search ends at the first seed that fits and leaves the generator one draw on, so callers
    // seed again with the result before they run Warp.
    for (unsigned seed = 1;; ++seed) {
        std::srand(seed);
        if ((Round(3.0 * Draw()) == 1) == moves) return seed;
    }
}

class WarpTest : public effects_reference::EffectsFixture {
protected:
    // Every node at its home position, moving down and right.
    void StillGrid() {
        // The velocities are not zero, so the nodes are at home only for the next Warp. Tests that
        // need the still grid look at a single frame.
        for (auto& row : view->warpGrid) {
            for (WarpNode& node : row) {
                node.offsetX = node.offsetY = 0;
                node.velocityX = node.velocityY = 1;
            }
        }
    }

    void FillTable(int32 value) {
        // CompactWarpTable follows every change to warpTable in these tests, before Warp runs; a
        // test that edits entries by hand has to do the same.
        for (auto& row : view->warpTable)
            for (int32& entry : row) entry = value;
        view->CompactWarpTable();
    }
};

// The parameter goes straight into useMMX, so each test below runs once on the plain path and once
// on the MMX path.
class WarpPathTest : public WarpTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WarpPathTest, MatchesTheReferenceOverManyFrames) {
    effects_reference::FillRandom(*view->backBitmap, random);
    // The plain path leaves the fourth channel as it finds it, so what the front picture holds
    // beforehand stays part of the result.
    effects_reference::FillRandom(*view->frontBitmap, random);
    // Nodes of grid column 1 that reach offsetX -4, where the first block of
    // a row samples column -1.
    for (int32 row = 2; row < 29; row += 5) {
        // Column 1 has its home at x = 4. From -3 with velocity -1 the first horizontal move
        // brings the offset to -4, so the block's corner samples from x = 0.
        view->warpGrid[row][1].offsetX = -3;
        view->warpGrid[row][1].velocityX = -1;
    }
    view->useMMX = GetParam();
    // Enough frames for the counter to restart twice.
    effects_reference::ExpectMatchesReference(*view, Effect::Warp, 240, random);
}

TEST_P(WarpPathTest, WritesOnlyItsBlocks) {
    effects_reference::FillRandom(*view->backBitmap, random);
    view->useMMX = GetParam();
    view->Warp();
    // The bounds are inclusive: 272 x 112 pixels, or 68 x 28 blocks of four by four. The last
    // argument differs by path because the plain one leaves the fourth channel unwritten.
    ExpectWrittenOnly(4, 4, 275, 115, !GetParam());
}

TEST_P(WarpPathTest, StillGridSamplesAroundEachPixel) {
    effects_reference::FillRandom(*view->backBitmap, random);
    StillGrid();
    view->useMMX = GetParam();
    view->warpCounter = 7;
    view->Warp();
    BBitmap* source = view->backBitmap;
    // Mismatches are counted instead of reported singly, as there are 121,856 bytes to compare.
    int32 wrong = 0;
    for (int32 y = 4; y <= 115; ++y) {
        for (int32 x = 4; x <= 275; ++x) {
            // The table row follows the picture row and wraps: y = 4 reads row 11, and y = 113
            // reads row 0.
            const int32 t = view->warpTable[(7 + y) % 120][x];
            for (int32 ch = 0; ch < 4; ++ch) {
                // The pixel itself, the one above it and the two diagonal ones below it.
                const uint8 s[4] = {*Byte(source, x, y, ch), *Byte(source, x, y - 1, ch),
                                    *Byte(source, x + 1, y + 1, ch), *Byte(source, x - 1, y + 1, ch)};
                int32 expected;
                if (GetParam()) {
                    // Each sample is quartered before the sum, so its low two bits are lost: four
                    // samples of 3 give 0 here, but a mean of 3 on the plain path. The subtraction
                    // stops at 0, and the fourth channel is treated like the others.
                    expected = std::max(0, (s[0] >> 2) + (s[1] >> 2) + (s[2] >> 2) + (s[3] >> 2) - t);
                } else if (ch < 3) {
                    // The plain path sums first. It cools only when the mean is at least the table
                    // entry, so a mean of 20 against 25 stays 20.
                    const int32 mean = (s[0] + s[1] + s[2] + s[3]) >> 2;
                    expected = mean >= t ? mean - t : mean;
                } else {
                    expected = engine_test::kSentinel >> 24;
                }
                if (Out(x, y, ch) != expected) ++wrong;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_P(WarpPathTest, ColumnLeftOfThePictureReadsAsBlack) {
    FillBack(200);
    // With no cooling and samples divisible by four, both paths give the same exact values: 3 * 50
    // = 150 and 4 * 50 = 200.
    FillTable(0);
    StillGrid();
    // The top-left corner of block (1, 5) at x = 0: its first pixel's
    // below-left neighbour lies in column -1.
    view->warpGrid[5][1].offsetX = -4;
    view->useMMX = GetParam();
    view->Warp();
    EXPECT_EQ(Out(4, 20, 1), 150) << "three of the four samples are 200, one black";
    EXPECT_EQ(Out(5, 20, 1), 200);
}

INSTANTIATE_TEST_SUITE_P(Warp, WarpPathTest, ::testing::Bool(),
                         [](const auto& suite) { return suite.param ? "MMX" : "Plain"; });

TEST_F(WarpTest, PathsCoolDifferently) {
    struct Case {
        uint8 sample;
        int32 cooling;
        uint8 plain;
        uint8 mmx;
    };
    // At 20 against 25 the plain path skips the cooling and MMX stops at 0. At 100 against 20 they
    // agree. At 1 with no cooling, quartering each sample first already loses it.
    const Case cases[] = {{20, 25, 20, 0}, {100, 20, 80, 80}, {1, 0, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("samples " + std::to_string(c.sample) + ", cooling " + std::to_string(c.cooling));
        // A uniform picture makes the nodes' positions irrelevant, so the second Warp can follow
        // on a moved grid and still be compared with the first.
        FillBack(c.sample);
        FillTable(c.cooling);
        view->useMMX = false;
        view->Warp();
        EXPECT_EQ(Out(100, 50, 0), c.plain);
        view->useMMX = true;
        view->Warp();
        EXPECT_EQ(Out(100, 50, 0), c.mmx);
    }
}

TEST_F(WarpTest, CounterPicksTheTableRow) {
    FillBack(100);
    FillTable(0);
    for (int32& entry : view->warpTable[0]) entry = 20;
    view->CompactWarpTable();
    StillGrid();
    view->useMMX = false;
    // Row 4 of the picture reads table row (116 + 4) % 120 = 0, the one that cools by 20. The last
    // row, 115, reads table row 111, so row 0 is not met again.
    view->warpCounter = 116;
    view->Warp();
    for (int32 y = 4; y <= 115; ++y) ASSERT_EQ(Out(50, y, 0), y == 4 ? 80 : 100) << "row " << y;
}

TEST_F(WarpTest, CounterCountsTo118ThenRestartsFromASecondDraw) {
    // 118 is still a value the counter takes; the restart comes on the frame that begins with it.
    const std::pair<int32, int32> steps[] = {{0, 1}, {5, 6}, {117, 118}};
    for (const auto& [before, after] : steps) {
        view->warpCounter = before;
        view->Warp();
        EXPECT_EQ(view->warpCounter, after);
    }
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        std::srand(seed);
        // Warp's first draw decides whether the grid moves sideways, so it is thrown away here and
        // the restart value comes from the second.
        Draw();
        const int32 expected = Round(5.0 * Draw());
        view->warpCounter = 118;
        std::srand(seed);
        view->Warp();
        EXPECT_EQ(view->warpCounter, expected) << "seed " << seed;
        EXPECT_LE(view->warpCounter, 5);
    }
}

TEST_F(WarpTest, NodesMoveAndBounceWithinTheirLimits) {
    struct Case {
        const char* what;
        bool horizontal;  // the axis followed
        int32 offset;
        int32 velocity;
        std::vector<int32> offsets;  // after each frame
    };
    // The paths fit a velocity that reverses after any step landing on 3 or more, or on -3 or less
    // for x but -2 or less for y. A node that starts at 3 moving outward thus swings between 4 and
    // 3.
    const Case cases[] = {
        {"x from 3 outward", true, 3, 1, {4, 3, 4, 3}},
        {"x from -3 outward", true, -3, -1, {-4, -3, -4, -3}},
        {"x inside", true, 0, 1, {1, 2, 3, 2, 1, 0, -1, -2, -3, -2, -1}},
        {"y from 3 outward", false, 3, 1, {4, 3, 4, 3}},
        {"y inside", false, 0, 1, {1, 2, 3, 2, 1, 0, -1, -2, -1, 0}},
    };
    const unsigned moving = SeedThatMoves(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WarpNode& node = view->warpGrid[10][20];
        node.offsetX = node.offsetY = 0;
        node.velocityX = node.velocityY = 1;
        (c.horizontal ? node.offsetX : node.offsetY) = c.offset;
        (c.horizontal ? node.velocityX : node.velocityY) = c.velocity;
        std::vector<int32> seen;
        for (size_t frame = 0; frame < c.offsets.size(); ++frame) {
            // Each frame gets the same seed, whose first draw moves the grid, so x advances every
            // time. Without it x would stand still on some frames.
            view->warpCounter = 0;
            std::srand(moving);
            view->Warp();
            seen.push_back(c.horizontal ? node.offsetX : node.offsetY);
        }
        EXPECT_EQ(seen, c.offsets);
    }
}

TEST_F(WarpTest, GridMovesHorizontallyOnlyWhenTheFrameDrawSaysSo) {
    const WarpNode before = view->warpGrid[7][7];
    view->warpCounter = 0;
    std::srand(SeedThatMoves(false));
    view->Warp();
    EXPECT_EQ(view->warpGrid[7][7].offsetX, before.offsetX);
    // The vertical offset is checked after one frame, because a bounce could bring it back to its
    // old value on the second.
    EXPECT_NE(view->warpGrid[7][7].offsetY, before.offsetY);
    std::srand(SeedThatMoves(true));
    view->Warp();
    EXPECT_NE(view->warpGrid[7][7].offsetX, before.offsetX);
}

TEST_F(WarpTest, NodesOutsideTheMovingRangeStayPut) {
    std::vector<WarpNode> edges;
    const auto collect = [&] {
        std::vector<WarpNode> nodes;
        for (int32 r = 0; r < 30; ++r)
            for (int32 c = 0; c < 70; ++c)
                if (r == 0 || r == 29 || c == 0 || c == 69) nodes.push_back(view->warpGrid[r][c]);
        return nodes;
    };
    const std::vector<WarpNode> initial = collect();
    // The inner nodes move vertically on every frame, so 40 frames would show any border node that
    // was moved along with them.
    for (int32 frame = 0; frame < 40; ++frame) view->Warp();
    const std::vector<WarpNode> after = collect();
    ASSERT_EQ(after.size(), initial.size());
    // The bytes cover velocities as well as offsets, and the border's starting offsets need not be
    // zero.
    EXPECT_EQ(std::memcmp(after.data(), initial.data(), after.size() * sizeof(WarpNode)), 0);
}

TEST_F(WarpTest, ConstructionFillsTheTablesFromTheSeededSequence) {
    // The constructor seeds the generator from the clock: find the reading
    // it used from the first entries, then check every draw that follows.
    const bigtime_t before = real_time_clock_usecs();
    auto fresh = std::unique_ptr<SpectrumView>(
        new SpectrumView(BRect(0, 0, kFrameWidth - 5, kFrameHeight - 5), nullptr, prefs.get()));
    const bigtime_t after = real_time_clock_usecs();
    ASSERT_NE(fresh->frontBitmap, nullptr);
    bool found = false;
    for (bigtime_t t = before; t <= after && !found; ++t) {
        // The seed is the low 32 bits of the clock in microseconds, so every reading in the
        // interval is tried.
        std::srand(static_cast<unsigned>(static_cast<uint64>(t) & 0xFFFFFFFFu));
        found = true;
        for (int32 i = 0; i < 16 && found; ++i) found = std::rand() % 30 == fresh->smokeTable[0][i];
        // The comparison has used up draws, so the sequence is rewound for the full check below.
        if (found) std::srand(static_cast<unsigned>(static_cast<uint64>(t) & 0xFFFFFFFFu));
    }
    ASSERT_TRUE(found) << "no clock reading between construction's start and end explains the smoke table";

    EXPECT_EQ(fresh->smokeCounter, 0);
    EXPECT_EQ(fresh->warpCounter, 0);
    // Every comparison takes its draw even after a mismatch, which keeps the sequence in step
    // through the smoke table, the warp table and then the grid.
    int32 wrong = 0;
    for (auto& row : fresh->smokeTable)
        for (int32 entry : row) wrong += entry != std::rand() % 30;
    EXPECT_EQ(wrong, 0) << "smoke table";
    for (auto& row : fresh->warpTable)
        for (int32 entry : row) wrong += entry != std::rand() % 15 + 15;
    EXPECT_EQ(wrong, 0) << "warp table";
    for (int32 r = 0; r < 30; ++r) {
        for (int32 c = 0; c < 70; ++c) {
            const WarpNode& node = fresh->warpGrid[r][c];
            // Five draws a node, in this order. Only offsetX can be negative; offsetY starts at 0
            // to 3. Each velocity is -1 for a draw from 0.25 up to 0.75, and otherwise 1.
            int32 offsetX = Round(3.0 * Draw());
            const int32 offsetY = Round(3.0 * Draw());
            if (Round(Draw()) == 1) offsetX = -offsetX;
            const int32 velocityX = Round(2.0 * Draw()) == 1 ? -1 : 1;
            const int32 velocityY = Round(2.0 * Draw()) == 1 ? -1 : 1;
            const WarpNode expected{4 * c, 4 * r, offsetX, offsetY, velocityX, velocityY};
            ASSERT_EQ(std::memcmp(&node, &expected, sizeof node), 0) << "node (" << c << ", " << r << ")";
        }
    }
}

}  // namespace
