// Four B_RGB32 pixels (16 bytes) at a time: the unit in which the full-frame
// effects compose their rows. SSE2 where the compiler targets it, plain code
// elsewhere; both give the same bytes. Every function is pure: any thread.
#pragma once

#include <algorithm>
#include <cstring>

#include "kit/support/SupportDefs.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pixelquad {

#if defined(__SSE2__)

using Quad = __m128i;

namespace detail {

inline const __m128i* vectorAt(const uint8* bytes) {
    return static_cast<const __m128i*>(static_cast<const void*>(bytes));
}

inline Quad widenLow(Quad bytes) { return _mm_unpacklo_epi8(bytes, _mm_setzero_si128()); }
inline Quad widenHigh(Quad bytes) { return _mm_unpackhi_epi8(bytes, _mm_setzero_si128()); }

// trunc(0.16333333f * sum) for 16-bit sums 0..1530. The constant is 49/300
// less 7e-9, so the product falls just short of an integer exactly where
// 49 * sum is a multiple of 300: the result is floor((49 sum - 1) / 300),
// that is floor(y / 75) with y = 12 sum + floor((sum - 1) / 4), and
// 55925 / 2^22 divides by 75 exactly for every y below 59075.
inline Quad smokeScale(Quad sum) {
    const Quad y = _mm_add_epi16(_mm_mullo_epi16(sum, _mm_set1_epi16(12)),
                                 _mm_srli_epi16(_mm_subs_epu16(sum, _mm_set1_epi16(1)), 2));
    return _mm_srli_epi16(_mm_mulhi_epu16(y, _mm_set1_epi16(static_cast<short>(55925))), 6);
}

// trunc((0.9f / 4) * sum) for 16-bit sums 0..1020. The constant is 9/40 less
// 6e-9: the result is floor((9 sum - 1) / 40), and 52429 / 2^21 divides by
// 40 exactly for every value below 262144.
inline Quad windScale(Quad sum) {
    const Quad y = _mm_subs_epu16(_mm_mullo_epi16(sum, _mm_set1_epi16(9)), _mm_set1_epi16(1));
    return _mm_srli_epi16(_mm_mulhi_epu16(y, _mm_set1_epi16(static_cast<short>(52429))), 5);
}

}  // namespace detail

// 16 zero bytes.
inline Quad zero() { return _mm_setzero_si128(); }

// The 16 bytes at `pixels`; any alignment.
inline Quad load(const uint8* pixels) { return _mm_loadu_si128(detail::vectorAt(pixels)); }

// The 8 bytes at `first`, then the 8 at `second`; any alignment.
inline Quad loadPairs(const uint8* first, const uint8* second) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(detail::vectorAt(first)),
                              _mm_loadl_epi64(detail::vectorAt(second)));
}

// Writes the 16 bytes to `pixels`; any alignment.
inline void store(uint8* pixels, Quad value) {
    _mm_storeu_si128(static_cast<__m128i*>(static_cast<void*>(pixels)), value);
}

// All four bytes of pixel i set to the low byte of values[i], i = 0..3.
inline Quad splat(const int32* values) {
    const Quad low = _mm_and_si128(load(static_cast<const uint8*>(static_cast<const void*>(values))),
                                   _mm_set1_epi32(0xFF));
    const Quad bytes = _mm_packus_epi16(_mm_packs_epi32(low, low), _mm_setzero_si128());
    const Quad doubled = _mm_unpacklo_epi8(bytes, bytes);
    return _mm_unpacklo_epi16(doubled, doubled);
}

// Per byte: max(0, (a >> 2) + (b >> 2) + (c >> 2) + (d >> 2) - s), the block
// average of bblockavg4 over two pairs.
inline Quad quarterSum(Quad a, Quad b, Quad c, Quad d, Quad s) {
    // With the two low bits cleared every sum of two is a multiple of 4, so
    // the rounding averages halve exactly: avg(avg(a, b), avg(c, d)) is the
    // sum of the four quarters.
    const Quad mask = _mm_set1_epi8(static_cast<char>(0xFC));
    const Quad ab = _mm_avg_epu8(_mm_and_si128(a, mask), _mm_and_si128(b, mask));
    const Quad cd = _mm_avg_epu8(_mm_and_si128(c, mask), _mm_and_si128(d, mask));
    return _mm_subs_epu8(_mm_avg_epu8(ab, cd), s);
}

// The colour bytes of `colour` with the alpha bytes of `alpha`.
inline Quad withAlpha(Quad colour, Quad alpha) {
    const Quad alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    return _mm_or_si128(_mm_andnot_si128(alphaMask, colour), _mm_and_si128(alphaMask, alpha));
}

// Per byte: trunc(0.16333333f * (2 centre + b + c + d + e)), the product
// taken in double precision.
inline Quad smokeMix(Quad centre, Quad b, Quad c, Quad d, Quad e) {
    using namespace detail;
    const auto sum = [&](Quad (*widen)(Quad)) {
        const Quad middle = widen(centre);
        return _mm_add_epi16(_mm_add_epi16(_mm_add_epi16(middle, middle), _mm_add_epi16(widen(b), widen(c))),
                             _mm_add_epi16(widen(d), widen(e)));
    };
    return _mm_packus_epi16(smokeScale(sum(widenLow)), smokeScale(sum(widenHigh)));
}

