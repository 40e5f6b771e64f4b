// The fire warp: 4 x 4 pixel blocks sampled between the corners of a
// wandering grid, averaged and cooled by a random table.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/PixelQuad.h"
#include "engine/SpectrumView.h"

namespace {

using Vector = PixelQuad::Vector;

constexpr int32 kPixelBytes = 4;
constexpr int32 kTableRows = 120;
constexpr int32 kGridColumns = 70;
constexpr int32 kGridRows = 30;
constexpr int32 kBlockSize = 4;
constexpr int32 kGridRowBytes = static_cast<int32>(sizeof(WarpNode)) * kGridColumns;
constexpr int32 kCacheLine = 64;
// How many pixel rows ahead of the one being composed the warp asks for
// memory: of the source, whose samples reach up to 9 rows below the row
// written, and of the output and its cooling.
constexpr int32 kSourceLead = 12;
constexpr int32 kOutputLead = 4;

// A fresh draw in [0, 1): rand() scaled by 2^-31, exactly.
double UniformDraw() {
    return static_cast<double>(std::rand()) * 0x1p-31;
}

// v + 0.5 truncated: the nearest integer, halves upward, for v >= 0.
int32 RoundHalfUp(double v) {
    return static_cast<int32>(v + 0.5);
}

struct Point {
    int32 x;
    int32 y;
};

Point PositionOf(const WarpNode& node) {
    return {node.homeX + node.offsetX, node.homeY + node.offsetY};
}

// The step from a to b in `parts` equal parts, per axis, rounded toward zero.
Point StepBetween(Point a, Point b, int32 parts) {
    return {(b.x - a.x) / parts, (b.y - a.y) / parts};
}

// Whether the nodes bounce is as good as random from node to node, so the
// bounces are selects rather than branches.
void MoveNode(WarpNode& node, bool horizontally) {
    if (horizontally) {
        node.offsetX += node.velocityX;
        const bool bounce = node.offsetX < -2 || node.offsetX > 2;
        node.velocityX = bounce ? -node.velocityX : node.velocityX;
    }
    node.offsetY += node.velocityY;
    const bool bounce = node.offsetY < -1 || node.offsetY > 2;
    node.velocityY = bounce ? -node.velocityY : node.velocityY;
}

// The pictures and the cooling of one frame.
struct WarpFrame {
    const uint8* source;
    uint8* out;
    const uint8 (*cooling)[kFrameWidth];
    int32 bytesPerRow;
    int32 counter;

