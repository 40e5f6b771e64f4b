// PixelOctet: eight B_RGB32 pixels at a time, the AVX2 twin of PixelQuad:
// the operations of PixelLanes on AVX2, for the blurs' rows. Defined only
// where the compiler targets AVX2; the blurs choose it at run time
// (blurs_avx2.h). Every function is pure: any thread.
#pragma once

#include "engine/PixelLanes.h"
#include "kit/support/SupportDefs.h"

#if defined(__AVX2__)

#include <immintrin.h>

// The instruction set behind PixelOctet (see PixelLanes.h).
struct Avx2 {
    using Vector = __m256i;
    static constexpr int32 kBytes = 32;

    static Vector Load(const void* bytes) { return _mm256_loadu_si256(static_cast<const Vector*>(bytes)); }
    static void Store(void* bytes, Vector value) { _mm256_storeu_si256(static_cast<Vector*>(bytes), value); }
    static Vector Lanes32(uint32 value) { return _mm256_set1_epi32(static_cast<int>(value)); }
    static Vector Lanes16(short value) { return _mm256_set1_epi16(value); }
    static Vector Lanes8(uint8 value) { return _mm256_set1_epi8(static_cast<char>(value)); }
    static Vector And(Vector a, Vector b) { return _mm256_and_si256(a, b); }
    static Vector AndNot(Vector a, Vector b) { return _mm256_andnot_si256(a, b); }
    static Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
    static Vector AverageU8(Vector a, Vector b) { return _mm256_avg_epu8(a, b); }
    static Vector SubtractSaturatedU8(Vector a, Vector b) { return _mm256_subs_epu8(a, b); }
    static Vector MaxU8(Vector a, Vector b) { return _mm256_max_epu8(a, b); }
    static Vector AddI16(Vector a, Vector b) { return _mm256_add_epi16(a, b); }
    static Vector MaxI16(Vector a, Vector b) { return _mm256_max_epi16(a, b); }
    static Vector MultiplyAddI16(Vector a, Vector b) { return _mm256_madd_epi16(a, b); }
    static Vector MultiplyHighU16(Vector a, Vector b) { return _mm256_mulhi_epu16(a, b); }
    static Vector MultiplyLowI16(Vector a, Vector b) { return _mm256_mullo_epi16(a, b); }
    static Vector SubtractI32(Vector a, Vector b) { return _mm256_sub_epi32(a, b); }
    static Vector GreaterI32(Vector a, Vector b) { return _mm256_cmpgt_epi32(a, b); }
    template <int kBits>
    static Vector ShiftLeft32(Vector v) {
        return _mm256_slli_epi32(v, kBits);
    }
    template <int kBits>
    static Vector ShiftRight32(Vector v) {
        return _mm256_srli_epi32(v, kBits);
    }
    static Vector PairCooling(const int32* entries) {
        return _mm256_permutevar8x32_epi32(Load(entries), _mm256_setr_epi32(0, 1, 1, 2, 2, 3, 3, 4));
    }
};

using PixelOctet = PixelLanes<Avx2>;

#endif
