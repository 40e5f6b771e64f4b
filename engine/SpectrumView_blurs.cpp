// The smoke and wind blurs and the smoke's cooling table.
//
// Both blurs walk horizontal pairs x = 2, 4, ..., 276 of each row. The code
// composes two pairs (four pixels) at a time; the pairs of a row are
// independent, so this gives the bytes of the pair-by-pair walk.
#include <cstdlib>

#include "engine/SpectrumView.h"
#include "engine/pixelquad.h"

using pixelquad::Quad;

namespace {

constexpr int32 kFirstColumn = 2;
constexpr int32 kEndColumn = 278;  // one past the last pixel written
constexpr int32 kPixelBytes = 4;
constexpr int32 kTableRows = 120;

// Stands in for the row below the picture, which the wind's last row reads.
constexpr uint8 kBlackRow[kFrameWidth * kPixelBytes] = {};

uint8* rowOf(BBitmap* bitmap, int32 y) {
    return static_cast<uint8*>(bitmap->Bits()) + y * bitmap->BytesPerRow();
}

// MMX path: each pixel P gets the quarters of S(P, y), S(P + 2, y + 1),
// S(P - 2, y + 1) and S(P + 1, y + 1), as bblockavg4 gives them; then the
// greying and cooling.
void smokeRowQuarters(uint8* out, const uint8* row, const uint8* below, const int32* cooling) {
    const Quad none = pixelquad::zero();
    for (int32 x = kFirstColumn, pair = 0; x < kEndColumn; x += 4, pair += 2) {
        const uint8* under = below + x * kPixelBytes;
        const Quad blurred = pixelquad::quarterSum(pixelquad::load(row + x * kPixelBytes),
                                                   pixelquad::load(under + 2 * kPixelBytes),
                                                   pixelquad::load(under - 2 * kPixelBytes),
                                                   pixelquad::load(under + kPixelBytes), none);
        pixelquad::store(out + x * kPixelBytes,
                         pixelquad::greyCooled(blurred, blurred, cooling + kFirstColumn + pair));
    }
}

// Plain path: each colour byte gets 0.16333333 of twice S(P, y) plus
// S(P - 2 .. P + 2, y + 1) without S(P, y + 1); then the greying and cooling.
// The alpha bytes keep their value.
void smokeRowPlain(uint8* out, const uint8* row, const uint8* below, const int32* cooling) {
    for (int32 x = kFirstColumn, pair = 0; x < kEndColumn; x += 4, pair += 2) {
        const uint8* under = below + x * kPixelBytes;
        uint8* target = out + x * kPixelBytes;
        const Quad blurred = pixelquad::smokeMix(
            pixelquad::load(row + x * kPixelBytes), pixelquad::load(under - 2 * kPixelBytes),
            pixelquad::load(under - kPixelBytes), pixelquad::load(under + kPixelBytes),
            pixelquad::load(under + 2 * kPixelBytes));
        pixelquad::store(target, pixelquad::greyCooled(blurred, pixelquad::load(target),
                                                       cooling + kFirstColumn + pair));
    }
}

// MMX path: each pixel P gets the quarters of S(P - 1, y - 1), S(P - 2, y),
// S(P - 2, y + 1) and S(P, y + 1), less 10 in even and 9 in odd columns.
void windRowQuarters(uint8* out, const uint8* above, const uint8* row, const uint8* below) {
    constexpr int32 kSubtrahends[4] = {10, 9, 10, 9};
    const Quad fade = pixelquad::splat(kSubtrahends);
    for (int32 x = kFirstColumn; x < kEndColumn; x += 4) {
        const int32 at = x * kPixelBytes;
        pixelquad::store(out + at, pixelquad::quarterSum(pixelquad::load(above + at - kPixelBytes),
                                                         pixelquad::load(row + at - 2 * kPixelBytes),
                                                         pixelquad::load(below + at - 2 * kPixelBytes),
                                                         pixelquad::load(below + at), fade));
    }
}

// Plain path: each colour byte gets 0.9 of the mean of the 2 x 2 box of P,
// its left neighbour and the two pixels below them. The alpha bytes keep
// their value.
void windRowPlain(uint8* out, const uint8* row, const uint8* below) {
    for (int32 x = kFirstColumn; x < kEndColumn; x += 4) {
        const int32 at = x * kPixelBytes;
        const Quad blurred = pixelquad::windMix(
            pixelquad::load(row + at), pixelquad::load(row + at - kPixelBytes), pixelquad::load(below + at),
            pixelquad::load(below + at - kPixelBytes));
        pixelquad::store(out + at, pixelquad::withAlpha(blurred, pixelquad::load(out + at)));
    }
}

}  // namespace

void SpectrumView::SmokeBlur() {
    constexpr int32 kFirstRow = 2;
    constexpr int32 kLastRow = 117;
    int32 tableRow = smokeCounter + kFirstRow;
    for (int32 y = kFirstRow; y <= kLastRow; ++y, ++tableRow) {
        if (tableRow >= kTableRows) tableRow -= kTableRows;
        const uint8* row = rowOf(backBitmap, y);
        const uint8* below = rowOf(backBitmap, y + 1);
        if (useMMX) {
            smokeRowQuarters(rowOf(frontBitmap, y), row, below, smokeTable[tableRow]);
        } else {
            smokeRowPlain(rowOf(frontBitmap, y), row, below, smokeTable[tableRow]);
        }
    }
    smokeCounter = smokeCounter == 118 ? 1 : smokeCounter + 1;
}

void SpectrumView::CircleBlur() {
    for (int32 y = 1; y < kFrameHeight; ++y) {
        const uint8* row = rowOf(backBitmap, y);
        const uint8* below = y + 1 < kFrameHeight ? rowOf(backBitmap, y + 1) : kBlackRow;
        if (useMMX) {
            windRowQuarters(rowOf(frontBitmap, y), rowOf(backBitmap, y - 1), row, below);
        } else {
            windRowPlain(rowOf(frontBitmap, y), row, below);
        }
    }
}

void SpectrumView::SetUpSmokeTable() {
    smokeCounter = 0;
    for (auto& row : smokeTable) {
        for (int32& entry : row) entry = std::rand() % 30;
    }
}