    const uint8* SourceRow(int32 y) const { return source + y * bytesPerRow; }
    uint8* OutRow(int32 y) const { return out + y * bytesPerRow; }
    // The counter moves the table down the picture, wrapping at its end.
    const uint8* CoolingRow(int32 y) const {
        const int32 row = counter + y;
        return cooling[row >= kTableRows ? row - kTableRows : row];
    }
};

WarpFrame FrameOf(const SpectrumView& view) {
    return {static_cast<const uint8*>(view.backBitmap->Bits()), static_cast<uint8*>(view.frontBitmap->Bits()),
            view.warpCooling, view.backBitmap->BytesPerRow(), view.warpCounter};
}

// Asks for the cache lines of `length` bytes from `bytes`, to be read or to
// be written.
template <int kForWriting>
void PrefetchLines(const void* bytes, int32 length) {
    const auto* first = static_cast<const char*>(bytes);
    for (int32 offset = 0; offset < length; offset += kCacheLine)
        __builtin_prefetch(first + offset, kForWriting);
}

void PrefetchSourceRow(const WarpFrame& frame, int32 y) {
    PrefetchLines<0>(frame.SourceRow(y), frame.bytesPerRow);
}

void PrefetchOutRow(const WarpFrame& frame, int32 y) {
    PrefetchLines<1>(frame.OutRow(y), frame.bytesPerRow);
    PrefetchLines<0>(frame.CoolingRow(y), kFrameWidth);
}

// The rows that pixel row y's successors use, asked for while it is being
// composed: the fetches of one row overlap the work on those before it.
void PrefetchAhead(const WarpFrame& frame, int32 y) {
    if (y + kSourceLead < kFrameHeight) PrefetchSourceRow(frame, y + kSourceLead);
    if (y + kOutputLead < kFrameHeight - kBlockSize) PrefetchOutRow(frame, y + kOutputLead);
}

// The rows of the first pixel rows, which no earlier row asks for.
void PrefetchFirstRows(const WarpFrame& frame) {
    for (int32 y = 0; y < kBlockSize + kSourceLead; ++y) PrefetchSourceRow(frame, y);
    for (int32 y = kBlockSize; y < kBlockSize + kOutputLead; ++y) PrefetchOutRow(frame, y);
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

// The two pixels left of and at `pixel`, of column x >= 0; column -1 reads
// as black, built in `edge`.
const uint8* LeftPairOf(const uint8* pixel, int32 x, uint8 (&edge)[8]) {
    if (x > 0) return pixel - kPixelBytes;
    std::memset(edge, 0, kPixelBytes);
    std::memcpy(edge + kPixelBytes, pixel, kPixelBytes);
    return edge;
}

// The neighbourhoods around `first` and `second`, of columns > 0.
Samples SamplesAround(const uint8* first, const uint8* second, int32 bytesPerRow) {
    Samples samples{PixelQuad::LoadPairs(first, second),
                    PixelQuad::LoadPairs(first - bytesPerRow, second - bytesPerRow),
                    {},
                    {}};
    // Below-left and below-right are the two halves of the four pixels
    // from the column left of each point.
    PixelQuad::LoadHalves(first + bytesPerRow - kPixelBytes, second + bytesPerRow - kPixelBytes,
                          samples.belowLeft, samples.belowRight);
    return samples;
}

// The neighbourhoods around `first` and `second`, of columns x and x2 >= 0;
// the column left of column 0 reads as black.
Samples SamplesNearEdge(const uint8* first, const uint8* second, int32 x, int32 x2, int32 bytesPerRow) {
    uint8 edgeFirst[8];
    uint8 edgeSecond[8];
    return {PixelQuad::LoadPairs(first, second),
            PixelQuad::LoadPairs(first - bytesPerRow, second - bytesPerRow),
            PixelQuad::LoadPairs(first + bytesPerRow + kPixelBytes, second + bytesPerRow + kPixelBytes),
            PixelQuad::LoadPairs(LeftPairOf(first + bytesPerRow, x, edgeFirst),
                                 LeftPairOf(second + bytesPerRow, x2, edgeSecond))};
}

// The two points around which a block's pixel row samples: their offsets in
// the source, in bytes, and their columns.
struct RowPoints {
    int32 first;
    int32 second;
    int32 firstX;
    int32 secondX;
};

// The points of every pixel row of a grid row's blocks, row by row.
using BlockRowPoints = RowPoints[kGridColumns - 2];
using GridRowPoints = BlockRowPoints[kBlockSize];

// The points of block `b`'s pixel rows, from the positions its corners had
// at the start of the frame. Pixel row i samples at L = topLeft + i leftStep
// and at L + 2 s, with s = (R - L) / 4 and R = topRight + i rightStep: R - L,
// the span, moves on by rightStep - leftStep.
void SetUpBlock(const WarpNode* top, const WarpNode* bottom, int32 bytesPerRow, int32 b,
                GridRowPoints& points) {
    const Point topLeft = PositionOf(top[0]);
    const Point topRight = PositionOf(top[1]);
    const Point leftStep = StepBetween(topLeft, PositionOf(bottom[0]), kBlockSize);
    const Point rightStep = StepBetween(topRight, PositionOf(bottom[1]), kBlockSize);
    Point left = topLeft;
    Point span = {topRight.x - topLeft.x, topRight.y - topLeft.y};
    for (BlockRowPoints& row : points) {
        const Point step = {span.x / kBlockSize, span.y / kBlockSize};
        const int32 first = left.y * bytesPerRow + left.x * kPixelBytes;
        row[b] = {first, first + 2 * (step.y * bytesPerRow + step.x * kPixelBytes), left.x,
                  left.x + 2 * step.x};
        left = {left.x + leftStep.x, left.y + leftStep.y};
        span = {span.x + rightStep.x - leftStep.x, span.y + rightStep.y - leftStep.y};
    }
}

// The four pixels of one block's pixel row, written at `out`, with the MMX
// path's formula or the plain path's, and minding column -1 or not.
template <bool kMmxFormula, bool kMindEdge>
void ComposeBlockRow(const RowPoints& points, const WarpFrame& frame, const uint8* cooling, uint8* out) {
    const uint8* first = frame.source + points.first;
    const uint8* second = frame.source + points.second;
    const Samples samples =
        kMindEdge ? SamplesNearEdge(first, second, points.firstX, points.secondX, frame.bytesPerRow)
                  : SamplesAround(first, second, frame.bytesPerRow);
    const Vector t = PixelQuad::SplatBytes(cooling);
    if constexpr (kMmxFormula) {
        PixelQuad::Store(out, PixelQuad::QuarterSum(samples.centre, samples.above, samples.belowRight,
                                                    samples.belowLeft, t));
    } else {
        const Vector cooled =
            PixelQuad::MeanCooled(samples.centre, samples.above, samples.belowRight, samples.belowLeft, t);
        PixelQuad::Store(out, PixelQuad::WithAlpha(cooled, PixelQuad::Load(out)));
    }
}

// Pixel row y across all blocks of a grid row, left to right: one stream of
// output, of cooling and of each source row it samples. A block with a point
// in column 0 or left of it minds column -1, which reads as black.
template <bool kMmxFormula>
void ComposePixelRow(const BlockRowPoints& points, const WarpFrame& frame, int32 y) {
    const uint8* cooling = frame.CoolingRow(y) + kBlockSize;
    uint8* out = frame.OutRow(y) + kBlockSize * kPixelBytes;
    for (const RowPoints& block : points) {
        if (std::min(block.firstX, block.secondX) <= 0) {
            ComposeBlockRow<kMmxFormula, true>(block, frame, cooling, out);
        } else {
            ComposeBlockRow<kMmxFormula, false>(block, frame, cooling, out);
        }
        cooling += kBlockSize;
        out += kBlockSize * kPixelBytes;
    }
}

}  // namespace

// Flattened: the grid rows, their pixel rows and blocks are inlined into the
// frame's loop.
[[gnu::flatten]] void SpectrumView::Warp() {
    const bool horizontally = RoundHalfUp(3.0 * UniformDraw()) == 1;
    PrefetchFirstRows(FrameOf(*this));
    PrefetchLines<1>(&warpGrid[1], 2 * kGridRowBytes);
    for (int32 row = 1; row < kGridRows - 1; ++row) WarpSub(row, horizontally);
    if (++warpCounter > 118) warpCounter = RoundHalfUp(5.0 * UniformDraw());
}

// The blocks of grid row `row` are composed a pixel row at a time, so that
// the frame is read and written in long runs. Node (c, r) is used by blocks
// (c - 1..c, r - 1..r) only: once grid row r's blocks are set up, its nodes
// may move, and every block sees the positions of the start of the frame.
void SpectrumView::WarpSub(int32 row, bool horizontally) {
    const WarpFrame frame = FrameOf(*this);
    if (row + 2 < kGridRows) PrefetchLines<1>(&warpGrid[row + 2], kGridRowBytes);
    GridRowPoints points;
    for (int32 column = 1; column < kGridColumns - 1; ++column)
        SetUpBlock(warpGrid[row] + column, warpGrid[row + 1] + column, frame.bytesPerRow, column - 1, points);
    for (int32 column = 1; column < kGridColumns - 1; ++column) MoveNode(warpGrid[row][column], horizontally);
    for (int32 i = 0; i < kBlockSize; ++i) {
        const int32 y = kBlockSize * row + i;
        PrefetchAhead(frame, y);
        if (useMMX) {
            ComposePixelRow<true>(points[i], frame, y);
        } else {
            ComposePixelRow<false>(points[i], frame, y);
        }
    }
}

// warpCooling holds the low byte of each entry, all the warp uses of it: a
// quarter of the bytes to fetch each frame.
void SpectrumView::CompactWarpTable() {
    for (int32 row = 0; row < kTableRows; ++row)
        for (int32 x = 0; x < kFrameWidth; ++x) warpCooling[row][x] = static_cast<uint8>(warpTable[row][x]);
}

void SpectrumView::SetUpWarp() {
    warpCounter = 0;
    for (auto& row : warpTable) {
        for (int32& entry : row) entry = std::rand() % 15 + 15;
    }
    CompactWarpTable();
    for (int32 row = 0; row < kGridRows; ++row) {
        for (int32 column = 0; column < kGridColumns; ++column) {
            WarpNode& node = warpGrid[row][column];
            node.homeX = kBlockSize * column;
            node.homeY = kBlockSize * row;
            node.offsetX = RoundHalfUp(3.0 * UniformDraw());
            node.offsetY = RoundHalfUp(3.0 * UniformDraw());
            if (RoundHalfUp(UniformDraw()) == 1) node.offsetX = -node.offsetX;
            node.velocityX = 1;
            node.velocityY = 1;
            if (RoundHalfUp(2.0 * UniformDraw()) == 1) node.velocityX = -1;
            if (RoundHalfUp(2.0 * UniformDraw()) == 1) node.velocityY = -1;
        }
    }
}
