// PixelQuad: four B_RGB32 pixels at a time, the unit in which the full-frame
// effects compose their rows: the operations of PixelLanes on SSE2 where the
// compiler targets it, the same in plain code elsewhere (both give the same
// bytes), and the warp's own three. PixelOctet offers eight pixels at a
// time. Every function is pure: any thread.
#pragma once

#include <algorithm>
#include <cstring>

#include "engine/PixelLanes.h"
#include "kit/support/SupportDefs.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SSE2__)

// The instruction set behind PixelQuad (see PixelLanes.h).
struct Sse2 {
    using Vector = __m128i;
    // PixelLanes divides this by 4, so a vector carries four pixels.
    static constexpr int32 kBytes = 16;

    static Vector Load(const void* bytes) { return _mm_loadu_si128(static_cast<const Vector*>(bytes)); }
    static void Store(void* bytes, Vector value) { _mm_storeu_si128(static_cast<Vector*>(bytes), value); }
    static Vector Lanes32(uint32 value) { return _mm_set1_epi32(static_cast<int>(value)); }
    static Vector Lanes16(short value) { return _mm_set1_epi16(value); }
    static Vector Lanes8(uint8 value) { return _mm_set1_epi8(static_cast<char>(value)); }
    static Vector And(Vector a, Vector b) { return _mm_and_si128(a, b); }
    static Vector AndNot(Vector a, Vector b) { return _mm_andnot_si128(a, b); }
    static Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
    static Vector AverageU8(Vector a, Vector b) { return _mm_avg_epu8(a, b); }
    // Stops at 0 instead of wrapping: a quarter sum of 6 less a fade of 10 gives 0, not 252.
    static Vector SubtractSaturatedU8(Vector a, Vector b) { return _mm_subs_epu8(a, b); }
    static Vector MaxU8(Vector a, Vector b) { return _mm_max_epu8(a, b); }
    static Vector AddI16(Vector a, Vector b) { return _mm_add_epi16(a, b); }
    static Vector MaxI16(Vector a, Vector b) { return _mm_max_epi16(a, b); }
    // Signed 16-bit products, added in neighbouring pairs to 32 bits. SmokeLevel puts s and 16 s
    // in one lane, and at its largest sum, 1530, 16 s is 24480, still a positive short.
    static Vector MultiplyAddI16(Vector a, Vector b) { return _mm_madd_epi16(a, b); }
    // The upper half of the unsigned product, thus a division by 65536: WindPixels turns a sum of
    // 1020 into 1020 * 14744 >> 16 = 229.
    static Vector MultiplyHighU16(Vector a, Vector b) { return _mm_mulhi_epu16(a, b); }
    static Vector MultiplyLowI16(Vector a, Vector b) { return _mm_mullo_epi16(a, b); }
    static Vector SubtractI32(Vector a, Vector b) { return _mm_sub_epi32(a, b); }
    // A signed comparison that yields all ones where true and 0 elsewhere, so GreyPixels can use
    // the result as a mask.
    static Vector GreaterI32(Vector a, Vector b) { return _mm_cmpgt_epi32(a, b); }
    template <int kBits>
    static Vector ShiftLeft32(Vector v) {
        return _mm_slli_epi32(v, kBits);
    }
    // The count is a template argument because the intrinsic wants a constant. The right shift
    // below fills with zeros, so an alpha byte of 128 or more does not smear ones into the lane.
    template <int kBits>
    static Vector ShiftRight32(Vector v) {
        return _mm_srli_epi32(v, kBits);
    }
    // Lanes 0..3 get entries 0, 1, 1, 2. The load still reads four entries, so entries[3] must be
    // readable although its value is dropped.
    static Vector PairCooling(const int32* entries) {
        return _mm_shuffle_epi32(Load(entries), _MM_SHUFFLE(2, 1, 1, 0));
    }
};

// The blurs' operations are inherited. The ones added here use intrinsics directly, since they
// need exclusive or, byte subtraction and interleaving, which Isa does not offer.
struct PixelQuad : PixelLanes<Sse2> {
    // The two pixels at `first`, then the two at `second`; any alignment.
    static Vector LoadPairs(const uint8* first, const uint8* second) {
        return _mm_unpacklo_epi64(LoadPair(first), LoadPair(second));
    }

