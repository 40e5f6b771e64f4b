// The fire warp: 4 x 4 pixel blocks sampled between the corners of a
// wandering grid, averaged and cooled by a random table.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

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
double uniformDraw() {
    return static_cast<double>(std::rand()) * 0x1p-31;
}

// v + 0.5 truncated: the nearest integer, halves upward, for v >= 0.
int32 roundHalfUp(double v) {
    return static_cast<int32>(v + 0.5);
}

struct Point {
    int32 x;
    int32 y;
};

Point positionOf(const WarpNode& node) {
    return {node.homeX + node.offsetX, node.homeY + node.offsetY};
}

// The step from a to b in `parts` equal parts, per axis, rounded toward zero.
Point stepBetween(Point a, Point b, int32 parts) {
    return {(b.x - a.x) / parts, (b.y - a.y) / parts};
}

// Whether the nodes bounce is as good as random from node to node, so the
// bounces are selects rather than branches.
void moveNode(WarpNode& node, bool horizontally) {
    if (horizontally) {
        node.offsetX += node.velocityX;
        const bool bounce = node.offsetX < -2 || node.offsetX > 2;
        node.velocityX = bounce ? -node.velocityX : node.velocityX;
    }
    node.offsetY += node.velocityY;
    const bool bounce = node.offsetY < -1 || node.offsetY > 2;
    node.velocityY = bounce ? -node.velocityY : node.velocityY;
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

Samples samplesAround(const uint8* first, const uint8* second, const uint8* firstBelowLeft,
                      const uint8* secondBelowLeft, int32 bytesPerRow) {
    return {Quad::LoadPairs(first, second), Quad::LoadPairs(first - bytesPerRow, second - bytesPerRow),
            Quad::LoadPairs(first + bytesPerRow + kPixelBytes, second + bytesPerRow + kPixelBytes),
            Quad::LoadPairs(firstBelowLeft, secondBelowLeft)};
}

// The two pixels left of and at `pixel`, of column x >= 0; column -1 reads
// as black, built in `edge`.
const uint8* leftPairOf(const uint8* pixel, int32 x, uint8 (&edge)[8]) {
    if (x > 0) return pixel - kPixelBytes;
    std::memset(edge, 0, kPixelBytes);
    std::memcpy(edge + kPixelBytes, pixel, kPixelBytes);
    return edge;
}

}  // namespace

// Flattened: the blocks and their rows are inlined into the frame's loop.
[[gnu::flatten]] void SpectrumView::Warp() {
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
    const WarpNode* top = warpGrid[row] + column;
    const WarpNode* bottom = warpGrid[row + 1] + column;
    const Point topLeft = positionOf(top[0]);
    const Point topRight = positionOf(top[1]);
    const Point leftStep = stepBetween(topLeft, positionOf(bottom[0]), kBlockSize);
    const Point rightStep = stepBetween(topRight, positionOf(bottom[1]), kBlockSize);
    // Block row i samples at L = topLeft + i leftStep and at L + 2 s, with
    // s = (R - L) / 4 and R = topRight + i rightStep: R - L, the span, moves
    // on by rightStep - leftStep.
    const Point spanStep = {rightStep.x - leftStep.x, rightStep.y - leftStep.y};
    // Both points of a row lie between the corners' columns, so none lies in
    // column 0, whose left neighbour reads as black, when no corner does.
    const bool nearEdge =
        std::min({topLeft.x, topRight.x, positionOf(bottom[0]).x, positionOf(bottom[1]).x}) <= 0;
    const int32 bytesPerRow = backBitmap->BytesPerRow();
    const auto* source = static_cast<const uint8*>(backBitmap->Bits());
    uint8* const blockOut = static_cast<uint8*>(frontBitmap->Bits()) + y0 * bytesPerRow + x0 * kPixelBytes;
    // The block's rows with the MMX path's formula or the plain path's, and
    // minding column -1 or not.
    const auto compose = [&](auto mmxFormula, auto mindEdge) {
        int32 leftX = topLeft.x;
        Point span = {topRight.x - topLeft.x, topRight.y - topLeft.y};
        const uint8* first = source + topLeft.y * bytesPerRow + topLeft.x * kPixelBytes;
        const int32 firstStep = leftStep.y * bytesPerRow + leftStep.x * kPixelBytes;
        uint8* out = blockOut;
        int32 tableRow = warpCounter + y0;
        for (int32 i = 0; i < kBlockSize; ++i) {
            if (tableRow >= kTableRows) tableRow -= kTableRows;
            const Point step = {span.x / kBlockSize, span.y / kBlockSize};
            const uint8* second = first + 2 * (step.y * bytesPerRow + step.x * kPixelBytes);
            const uint8* firstBelowLeft = first + bytesPerRow - kPixelBytes;
            const uint8* secondBelowLeft = second + bytesPerRow - kPixelBytes;
            uint8 edgeFirst[8];
            uint8 edgeSecond[8];
            if constexpr (decltype(mindEdge)::value) {
                firstBelowLeft = leftPairOf(first + bytesPerRow, leftX, edgeFirst);
                secondBelowLeft = leftPairOf(second + bytesPerRow, leftX + 2 * step.x, edgeSecond);
            }
            const Samples samples =
                samplesAround(first, second, firstBelowLeft, secondBelowLeft, bytesPerRow);
            const Vector cooling = Quad::Splat(warpTable[tableRow] + x0);
            if constexpr (decltype(mmxFormula)::value) {
                Quad::Store(out, Quad::QuarterSum(samples.centre, samples.above, samples.belowRight,
                                                  samples.belowLeft, cooling));
            } else {
                const Vector cooled = Quad::MeanCooled(samples.centre, samples.above, samples.belowRight,
                                                       samples.belowLeft, cooling);
                Quad::Store(out, Quad::WithAlpha(cooled, Quad::Load(out)));
            }
            leftX += leftStep.x;
            span = {span.x + spanStep.x, span.y + spanStep.y};
            first += firstStep;
            out += bytesPerRow;
            ++tableRow;
        }
    };
    using Yes = std::true_type;
    using No = std::false_type;
    if (useMMX) {
        nearEdge ? compose(Yes{}, Yes{}) : compose(Yes{}, No{});
    } else {
        nearEdge ? compose(No{}, Yes{}) : compose(No{}, No{});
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