// Per byte: trunc(0.22499999f * (a + b + c + d)), the product taken in double
// precision (0.22499999f is 0.9f / 4).
inline Quad windMix(Quad a, Quad b, Quad c, Quad d) {
    using namespace detail;
    const auto sum = [&](Quad (*widen)(Quad)) {
        return _mm_add_epi16(_mm_add_epi16(widen(a), widen(b)), _mm_add_epi16(widen(c), widen(d)));
    };
    return _mm_packus_epi16(windScale(sum(widenLow)), windScale(sum(widenHigh)));
}

// Per byte: the mean m = (a + b + c + d) >> 2, less t where m >= t.
inline Quad meanCooled(Quad a, Quad b, Quad c, Quad d, Quad t) {
    using namespace detail;
    const auto mean = [&](Quad (*widen)(Quad)) {
        return _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(widen(a), widen(b)), _mm_add_epi16(widen(c), widen(d))), 2);
    };
    const Quad m = _mm_packus_epi16(mean(widenLow), mean(widenHigh));
    const Quad atLeast = _mm_cmpeq_epi8(_mm_max_epu8(m, t), m);
    return _mm_sub_epi8(m, _mm_and_si128(t, atLeast));
}

// Per pixel i: m = the largest of its blue, green and red bytes in `colour`,
// less cooling[(i + 1) / 2] where m is at least that; m goes to all three
// colour bytes, the alpha byte comes from `alpha`.
inline Quad greyCooled(Quad colour, Quad alpha, const int32* cooling) {
    const Quad largest = _mm_max_epu8(_mm_max_epu8(colour, _mm_srli_epi32(colour, 8)),
                                      _mm_srli_epi32(colour, 16));
    const Quad m = _mm_and_si128(largest, _mm_set1_epi32(0xFF));
    const Quad t = _mm_shuffle_epi32(load(static_cast<const uint8*>(static_cast<const void*>(cooling))),
                                     _MM_SHUFFLE(2, 1, 1, 0));
    const Quad cooled = _mm_sub_epi32(m, _mm_andnot_si128(_mm_cmpgt_epi32(t, m), t));
    // The multiply copies m into byte 1; the shift into byte 2.
    const Quad grey = _mm_or_si128(_mm_mullo_epi16(cooled, _mm_set1_epi32(0x0101)), _mm_slli_epi32(cooled, 16));
    return _mm_or_si128(grey, _mm_and_si128(alpha, _mm_set1_epi32(static_cast<int>(0xFF000000u))));
}

#else

struct Quad {
    uint8 bytes[16];
};

namespace detail {

template <typename Byte>
inline Quad eachByte(Byte byte) {
    Quad result;
    for (int n = 0; n < 16; ++n) result.bytes[n] = static_cast<uint8>(byte(n));
    return result;
}

}  // namespace detail

inline Quad zero() { return Quad{}; }

inline Quad load(const uint8* pixels) {
    Quad result;
    std::memcpy(result.bytes, pixels, sizeof result.bytes);
    return result;
}

inline Quad loadPairs(const uint8* first, const uint8* second) {
    Quad result;
    std::memcpy(result.bytes, first, 8);
    std::memcpy(result.bytes + 8, second, 8);
    return result;
}

inline void store(uint8* pixels, Quad value) { std::memcpy(pixels, value.bytes, sizeof value.bytes); }

inline Quad splat(const int32* values) {
    return detail::eachByte([&](int n) { return values[n / 4] & 0xFF; });
}

inline Quad quarterSum(Quad a, Quad b, Quad c, Quad d, Quad s) {
    return detail::eachByte([&](int n) {
        const int sum = (a.bytes[n] >> 2) + (b.bytes[n] >> 2) + (c.bytes[n] >> 2) + (d.bytes[n] >> 2);
        return sum > s.bytes[n] ? sum - s.bytes[n] : 0;
    });
}

inline Quad withAlpha(Quad colour, Quad alpha) {
    return detail::eachByte([&](int n) { return n % 4 == 3 ? alpha.bytes[n] : colour.bytes[n]; });
}

inline Quad smokeMix(Quad centre, Quad b, Quad c, Quad d, Quad e) {
    return detail::eachByte([&](int n) {
        const int sum = 2 * centre.bytes[n] + b.bytes[n] + c.bytes[n] + d.bytes[n] + e.bytes[n];
        return static_cast<int>(static_cast<double>(0.16333333f) * sum);
    });
}

inline Quad windMix(Quad a, Quad b, Quad c, Quad d) {
    return detail::eachByte([&](int n) {
        const int sum = a.bytes[n] + b.bytes[n] + c.bytes[n] + d.bytes[n];
        return static_cast<int>(static_cast<double>(0.9f / 4.0f) * sum);
    });
}

inline Quad meanCooled(Quad a, Quad b, Quad c, Quad d, Quad t) {
    return detail::eachByte([&](int n) {
        const int mean = (a.bytes[n] + b.bytes[n] + c.bytes[n] + d.bytes[n]) >> 2;
        return mean >= t.bytes[n] ? mean - t.bytes[n] : mean;
    });
}

inline Quad greyCooled(Quad colour, Quad alpha, const int32* cooling) {
    return detail::eachByte([&](int n) {
        if (n % 4 == 3) return static_cast<int>(alpha.bytes[n]);
        const uint8* pixel = colour.bytes + n / 4 * 4;
        const int m = std::max({pixel[0], pixel[1], pixel[2]});
        const int32 entry = cooling[(n / 4 + 1) / 2];
        return m >= entry ? m - entry : m;
    });
}

#endif

}  // namespace pixelquad