    // Per byte: the mean m = (a + b + c + d) >> 2, less t where m >= t.
    static Vector MeanCooled(Vector a, Vector b, Vector c, Vector d, Vector t) {
        // a + b = 2 h + p with h = avg(a, b) - p and p = (a ^ b) & 1, alike
        // for c + d = 2 k + q; the mean is (h + k) / 2 rounded up when both
        // p and q are 1, else rounded down: avg(h, k) less its rounding.
        const Vector one = _mm_set1_epi8(1);
        const Vector p = _mm_and_si128(_mm_xor_si128(a, b), one);
        const Vector q = _mm_and_si128(_mm_xor_si128(c, d), one);
        // The average rounds up, so taking off the odd bit gives the floor of half the sum.
        const Vector h = _mm_sub_epi8(_mm_avg_epu8(a, b), p);
        const Vector k = _mm_sub_epi8(_mm_avg_epu8(c, d), q);
        const Vector roundedUp = _mm_and_si128(_mm_xor_si128(h, k), one);
        // For 1, 2, 2, 2: h = 1, k = 2, p = 1, q = 0; the average 2 was rounded up and loses 1,
        // giving 7 >> 2 = 1. For 1, 2, 2, 3 both p and q are 1, the two lost halves make a whole,
        // and 2 stays.
        const Vector m = _mm_sub_epi8(_mm_avg_epu8(h, k), _mm_andnot_si128(_mm_and_si128(p, q), roundedUp));
        // SSE2 has no unsigned byte comparison; the maximum equals m exactly where m >= t.
        const Vector atLeast = _mm_cmpeq_epi8(_mm_max_epu8(m, t), m);
        // Where m is below t nothing is subtracted, so 5 cooled by 7 stays 5, while 7 cooled by 7
        // becomes 0. A saturated subtraction would give 0 for both.
        return _mm_sub_epi8(m, _mm_and_si128(t, atLeast));
    }

    // The four pixels at `first` and the four at `second`, as pairs: the
    // leading two of each, and the trailing two; any alignment.
    static void LoadHalves(const uint8* first, const uint8* second, Vector& leading, Vector& trailing) {
        const Vector a = Load(first);
        const Vector b = Load(second);
        leading = _mm_unpacklo_epi64(a, b);
        trailing = _mm_unpackhi_epi64(a, b);
    }

    // All four bytes of pixel i set to values[i].
    static Vector SplatBytes(const uint8* values) {
        int32 four;
        // Copying reads exactly four bytes and needs no alignment.
        std::memcpy(&four, values, sizeof four);
        const Vector bytes = _mm_cvtsi32_si128(four);
        // Doubling twice spreads the values: b0 b0 b1 b1 ... here, then four of each in the next
        // step.
        const Vector pairs = _mm_unpacklo_epi8(bytes, bytes);
        return _mm_unpacklo_epi16(pairs, pairs);
    }

private:
    static Vector LoadPair(const uint8* pixels) {
        // Reads only eight bytes, so a pair at the very end of a picture does not touch memory
        // beyond it.
        return _mm_loadl_epi64(static_cast<const Vector*>(static_cast<const void*>(pixels)));
    }
};

#else

// Keeps the names and signatures of the SSE2 variant, so BlurRows<PixelQuad> builds on either.
struct PixelQuad {
    // Four 32-bit lanes; a pixel's lane is blue | green << 8 | red << 16 |
    // alpha << 24.
    struct Vector {
        uint32 lane[4];
    };
    static constexpr int32 kPixels = 4;

    static Vector Zero() { return Vector{}; }

    static Vector Load(const uint8* pixels) {
        return EachLane([&](int i) { return PixelAt(pixels + 4 * i); });
    }

    static Vector LoadPairs(const uint8* first, const uint8* second) {
        return EachLane([&](int i) { return PixelAt(i < 2 ? first + 4 * i : second + 4 * (i - 2)); });
    }

    static void Store(uint8* pixels, Vector value) {
        // Byte 6, for example, is byte 2 (red) of lane 1.
        for (int i = 0; i < 16; ++i) pixels[i] = static_cast<uint8>(ByteOf(value.lane[i / 4], i % 4));
    }

    static Vector Splat(const int32* values) {
        return EachLane([&](int i) { return (static_cast<uint32>(values[i]) & 0xFF) * 0x01010101u; });
    }

    static void LoadHalves(const uint8* first, const uint8* second, Vector& leading, Vector& trailing) {
        leading = LoadPairs(first, second);
        // Eight bytes on is two pixels on.
        trailing = LoadPairs(first + 8, second + 8);
    }

    static Vector SplatBytes(const uint8* values) {
        return EachLane([&](int i) { return values[i] * 0x01010101u; });
    }

    static Vector QuarterSum(Vector a, Vector b, Vector c, Vector d, Vector s) {
        return EachByte([&](int i, int n) {
            // Each byte is quartered before adding, which drops its low bits: four bytes of 3 give
            // 0. The sum is at most 4 * 63 = 252 and fits a byte.
            const uint32 sum = (ByteOf(a.lane[i], n) >> 2) + (ByteOf(b.lane[i], n) >> 2) +
                               (ByteOf(c.lane[i], n) >> 2) + (ByteOf(d.lane[i], n) >> 2);
            const uint32 subtrahend = ByteOf(s.lane[i], n);
            return sum > subtrahend ? sum - subtrahend : 0;
        });
    }

