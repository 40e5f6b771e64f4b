// Quad: four B_RGB32 pixels at a time, the unit in which the full-frame
// effects compose their rows. SSE2 where the compiler targets it, plain code
// elsewhere; both give the same bytes. Every function is pure: any thread.
//
// A Vector holds either four pixels (16 bytes, blue, green, red, alpha each)
// or four 32-bit lanes of "channel words", the form in which the plain paths
// add up their neighbourhoods without overflow: one lane per pixel holding
// blue in its low and red in its high 16 bits, and a second Vector holding
// green in the low 16 bits. pixeloctet.h offers the same operations on
// eight pixels.
#pragma once

#include <algorithm>
#include <cstring>

#include "engine/effectscale.h"
#include "kit/support/SupportDefs.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SSE2__)

struct Quad {
    using Vector = __m128i;
    static constexpr int32 kPixels = 4;

    // 16 zero bytes.
    static Vector Zero() { return _mm_setzero_si128(); }

    // The four pixels at `pixels`; any alignment.
    static Vector Load(const uint8* pixels) { return _mm_loadu_si128(At(pixels)); }

    // The two pixels at `first`, then the two at `second`; any alignment.
    static Vector LoadPairs(const uint8* first, const uint8* second) {
        return _mm_unpacklo_epi64(_mm_loadl_epi64(At(first)), _mm_loadl_epi64(At(second)));
    }

    // Writes four pixels to `pixels`; any alignment.
    static void Store(uint8* pixels, Vector value) { _mm_storeu_si128(At(pixels), value); }

    // All four bytes of pixel i set to the low byte of values[i].
    static Vector Splat(const int32* values) {
        const Vector low = _mm_and_si128(_mm_loadu_si128(At(values)), Lanes(0xFF));
        const Vector doubled = _mm_mullo_epi16(low, Lanes(0x0101));
        return _mm_or_si128(doubled, _mm_slli_epi32(doubled, 16));
    }

    // Per byte: max(0, (a >> 2) + (b >> 2) + (c >> 2) + (d >> 2) - s), the
    // block average of bblockavg4 over two pairs.
    static Vector QuarterSum(Vector a, Vector b, Vector c, Vector d, Vector s) {
        // With the two low bits cleared every sum of two is a multiple of 4,
        // so the rounding averages halve exactly: avg(avg(a, b), avg(c, d))
        // is the sum of the four quarters.
        const Vector mask = _mm_set1_epi8(static_cast<char>(0xFC));
        const Vector ab = _mm_avg_epu8(_mm_and_si128(a, mask), _mm_and_si128(b, mask));
        const Vector cd = _mm_avg_epu8(_mm_and_si128(c, mask), _mm_and_si128(d, mask));
        return _mm_subs_epu8(_mm_avg_epu8(ab, cd), s);
    }

    // Per byte: the mean m = (a + b + c + d) >> 2, less t where m >= t.
    static Vector MeanCooled(Vector a, Vector b, Vector c, Vector d, Vector t) {
        // a + b = 2 h + p with h = avg(a, b) - p and p = (a ^ b) & 1, alike for
        // c + d = 2 k + q; the mean is (h + k) / 2 rounded up when both p
        // and q are 1, else rounded down: avg(h, k) less its rounding.
        const Vector one = _mm_set1_epi8(1);
        const Vector p = _mm_and_si128(_mm_xor_si128(a, b), one);
        const Vector q = _mm_and_si128(_mm_xor_si128(c, d), one);
        const Vector h = _mm_sub_epi8(_mm_avg_epu8(a, b), p);
        const Vector k = _mm_sub_epi8(_mm_avg_epu8(c, d), q);
        const Vector roundedUp = _mm_and_si128(_mm_xor_si128(h, k), one);
        const Vector m = _mm_sub_epi8(_mm_avg_epu8(h, k), _mm_andnot_si128(_mm_and_si128(p, q), roundedUp));
        const Vector atLeast = _mm_cmpeq_epi8(_mm_max_epu8(m, t), m);
        return _mm_sub_epi8(m, _mm_and_si128(t, atLeast));
    }

    // The colour bytes of `colour` with the alpha bytes of `alpha`.
    static Vector WithAlpha(Vector colour, Vector alpha) {
        return _mm_or_si128(_mm_andnot_si128(Lanes(0xFF000000u), colour), AlphaOf(alpha));
    }

    // One lane per pixel: the largest of its blue, green and red bytes.
    static Vector Brightest(Vector pixels) {
        const Vector largest =
            _mm_max_epu8(_mm_max_epu8(pixels, _mm_srli_epi32(pixels, 8)), _mm_srli_epi32(pixels, 16));
        return _mm_and_si128(largest, Lanes(0xFF));
    }

    // The smoke's greying: per pixel i, its level (a lane of 0..255) less
    // cooling[(i + 1) / 2] where the level is at least that, in all three
    // colour bytes; the alpha byte comes from `alpha`.
    static Vector GreyPixels(Vector level, Vector alpha, const int32* cooling) {
        const Vector t = _mm_shuffle_epi32(_mm_loadu_si128(At(cooling)), _MM_SHUFFLE(2, 1, 1, 0));
        const Vector cooled = _mm_sub_epi32(level, _mm_andnot_si128(_mm_cmpgt_epi32(t, level), t));
        // The multiply copies the level into byte 1, the shift into byte 2.
        const Vector grey = _mm_or_si128(_mm_mullo_epi16(cooled, Lanes(0x0101)), _mm_slli_epi32(cooled, 16));
        return _mm_or_si128(grey, AlphaOf(alpha));
    }

