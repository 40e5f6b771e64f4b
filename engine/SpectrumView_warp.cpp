// The fire warp: 4 x 4 pixel blocks sampled between the corners of a
// wandering grid, averaged and cooled by a random table.
#include <cstdlib>
#include <cstring>

#include "engine/SpectrumView.h"
#include "engine/pixelquad.h"

using pixelquad::Quad;

namespace {

constexpr int32 kPixelBytes = 4;
constexpr int32 kTableRows = 120;
constexpr int32 kGridColumns = 70;
constexpr int32 kGridRows = 30;
constexpr int32 kBlockSize = 4;

// A fresh draw in [0, 1): rand() scaled by 2^-31, exactly.
double uniformDraw() { return static_cast<double>(std::rand()) * 0x1p-31; }

// v + 0.5 truncated: the nearest integer, halves upward, for v >= 0.
int32 roundHalfUp(double v) { return static_cast<int32>(v + 0.5); }

struct Point {
    int32 x;
    int32 y;
};

Point positionOf(const WarpNode& node) { return {node.homeX + node.offsetX, node.homeY + node.offsetY}; }

// The step from a to b in `parts` equal parts, per axis, rounded toward zero.
Point stepBetween(Point a, Point b, int32 parts) { return {(b.x - a.x) / parts, (b.y - a.y) / parts}; }

void moveNode(WarpNode& node, bool horizontally) {
    if (horizontally) {
        node.offsetX += node.velocityX;
        if (node.offsetX < -2 || node.offsetX > 2) node.velocityX = -node.velocityX;
    }
    node.offsetY += node.velocityY;
    if (node.offsetY < -1 || node.offsetY > 2) node.velocityY = -node.velocityY;
}

// The four neighbourhoods of two pairs, each pair sampled around its point:
// the point and its right neighbour, the two above them, the two below-right
// and the two below-left. Column -1 reads as black.
struct Samples {
    Quad centre;
    Quad above;
    Quad belowRight;
    Quad belowLeft;
};

class SourceReader {
public:
    explicit SourceReader(const BBitmap* bitmap)
        : bits_(static_cast<const uint8*>(bitmap->Bits())), bytesPerRow_(bitmap->BytesPerRow()) {}

    Samples Around(Point first, Point second) {
        return {pixelquad::loadPairs(At(first.x, first.y), At(second.x, second.y)),
                pixelquad::loadPairs(At(first.x, first.y - 1), At(second.x, second.y - 1)),
                pixelquad::loadPairs(At(first.x + 1, first.y + 1), At(second.x + 1, second.y + 1)),
                pixelquad::loadPairs(LeftOf(first.x, first.y + 1, edgeFirst_),
                                     LeftOf(second.x, second.y + 1, edgeSecond_))};
    }

private:
    const uint8* At(int32 x, int32 y) const { return bits_ + y * bytesPerRow_ + x * kPixelBytes; }

    // Pixels x - 1 and x of row y; at x = 0 a black pixel and pixel 0, built
    // in `edge`.
    const uint8* LeftOf(int32 x, int32 y, uint8 (&edge)[8]) const {
        if (x > 0) return At(x - 1, y);
        std::memset(edge, 0, kPixelBytes);
        std::memcpy(edge + kPixelBytes, At(0, y), kPixelBytes);
        return edge;
    }

    const uint8* bits_;
    int32 bytesPerRow_;
    uint8 edgeFirst_[8] = {};
    uint8 edgeSecond_[8] = {};
};

}  // namespace

void SpectrumView::Warp() {
    const bool horizontally = roundHalfUp(3.0 * uniformDraw()) == 1;
    // Block (c, r) is the last of the four blocks that use node (c, r), so
    // moving it right after its block leaves every block the positions of
    // the start of the frame.
    for (int32 row = 1; row < kGridRows - 1; ++row) {
        for (int32 column = 1; column < kGridColumns - 1; ++column) {
            WarpSub(kBlockSize * column, kBlockSize * row, column, row);
            moveNode(warpGrid[row][column], horizontally);
        }
    }
    if (++warpCounter > 118) warpCounter = roundHalfUp(5.0 * uniformDraw());
}

void SpectrumView::WarpSub(int x0, int y0, int column, int row) {
    const Point topLeft = positionOf(warpGrid[row][column]);
    const Point topRight = positionOf(warpGrid[row][column + 1]);
    const Point leftStep = stepBetween(topLeft, positionOf(warpGrid[row + 1][column]), kBlockSize);
    const Point rightStep = stepBetween(topRight, positionOf(warpGrid[row + 1][column + 1]), kBlockSize);
    SourceReader source(backBitmap);
    uint8* out = static_cast<uint8*>(frontBitmap->Bits()) + y0 * frontBitmap->BytesPerRow() + x0 * kPixelBytes;
    Point left = topLeft;
    Point right = topRight;
    for (int32 i = 0; i < kBlockSize; ++i, out += frontBitmap->BytesPerRow()) {
        int32 tableRow = warpCounter + y0 + i;
        if (tableRow >= kTableRows) tableRow -= kTableRows;
        const Point step = stepBetween(left, right, kBlockSize);
        const Samples samples = source.Around(left, {left.x + 2 * step.x, left.y + 2 * step.y});
        const Quad cooling = pixelquad::splat(warpTable[tableRow] + x0);
        if (useMMX) {
            pixelquad::store(out, pixelquad::quarterSum(samples.centre, samples.above, samples.belowRight,
                                                        samples.belowLeft, cooling));
        } else {
            const Quad cooled = pixelquad::meanCooled(samples.centre, samples.above, samples.belowRight,
                                                      samples.belowLeft, cooling);
            pixelquad::store(out, pixelquad::withAlpha(cooled, pixelquad::load(out)));
        }
        left = {left.x + leftStep.x, left.y + leftStep.y};
        right = {right.x + rightStep.x, right.y + rightStep.y};
    }
}

void SpectrumView::SetUpWarp() {
    warpCounter = 0;
    for (auto& row : warpTable) {
        for (int32& entry : row) entry = std::rand() % 15 + 15;
    }
    for (int32 row = 0; row < kGridRows; ++row) {
        for (int32 column = 0; column < kGridColumns; ++column) {
            WarpNode& node = warpGrid[row][column];
            node.homeX = kBlockSize * column;
            node.homeY = kBlockSize * row;
            node.offsetX = roundHalfUp(3.0 * uniformDraw());
            node.offsetY = roundHalfUp(3.0 * uniformDraw());
            if (roundHalfUp(uniformDraw()) == 1) node.offsetX = -node.offsetX;
            node.velocityX = 1;
            node.velocityY = 1;
            if (roundHalfUp(2.0 * uniformDraw()) == 1) node.velocityX = -1;
            if (roundHalfUp(2.0 * uniformDraw()) == 1) node.velocityY = -1;
        }
    }
}
