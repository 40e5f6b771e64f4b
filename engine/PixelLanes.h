// PixelLanes: the effects' pixel operations on one vector register of
// B_RGB32 pixels, written once over an instruction set `Isa` (Sse2 in
// PixelQuad.h: four pixels; Avx2 in PixelOctet.h: eight), all lanes alike.
// Every function is pure: any thread.
//
// A Vector holds either pixels (bytes blue, green, red, alpha each) or one
// 32-bit lane per pixel of "channel words", the form in which the plain
// paths add up their neighbourhoods without overflow: blue in the low and
// red in the high 16 bits of one Vector, green in the low 16 bits of a
// second.
//
// Isa provides: Vector, kBytes; Load, Store (any alignment); Lanes32,
// Lanes16, Lanes8 (every lane set to a value); And, AndNot (~a & b), Or;
// AverageU8, SubtractSaturatedU8, MaxU8; AddI16, MaxI16, MultiplyAddI16,
// MultiplyHighU16, MultiplyLowI16; SubtractI32, GreaterI32; ShiftLeft32<n>,
// ShiftRight32<n>; and PairCooling(entries): lane i gets entries[(i + 1) / 2].
#pragma once

#include "kit/support/SupportDefs.h"

template <typename Isa>
class PixelLanes {
public:
    using Vector = typename Isa::Vector;
    static constexpr int32 kPixels = Isa::kBytes / 4;

    static Vector Zero() { return Isa::Lanes32(0); }

    // The pixels at `pixels`, and back; any alignment.
    static Vector Load(const uint8* pixels) { return Isa::Load(pixels); }
    static void Store(uint8* pixels, Vector value) { Isa::Store(pixels, value); }

    // All four bytes of pixel i set to the low byte of values[i].
    static Vector Splat(const int32* values) {
        const Vector low = Isa::And(Isa::Load(values), Isa::Lanes32(0xFF));
        const Vector doubled = Isa::MultiplyLowI16(low, Isa::Lanes32(0x0101));
        return Isa::Or(doubled, Isa::template ShiftLeft32<16>(doubled));
    }

    // Per byte: max(0, (a >> 2) + (b >> 2) + (c >> 2) + (d >> 2) - s), the
    // block average of bblockavg4 over every pair of the vector.
    static Vector QuarterSum(Vector a, Vector b, Vector c, Vector d, Vector s) {
        // With the two low bits cleared every sum of two is a multiple of 4,
        // so the rounding averages halve exactly: avg(avg(a, b), avg(c, d))
        // is the sum of the four quarters.
        const Vector mask = Isa::Lanes8(0xFC);
        const Vector ab = Isa::AverageU8(Isa::And(a, mask), Isa::And(b, mask));
        const Vector cd = Isa::AverageU8(Isa::And(c, mask), Isa::And(d, mask));
        return Isa::SubtractSaturatedU8(Isa::AverageU8(ab, cd), s);
    }

    // The colour bytes of `colour` with the alpha bytes of `alpha`.
    static Vector WithAlpha(Vector colour, Vector alpha) {
        return Isa::Or(Isa::AndNot(Isa::Lanes32(0xFF000000u), colour), AlphaOf(alpha));
    }

    // One lane per pixel: the largest of its blue, green and red bytes.
    static Vector Brightest(Vector pixels) {
        const Vector largest = Isa::MaxU8(Isa::MaxU8(pixels, Isa::template ShiftRight32<8>(pixels)),
                                          Isa::template ShiftRight32<16>(pixels));
        return Isa::And(largest, Isa::Lanes32(0xFF));
    }

    // The smoke's greying: per pixel i, its level (a lane of 0..255) less
    // cooling[(i + 1) / 2] where the level is at least that, in all three
    // colour bytes; the alpha byte comes from `alpha`.
    static Vector GreyPixels(Vector level, Vector alpha, const int32* cooling) {
        const Vector t = Isa::PairCooling(cooling);
        const Vector cooled = Isa::SubtractI32(level, Isa::AndNot(Isa::GreaterI32(t, level), t));
        // The multiply copies the level into byte 1, the shift into byte 2.
        const Vector grey =
            Isa::Or(Isa::MultiplyLowI16(cooled, Isa::Lanes32(0x0101)), Isa::template ShiftLeft32<16>(cooled));
        return Isa::Or(grey, AlphaOf(alpha));
    }

    // Channel words of the pixels: blue and red; green.
    static Vector BlueRed(Vector pixels) { return Isa::And(pixels, Isa::Lanes32(0x00FF00FF)); }
    static Vector Green(Vector pixels) {
        return Isa::And(Isa::template ShiftRight32<8>(pixels), Isa::Lanes32(0xFF));
    }

    // Lanes of channel words at `words`, and back; any alignment.
    static Vector LoadWords(const uint32* words) { return Isa::Load(words); }
    static void StoreWords(uint32* words, Vector value) { Isa::Store(words, value); }

    // Channel words added per 16-bit channel; the sums must stay below 65536.
    static Vector Add(Vector a, Vector b) { return Isa::AddI16(a, b); }

    // One lane per pixel: trunc(0.16333333f * s) in double precision, s the
    // largest of its three channel sums (each at most 1530).
    static Vector SmokeLevel(Vector sumBlueRed, Vector sumGreen) {
        // The largest sum ends in the high half of each lane, then moves down.
        const Vector blueOrGreen = Isa::MaxI16(sumBlueRed, sumGreen);
        const Vector s = Isa::template ShiftRight32<16>(
            Isa::MaxI16(blueOrGreen, Isa::template ShiftLeft32<16>(blueOrGreen)));
        // 0.16333333f is 49/300 less 7e-9: for every sum below 1531 its
        // products truncate as those of 342532 / 2^21 do. 342532 is 4 + 16 *
        // 21408: the lanes get s and 16 s, and one multiply-add forms it.
        const Vector pairs = Isa::Or(s, Isa::template ShiftLeft32<20>(s));
        return Isa::template ShiftRight32<21>(Isa::MultiplyAddI16(pairs, Isa::Lanes32((21408u << 16) | 4u)));
    }

    // The pixels of the wind's plain path: each colour byte trunc(0.22499999f
    // * its channel sum (at most 1020)) in double precision; the alpha bytes
    // from `alpha`.
    static Vector WindPixels(Vector sumBlueRed, Vector sumGreen, Vector alpha) {
        // 0.22499999f (0.9f / 4) is 9/40 less 6e-9: for every sum below 1021
        // its products truncate as those of 14744 / 2^16 do.
        const Vector scale = Isa::Lanes16(14744);
        const Vector colour = Isa::Or(Isa::MultiplyHighU16(sumBlueRed, scale),
                                      Isa::template ShiftLeft32<8>(Isa::MultiplyHighU16(sumGreen, scale)));
        return Isa::Or(colour, AlphaOf(alpha));
    }

private:
    static Vector AlphaOf(Vector pixels) { return Isa::And(pixels, Isa::Lanes32(0xFF000000u)); }
};