    // Channel words of four pixels: blue and red; green.
    static Vector BlueRed(Vector pixels) { return _mm_and_si128(pixels, Lanes(0x00FF00FF)); }
    static Vector Green(Vector pixels) { return _mm_and_si128(_mm_srli_epi32(pixels, 8), Lanes(0xFF)); }

    // The four lanes at `words`, and back; any alignment.
    static Vector LoadWords(const uint32* words) { return _mm_loadu_si128(At(words)); }
    static void StoreWords(uint32* words, Vector value) { _mm_storeu_si128(At(words), value); }

    // Channel words added per 16-bit channel; the sums must stay below 65536.
    static Vector Add(Vector a, Vector b) { return _mm_add_epi16(a, b); }

    // One lane per pixel: trunc(0.16333333f * s) in double precision, s the
    // largest of its three channel sums (each at most 1530).
    static Vector SmokeLevel(Vector sumBlueRed, Vector sumGreen) {
        // The largest sum ends in the high half of each lane, then moves down.
        const Vector blueOrGreen = _mm_max_epi16(sumBlueRed, sumGreen);
        const Vector s = _mm_srli_epi32(_mm_max_epi16(blueOrGreen, _mm_slli_epi32(blueOrGreen, 16)), 16);
        // The lanes get s and 16 s for the exact multiply-add.
        const Vector pairs = _mm_or_si128(s, _mm_slli_epi32(s, 20));
        return _mm_srli_epi32(_mm_madd_epi16(pairs, Lanes(effectscale::kSmokeMultipliers)),
                              effectscale::kSmokeShift);
    }

    // Four pixels of the wind's plain path: each colour byte trunc(0.22499999f
    // * its channel sum (at most 1020)) in double precision; the alpha bytes
    // from `alpha`.
    static Vector WindPixels(Vector sumBlueRed, Vector sumGreen, Vector alpha) {
        const Vector scale = _mm_set1_epi16(effectscale::kWindFactor);
        const Vector colour = _mm_or_si128(_mm_mulhi_epu16(sumBlueRed, scale),
                                           _mm_slli_epi32(_mm_mulhi_epu16(sumGreen, scale), 8));
        return _mm_or_si128(colour, AlphaOf(alpha));
    }

private:
    static const Vector* At(const void* bytes) { return static_cast<const Vector*>(bytes); }
    static Vector* At(void* bytes) { return static_cast<Vector*>(bytes); }
    static Vector Lanes(uint32 value) { return _mm_set1_epi32(static_cast<int>(value)); }
    static Vector AlphaOf(Vector pixels) { return _mm_and_si128(pixels, Lanes(0xFF000000u)); }
};

#else

struct Quad {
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
        for (int i = 0; i < 16; ++i) pixels[i] = static_cast<uint8>(ByteOf(value.lane[i / 4], i % 4));
    }

    static Vector Splat(const int32* values) {
        return EachLane([&](int i) { return (static_cast<uint32>(values[i]) & 0xFF) * 0x01010101u; });
    }

    static Vector QuarterSum(Vector a, Vector b, Vector c, Vector d, Vector s) {
        return EachByte([&](int i, int n) {
            const uint32 sum = (ByteOf(a.lane[i], n) >> 2) + (ByteOf(b.lane[i], n) >> 2) +
                               (ByteOf(c.lane[i], n) >> 2) + (ByteOf(d.lane[i], n) >> 2);
            const uint32 subtrahend = ByteOf(s.lane[i], n);
            return sum > subtrahend ? sum - subtrahend : 0;
        });
    }

    static Vector MeanCooled(Vector a, Vector b, Vector c, Vector d, Vector t) {
        return EachByte([&](int i, int n) {
            const uint32 mean =
                (ByteOf(a.lane[i], n) + ByteOf(b.lane[i], n) + ByteOf(c.lane[i], n) + ByteOf(d.lane[i], n)) >> 2;
            const uint32 cooling = ByteOf(t.lane[i], n);
            return mean >= cooling ? mean - cooling : mean;
        });
    }

    static Vector WithAlpha(Vector colour, Vector alpha) {
        return EachLane([&](int i) { return (colour.lane[i] & 0x00FFFFFFu) | (alpha.lane[i] & 0xFF000000u); });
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
            const uint32 low = (a.lane[i] + b.lane[i]) & 0xFFFFu;
            const uint32 high = ((a.lane[i] >> 16) + (b.lane[i] >> 16)) & 0xFFFFu;
            return low | high << 16;
        });
    }

    static Vector SmokeLevel(Vector sumBlueRed, Vector sumGreen) {
        return EachLane([&](int i) {
            const uint32 s = std::max({sumBlueRed.lane[i] & 0xFFFFu, sumBlueRed.lane[i] >> 16, sumGreen.lane[i]});
            return static_cast<uint32>(static_cast<double>(0.16333333f) * s);
        });
    }

    static Vector WindPixels(Vector sumBlueRed, Vector sumGreen, Vector alpha) {
        const auto scaled = [](uint32 sum) { return static_cast<uint32>(static_cast<double>(0.9f / 4.0f) * sum); };
        return EachLane([&](int i) {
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
            for (int n = 0; n < 4; ++n) lane |= (static_cast<uint32>(byte(i, n)) & 0xFF) << (8 * n);
            return lane;
        });
    }

    static uint32 ByteOf(uint32 lane, int n) { return (lane >> (8 * n)) & 0xFF; }

    static uint32 PixelAt(const uint8* bytes) {
        return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32>(bytes[3]) << 24;
    }
};

#endif
