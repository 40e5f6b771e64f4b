// Octet: eight B_RGB32 pixels at a time, the AVX2 twin of Quad
// (pixelquad.h), with the same operations and the same bytes for the blurs'
// rows. Defined only where the compiler targets AVX2; the blurs choose it at
// run time (blurs_avx2.h). Every function is pure: any thread.
#pragma once

#include "engine/effectscale.h"
#include "kit/support/SupportDefs.h"

#if defined(__AVX2__)

#include <immintrin.h>

struct Octet {
    using Vector = __m256i;
    static constexpr int32 kPixels = 8;

    static Vector Zero() { return _mm256_setzero_si256(); }

    // The eight pixels at `pixels`, and back; any alignment.
    static Vector Load(const uint8* pixels) { return _mm256_loadu_si256(At(pixels)); }
    static void Store(uint8* pixels, Vector value) { _mm256_storeu_si256(At(pixels), value); }

    // All four bytes of pixel i set to the low byte of values[i].
    static Vector Splat(const int32* values) {
        const Vector low = _mm256_and_si256(_mm256_loadu_si256(At(values)), Lanes(0xFF));
        const Vector doubled = _mm256_mullo_epi16(low, Lanes(0x0101));
        return _mm256_or_si256(doubled, _mm256_slli_epi32(doubled, 16));
    }

    // Per byte: max(0, (a >> 2) + (b >> 2) + (c >> 2) + (d >> 2) - s); see
    // Quad::QuarterSum for why the averages are exact.
    static Vector QuarterSum(Vector a, Vector b, Vector c, Vector d, Vector s) {
        const Vector mask = _mm256_set1_epi8(static_cast<char>(0xFC));
        const Vector ab = _mm256_avg_epu8(_mm256_and_si256(a, mask), _mm256_and_si256(b, mask));
        const Vector cd = _mm256_avg_epu8(_mm256_and_si256(c, mask), _mm256_and_si256(d, mask));
        return _mm256_subs_epu8(_mm256_avg_epu8(ab, cd), s);
    }

    // One lane per pixel: the largest of its blue, green and red bytes.
    static Vector Brightest(Vector pixels) {
        const Vector largest = _mm256_max_epu8(_mm256_max_epu8(pixels, _mm256_srli_epi32(pixels, 8)),
                                               _mm256_srli_epi32(pixels, 16));
        return _mm256_and_si256(largest, Lanes(0xFF));
    }

    // Per pixel i: its level less cooling[(i + 1) / 2] where the level is at
    // least that, in all three colour bytes; the alpha byte from `alpha`.
    static Vector GreyPixels(Vector level, Vector alpha, const int32* cooling) {
        const Vector t = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(At(cooling)),
                                                     _mm256_setr_epi32(0, 1, 1, 2, 2, 3, 3, 4));
        const Vector cooled = _mm256_sub_epi32(level, _mm256_andnot_si256(_mm256_cmpgt_epi32(t, level), t));
        const Vector grey =
            _mm256_or_si256(_mm256_mullo_epi16(cooled, Lanes(0x0101)), _mm256_slli_epi32(cooled, 16));
        return _mm256_or_si256(grey, AlphaOf(alpha));
    }

    // Channel words of eight pixels: blue and red; green.
    static Vector BlueRed(Vector pixels) { return _mm256_and_si256(pixels, Lanes(0x00FF00FF)); }
    static Vector Green(Vector pixels) { return _mm256_and_si256(_mm256_srli_epi32(pixels, 8), Lanes(0xFF)); }

    static Vector LoadWords(const uint32* words) { return _mm256_loadu_si256(At(words)); }
    static void StoreWords(uint32* words, Vector value) { _mm256_storeu_si256(At(words), value); }

    static Vector Add(Vector a, Vector b) { return _mm256_add_epi16(a, b); }

    // As Quad::SmokeLevel, on eight lanes.
    static Vector SmokeLevel(Vector sumBlueRed, Vector sumGreen) {
        const Vector blueOrGreen = _mm256_max_epi16(sumBlueRed, sumGreen);
        const Vector s =
            _mm256_srli_epi32(_mm256_max_epi16(blueOrGreen, _mm256_slli_epi32(blueOrGreen, 16)), 16);
        const Vector pairs = _mm256_or_si256(s, _mm256_slli_epi32(s, 20));
        return _mm256_srli_epi32(_mm256_madd_epi16(pairs, Lanes(effectscale::kSmokeMultipliers)),
                                 effectscale::kSmokeShift);
    }

    // As Quad::WindPixels, on eight pixels.
    static Vector WindPixels(Vector sumBlueRed, Vector sumGreen, Vector alpha) {
        const Vector scale = _mm256_set1_epi16(effectscale::kWindFactor);
        const Vector colour = _mm256_or_si256(_mm256_mulhi_epu16(sumBlueRed, scale),
                                              _mm256_slli_epi32(_mm256_mulhi_epu16(sumGreen, scale), 8));
        return _mm256_or_si256(colour, AlphaOf(alpha));
    }

private:
    static const Vector* At(const void* bytes) { return static_cast<const Vector*>(bytes); }
    static Vector* At(void* bytes) { return static_cast<Vector*>(bytes); }
    static Vector Lanes(uint32 value) { return _mm256_set1_epi32(static_cast<int>(value)); }
    static Vector AlphaOf(Vector pixels) { return _mm256_and_si256(pixels, Lanes(0xFF000000u)); }
};

#endif