    static Vector MeanCooled(Vector a, Vector b, Vector c, Vector d, Vector t) {
        return EachByte([&](int i, int n) {
            // Unlike QuarterSum, this adds first and divides last, so four bytes of 3 give 3.
            const uint32 mean =
                (ByteOf(a.lane[i], n) + ByteOf(b.lane[i], n) + ByteOf(c.lane[i], n) + ByteOf(d.lane[i], n)) >>
                2;
            const uint32 cooling = ByteOf(t.lane[i], n);
            return mean >= cooling ? mean - cooling : mean;
        });
    }

    static Vector WithAlpha(Vector colour, Vector alpha) {
        return EachLane(
            [&](int i) { return (colour.lane[i] & 0x00FFFFFFu) | (alpha.lane[i] & 0xFF000000u); });
    }

    static Vector Brightest(Vector pixels) {
        return EachLane([&](int i) {
            const uint32 p = pixels.lane[i];
            return std::max({ByteOf(p, 0), ByteOf(p, 1), ByteOf(p, 2)});
        });
    }

    static Vector GreyPixels(Vector level, Vector alpha, const int32* cooling) {
        return EachLane([&](int i) {
            const auto m = static_cast<int32>(level.lane[i]);
            // The comparison is signed, as in PixelLanes. A level of 20 with cooling 5 gives 15;
            // with cooling 30 it stays 20.
            const int32 t = cooling[(i + 1) / 2];
            const auto grey = static_cast<uint32>(m >= t ? m - t : m);
            return grey * 0x010101u | (alpha.lane[i] & 0xFF000000u);
        });
    }

    static Vector BlueRed(Vector pixels) {
        return EachLane([&](int i) { return pixels.lane[i] & 0x00FF00FFu; });
    }
    static Vector Green(Vector pixels) {
        return EachLane([&](int i) { return ByteOf(pixels.lane[i], 1); });
    }

    static Vector LoadWords(const uint32* words) {
        Vector result;
        std::memcpy(result.lane, words, sizeof result.lane);
        return result;
    }
    static void StoreWords(uint32* words, Vector value) { std::memcpy(words, value.lane, sizeof value.lane); }

    static Vector Add(Vector a, Vector b) {
        return EachLane([&](int i) {
            // The halves are added apart, so a carry out of blue cannot reach red.
            const uint32 low = (a.lane[i] + b.lane[i]) & 0xFFFFu;
            const uint32 high = ((a.lane[i] >> 16) + (b.lane[i] >> 16)) & 0xFFFFu;
            return low | high << 16;
        });
    }

    static Vector SmokeLevel(Vector sumBlueRed, Vector sumGreen) {
        return EachLane([&](int i) {
            const uint32 s =
                std::max({sumBlueRed.lane[i] & 0xFFFFu, sumBlueRed.lane[i] >> 16, sumGreen.lane[i]});
            // The factor lies just under 49/300, so a sum of 300 truncates to 48, not 49. Rounding
            // or a float product could differ from the vector path.
            return static_cast<uint32>(static_cast<double>(0.16333333f) * s);
        });
    }

    static Vector WindPixels(Vector sumBlueRed, Vector sumGreen, Vector alpha) {
        const auto scaled = [](uint32 sum) {
            return static_cast<uint32>(static_cast<double>(0.9f / 4.0f) * sum);
        };
        return EachLane([&](int i) {
            // Sums up to 1020 scale to at most 229, so the shifted bytes cannot overlap.
            return scaled(sumBlueRed.lane[i] & 0xFFFFu) | scaled(sumGreen.lane[i]) << 8 |
                   scaled(sumBlueRed.lane[i] >> 16) << 16 | (alpha.lane[i] & 0xFF000000u);
        });
    }

private:
    template <typename Lane>
    static Vector EachLane(Lane lane) {
        Vector result;
        for (int i = 0; i < 4; ++i) result.lane[i] = lane(i);
        return result;
    }

    template <typename Byte>
    static Vector EachByte(Byte byte) {
        return EachLane([&](int i) {
            uint32 lane = 0;
            // Byte n lands at bit 8 * n, blue first and alpha last; the mask keeps a result from
            // spilling into its neighbour.
            for (int n = 0; n < 4; ++n) lane |= (static_cast<uint32>(byte(i, n)) & 0xFF) << (8 * n);
            return lane;
        });
    }

    static uint32 ByteOf(uint32 lane, int n) { return (lane >> (8 * n)) & 0xFF; }

    static uint32 PixelAt(const uint8* bytes) {
        // Built from single bytes, so neither alignment nor the machine's byte order matters.
        // Alpha is widened to unsigned first, because 128 or more shifted by 24 does not fit an
        // int.
        return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32>(bytes[3]) << 24;
    }
};

#endif
