// BlurRows: the smoke and wind blurs over whole frames, written once for a
// pixel vector type V: PixelQuad (four pixels) or PixelOctet (eight).
// SpectrumView's SmokeBlur and CircleBlur run them.
//
// Both blurs walk horizontal pairs x = 2, 4, ..., 276 of each row. The rows
// are composed V::kPixels pixels at a time, and the last group of a row is
// moved left to end at column 277; the pairs of a row are independent, so
// this gives the bytes of the pair-by-pair walk. The plain paths first turn
// each source row into channel words once, so that the sums neighbouring
// pixels and rows share are formed once. Everything lives on the stack: no
// allocation.
//
// Threads: any, one frame at a time per pair of pictures.
#pragma once

#include "kit/support/SupportDefs.h"

inline constexpr int32 kBlurWidth = 280;
inline constexpr int32 kBlurHeight = 120;

// The pictures a blur reads and writes: 280 x 120 B_RGB32 pixels each, with
// one row stride.
struct BlurFrame {
    const uint8* source;
    uint8* destination;
    int32 bytesPerRow;
    bool mmx;  // the MMX path's formulas, else the plain path's
};

template <typename V>
class BlurRows {
public:
    // The smoke, rows 2..117 and columns 2..277, cooled from `table` with
    // the table row (counter + y) mod 120 for picture row y.
    static void Smoke(const BlurFrame& frame, const int32 (*table)[kBlurWidth], int32 counter) {
        constexpr int32 kFirstRow = 2;
        constexpr int32 kLastRow = 117;
        ChannelRow channels[2];
        if (!frame.mmx) Split(channels[kFirstRow % 2], RowOf(frame.source, frame, kFirstRow));
        int32 tableRow = counter + kFirstRow;
        for (int32 y = kFirstRow; y <= kLastRow; ++y, ++tableRow) {
            if (tableRow >= kTableRows) tableRow -= kTableRows;
            uint8* out = RowOf(frame.destination, frame, y);
            const uint8* below = RowOf(frame.source, frame, y + 1);
            if (frame.mmx) {
                SmokeRowQuarters(out, RowOf(frame.source, frame, y), below, table[tableRow]);
            } else {
                Split(channels[(y + 1) % 2], below);
                SmokeRowPlain(out, channels[y % 2], channels[(y + 1) % 2], table[tableRow]);
            }
        }
    }

    // The wind, rows 1..119 and columns 2..277; the missing row below the
    // picture reads as black.
    static void Wind(const BlurFrame& frame) {
        static constexpr uint8 kBlackRow[kBlurWidth * kPixelBytes] = {};
        ChannelRow sums[2];
        if (!frame.mmx) PairSums(sums[1], RowOf(frame.source, frame, 1));
        for (int32 y = 1; y < kBlurHeight; ++y) {
            uint8* out = RowOf(frame.destination, frame, y);
            const uint8* below = y + 1 < kBlurHeight ? RowOf(frame.source, frame, y + 1) : kBlackRow;
            if (frame.mmx) {
                WindRowQuarters(out, RowOf(frame.source, frame, y - 1), RowOf(frame.source, frame, y), below);
            } else {
                WindRowPlain(out, sums[y % 2], below, sums[(y + 1) % 2]);
            }
        }
    }

private:
    using Vector = typename V::Vector;

    static constexpr int32 kFirstColumn = 2;
    static constexpr int32 kEndColumn = 278;  // one past the last pixel written
    static constexpr int32 kPixelBytes = 4;
    static constexpr int32 kTableRows = 120;
    static_assert(kBlurWidth % V::kPixels == 0, "rows are split in whole vectors");

    // One row in channel words, indexed by column.
    struct ChannelRow {
        uint32 blueRed[kBlurWidth];
        uint32 green[kBlurWidth];
    };

    template <typename Bytes>
    static Bytes* RowOf(Bytes* bits, const BlurFrame& frame, int32 y) {
        return bits + y * frame.bytesPerRow;
    }

    // Calls step(x) for the groups of V::kPixels columns covering 2..277.
    template <typename Step>
    static void Columns(Step step) {
        constexpr int32 kLast = kEndColumn - V::kPixels;
        for (int32 x = kFirstColumn; x < kLast; x += V::kPixels) step(x);
        step(kLast);
    }

    // Channel words of all 280 pixels of `row`.
    static void Split(ChannelRow& out, const uint8* row) {
        for (int32 x = 0; x < kBlurWidth; x += V::kPixels) {
            const Vector pixels = V::Load(row + x * kPixelBytes);
            V::StoreWords(out.blueRed + x, V::BlueRed(pixels));
            V::StoreWords(out.green + x, V::Green(pixels));
        }
    }

