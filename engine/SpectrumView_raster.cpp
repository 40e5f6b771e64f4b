// SpectrumView's raster primitives: colour mixing, lines and
// circles written as whole 32-bit words straight into frontBitmap.
//
// Every primitive asks frontBitmap for Bits() and BytesPerRow() once per
// call, since the bitmaps swap roles after each frame. The paths the display
// modes use carry no bounds test; the callers keep their pixels inside the
// bitmap (see the display modes).

#include <cstddef>
#include <cstring>

#include "engine/SpectrumView.h"

namespace {

// The colour as the little-endian word 0xAARRGGBB, alpha included.
inline uint32 PixelWord(bit_color color) {
    uint32 word;
    std::memcpy(&word, &color, sizeof word);
    return word;
}

inline void PutWord(uint8* bits, std::ptrdiff_t offset, uint32 word) {
    std::memcpy(bits + offset, &word, sizeof word);
}

// One channel of ColorInterp: a + t (b - a) in double, where the single
// precision t times the integer difference is exact, then truncated toward
// zero and wrapped to 8 bits.
inline uint8 MixChannel(uint8 a, uint8 b, float t) {
    const double product = static_cast<double>(t) * static_cast<double>(int32{b} - int32{a});
    const double value = static_cast<double>(a) + product;
    return static_cast<uint8>(static_cast<int64>(value));
}

// The span rule of DrawLine for a horizontal line on one row: from x1 toward
// x2, x1 written, x2 not.
inline void HorizontalSpan(uint8* bits, std::ptrdiff_t bytesPerRow, int32 y, int32 x1, int32 x2,
                           uint32 word) {
    const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(y) * bytesPerRow;
    if (x1 < x2) {
        for (int32 x = x1; x < x2; ++x) PutWord(bits, row + 4 * static_cast<std::ptrdiff_t>(x), word);
    } else {
        for (int32 x = x1; x > x2; --x) PutWord(bits, row + 4 * static_cast<std::ptrdiff_t>(x), word);
    }
}

}  // namespace

void SpectrumView::ColorInterp(bit_color& out, bit_color a, bit_color b, float t) {
    // Red, green and blue mixed; out's own alpha kept. Stored as one word:
    // the callers read the colour back as a word at once, which three byte
    // stores would stall.
    bit_color mixed;
    mixed.red = MixChannel(a.red, b.red, t);
    mixed.green = MixChannel(a.green, b.green, t);
    mixed.blue = MixChannel(a.blue, b.blue, t);
    mixed.alpha = out.alpha;
    const uint32 word = PixelWord(mixed);
    std::memcpy(&out, &word, sizeof word);
}

void SpectrumView::DrawLine(int32 x1, int32 y1, int32 x2, int32 y2, bit_color color) {
    uint8* const bits = static_cast<uint8*>(frontBitmap->Bits());
    const std::ptrdiff_t bytesPerRow = frontBitmap->BytesPerRow();
    const uint32 word = PixelWord(color);

    const int32 dx = x1 > x2 ? x1 - x2 : x2 - x1;
    const int32 dy = y1 > y2 ? y1 - y2 : y2 - y1;
    const std::ptrdiff_t stepX = x1 > x2 ? -4 : 4;
    const std::ptrdiff_t stepY = y1 > y2 ? -bytesPerRow : bytesPerRow;

    // The byte offset walks with the pixel; the counts replace the tests
    // "x differs from x2" and "y differs from y2", which take exactly dx or
    // dy steps.
    std::ptrdiff_t offset =
        static_cast<std::ptrdiff_t>(y1) * bytesPerRow + 4 * static_cast<std::ptrdiff_t>(x1);
    int32 e = 0;
    if (dx > dy) {
        for (int32 i = 0; i < dx; ++i) {
            if (e >= dx) {
                offset += stepY;
                e -= dx;
            }
            PutWord(bits, offset, word);
            offset += stepX;
            e += dy;
        }
    } else {
        for (int32 i = 0; i < dy; ++i) {
            if (e >= dy) {
                offset += stepX;
                e -= dy;
            }
            PutWord(bits, offset, word);
            offset += stepY;
            e += dx;
        }
    }
}

void SpectrumView::CirclePoints(int32 cx, int32 cy, int32 x, int32 y, bit_color color, bool fill) {
    uint8* const bits = static_cast<uint8*>(frontBitmap->Bits());
    const std::ptrdiff_t bytesPerRow = frontBitmap->BytesPerRow();
    const uint32 word = PixelWord(color);

    if (fill) {
        HorizontalSpan(bits, bytesPerRow, cy + y, cx - x, cx + x, word);
        HorizontalSpan(bits, bytesPerRow, cy + x, cx - y, cx + y, word);
        HorizontalSpan(bits, bytesPerRow, cy - x, cx - y, cx + y, word);
        HorizontalSpan(bits, bytesPerRow, cy - y, cx - x, cx + x, word);
        return;
    }

    // The dotted form is the one primitive that clips: columns 0..275 (not
    // the bitmap's full width) and rows 0..119.
    const int32 points[8][2] = {
        {cx + x, cy + y}, {cx + y, cy + x}, {cx + y, cy - x}, {cx + x, cy - y},
        {cx - x, cy - y}, {cx - y, cy - x}, {cx - y, cy + x}, {cx - x, cy + y},
    };
    for (const auto& point : points) {
        const int32 px = point[0];
        const int32 py = point[1];
        if (px < 0 || px > 275 || py < 0 || py > 119) continue;
        PutWord(bits, static_cast<std::ptrdiff_t>(py) * bytesPerRow + 4 * static_cast<std::ptrdiff_t>(px),
                word);
    }
}

void SpectrumView::DrawCircle(int32 cx, int32 cy, int32 r, bit_color color, bool fill) {
    int32 px = 0;
    int32 py = r;
    int32 d = 3 - 2 * r;
    while (px < py) {
        CirclePoints(cx, cy, px, py, color, fill);
        if (d < 0) {
            d += 4 * px + 6;
        } else {
            d += 4 * (px - py) + 10;
            --py;
        }
        ++px;
    }
    if (px == py) CirclePoints(cx, cy, px, px, color, fill);
}
