// The fire warp: 4 x 4 pixel blocks sampled between the corners of a
// wandering grid, averaged and cooled by a random table.
#include <cstdlib>
#include <cstring>

#include "engine/SpectrumView.h"
#include "engine/pixelquad.h"

namespace {

using Vector = Quad::Vector;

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

// The four neighbourhoods that a block row's two pairs sample, each pair
// around its own point: the point and its right neighbour, the two above
// them, the two below-right and the two below-left.
struct Samples {
    Vector centre;
    Vector above;
    Vector belowRight;
    Vector belowLeft;
};

// The two pixels left of and at `pixel`, of column x >= 0: column -1 reads as
// black, built in `edge`.
const uint8* leftPairOf(const uint8* pixel, int32 x, uint8 (&edge)[8]) {
    if (x > 0) return pixel - kPixelBytes;
    std::memset(edge, 0, kPixelBytes);
    std::memcpy(edge + kPixelBytes, pixel, kPixelBytes);
    return edge;
}

// The samples around the pixels at `first` and `second` (columns
// firstX and secondX) of a picture with `bytesPerRow`.
Samples samplesAround(const uint8* first, int32 firstX, const uint8* second, int32 secondX, int32 bytesPerRow) {
    const uint8* firstBelow = first + bytesPerRow;
    const uint8* secondBelow = second + bytesPerRow;
    uint8 edgeFirst[8];
    uint8 edgeSecond[8];
    return {Quad::LoadPairs(first, second), Quad::LoadPairs(first - bytesPerRow, second - bytesPerRow),
            Quad::LoadPairs(firstBelow + kPixelBytes, secondBelow + kPixelBytes),
            Quad::LoadPairs(leftPairOf(firstBelow, firstX, edgeFirst), leftPairOf(secondBelow, secondX, edgeSecond))};
}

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
    const int32 bytesPerRow = backBitmap->BytesPerRow();
    // Where each block row's two pairs sample, as byte offsets into the
    // source picture, and their columns.
    int32 firstOffset[kBlockSize];
    int32 secondOffset[kBlockSize];
    int32 firstColumn[kBlockSize];
    int32 secondColumn[kBlockSize];
    {
        const WarpNode* top = warpGrid[row] + column;
        const WarpNode* bottom = warpGrid[row + 1] + column;
        Point left = positionOf(top[0]);
        Point right = positionOf(top[1]);
        const Point leftStep = stepBetween(left, positionOf(bottom[0]), kBlockSize);
        const Point rightStep = stepBetween(right, positionOf(bottom[1]), kBlockSize);
        for (int32 i = 0; i < kBlockSize; ++i) {
            const Point step = stepBetween(left, right, kBlockSize);
            const Point second = {left.x + 2 * step.x, left.y + 2 * step.y};
            firstOffset[i] = left.y * bytesPerRow + left.x * kPixelBytes;
            secondOffset[i] = second.y * bytesPerRow + second.x * kPixelBytes;
            firstColumn[i] = left.x;
            secondColumn[i] = second.x;
            left = {left.x + leftStep.x, left.y + leftStep.y};
            right = {right.x + rightStep.x, right.y + rightStep.y};
        }
    }
    const auto* source = static_cast<const uint8*>(backBitmap->Bits());
    uint8* out = static_cast<uint8*>(frontBitmap->Bits()) + y0 * bytesPerRow + x0 * kPixelBytes;
    const bool mmx = useMMX;
    int32 tableRow = warpCounter + y0;
    for (int32 i = 0; i < kBlockSize; ++i, ++tableRow, out += bytesPerRow) {
        if (tableRow >= kTableRows) tableRow -= kTableRows;
        const Samples samples = samplesAround(source + firstOffset[i], firstColumn[i], source + secondOffset[i],
                                              secondColumn[i], bytesPerRow);
        const Vector cooling = Quad::Splat(warpTable[tableRow] + x0);
        if (mmx) {
            Quad::Store(out, Quad::QuarterSum(samples.centre, samples.above, samples.belowRight, samples.belowLeft,
                                              cooling));
        } else {
            const Vector cooled =
                Quad::MeanCooled(samples.centre, samples.above, samples.belowRight, samples.belowLeft, cooling);
            Quad::Store(out, Quad::WithAlpha(cooled, Quad::Load(out)));
        }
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