    // The cooling entries of the pair that starts at column x.
    static const int32* CoolingAt(const int32* cooling, int32 x) {
        return cooling + kFirstColumn + (x - 2) / 2;
    }

    // MMX path: each pixel P gets the quarters of S(P, y), S(P + 2, y + 1),
    // S(P - 2, y + 1) and S(P + 1, y + 1), as bblockavg4 gives them, then the
    // greying and cooling.
    static void SmokeRowQuarters(uint8* out, const uint8* row, const uint8* below, const int32* cooling) {
        const Vector none = V::Zero();
        Columns([&](int32 x) {
            const uint8* under = below + x * kPixelBytes;
            const Vector blurred =
                V::QuarterSum(V::Load(row + x * kPixelBytes), V::Load(under + 2 * kPixelBytes),
                              V::Load(under - 2 * kPixelBytes), V::Load(under + kPixelBytes), none);
            V::Store(out + x * kPixelBytes,
                     V::GreyPixels(V::Brightest(blurred), blurred, CoolingAt(cooling, x)));
        });
    }

    // Plain path: each colour byte gets 0.16333333 of twice S(P, y) plus
    // S(P - 2 .. P + 2, y + 1) without S(P, y + 1); then the greying and
    // cooling. Greying keeps only the largest colour byte, and the scaling is
    // monotonic, so only the largest sum is scaled. The alpha bytes keep
    // their value.
    static void SmokeRowPlain(uint8* out, const ChannelRow& row, const ChannelRow& below,
                              const int32* cooling) {
        Columns([&](int32 x) {
            const auto sum = [x](const uint32* centre, const uint32* under) {
                const Vector middle = V::LoadWords(centre + x);
                const Vector left = V::Add(V::LoadWords(under + x - 2), V::LoadWords(under + x - 1));
                const Vector right = V::Add(V::LoadWords(under + x + 1), V::LoadWords(under + x + 2));
                return V::Add(V::Add(middle, middle), V::Add(left, right));
            };
            const Vector level = V::SmokeLevel(sum(row.blueRed, below.blueRed), sum(row.green, below.green));
            uint8* target = out + x * kPixelBytes;
            V::Store(target, V::GreyPixels(level, V::Load(target), CoolingAt(cooling, x)));
        });
    }

    // MMX path: each pixel P gets the quarters of S(P - 1, y - 1), S(P - 2,
    // y), S(P - 2, y + 1) and S(P, y + 1), less 10 in even and 9 in odd
    // columns.
    static void WindRowQuarters(uint8* out, const uint8* above, const uint8* row, const uint8* below) {
        constexpr int32 kSubtrahends[8] = {10, 9, 10, 9, 10, 9, 10, 9};
        static_assert(V::kPixels <= 8);
        const Vector fade = V::Splat(kSubtrahends);
        Columns([&](int32 x) {
            const int32 at = x * kPixelBytes;
            V::Store(out + at,
                     V::QuarterSum(V::Load(above + at - kPixelBytes), V::Load(row + at - 2 * kPixelBytes),
                                   V::Load(below + at - 2 * kPixelBytes), V::Load(below + at), fade));
        });
    }

    struct ChannelSums {
        Vector blueRed;
        Vector green;
    };

    // The plain wind's horizontal sums of a source row in channel words,
    // S(P) + S(P - 1), for the columns P of the group at x; also kept in
    // `out`, where the next row finds them.
    static ChannelSums PairSumsAt(int32 x, const uint8* row, ChannelRow& out) {
        const Vector here = V::Load(row + x * kPixelBytes);
        const Vector left = V::Load(row + (x - 1) * kPixelBytes);
        const ChannelSums sums = {V::Add(V::BlueRed(here), V::BlueRed(left)),
                                  V::Add(V::Green(here), V::Green(left))};
        V::StoreWords(out.blueRed + x, sums.blueRed);
        V::StoreWords(out.green + x, sums.green);
        return sums;
    }

    static void PairSums(ChannelRow& out, const uint8* row) {
        Columns([&](int32 x) { PairSumsAt(x, row, out); });
    }

    // Plain path: each colour byte gets 0.9 of the mean of the 2 x 2 box of
    // P, its left neighbour and the two pixels below them, that is of the
    // pair sums of rows y (`sums`) and y + 1 (`below`, kept in `belowSums`).
    // The alpha bytes keep their value.
    static void WindRowPlain(uint8* out, const ChannelRow& sums, const uint8* below, ChannelRow& belowSums) {
        Columns([&](int32 x) {
            const ChannelSums under = PairSumsAt(x, below, belowSums);
            uint8* target = out + x * kPixelBytes;
            V::Store(target,
                     V::WindPixels(V::Add(under.blueRed, V::LoadWords(sums.blueRed + x)),
                                   V::Add(under.green, V::LoadWords(sums.green + x)), V::Load(target)));
        });
    }
};
