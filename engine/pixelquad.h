// Four B_RGB32 pixels at a time: the unit in which the full-frame effects
// compose their rows. SSE2 where the compiler targets it, plain code
// elsewhere; both give the same bytes. Every function is pure: any thread.
//
// A Quad holds either four pixels (16 bytes, blue, green, red, alpha each)
// or four 32-bit lanes of "channel words", the form in which the plain paths
// add up their neighbourhoods without overflow: one lane per pixel holding
// blue in its low and red in its high 16 bits, and a second Quad holding
// green in the low 16 bits.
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

inline const __m128i* vectorAt(const void* bytes) { return static_cast<const __m128i*>(bytes); }
inline Quad lanes(uint32 value) { return _mm_set1_epi32(static_cast<int>(value)); }

}  // namespace detail

// 16 zero bytes.
inline Quad zero() { return _mm_setzero_si128(); }

// The four pixels at `pixels`; any alignment.
inline Quad load(const uint8* pixels) { return _mm_loadu_si128(detail::vectorAt(pixels)); }

// The two pixels at `first`, then the two at `second`; any alignment.
inline Quad loadPairs(const uint8* first, const uint8* second) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(detail::vectorAt(first)),
                              _mm_loadl_epi64(detail::vectorAt(second)));
}

// Writes four pixels to `pixels`; any alignment.
inline void store(uint8* pixels, Quad value) {
    _mm_storeu_si128(static_cast<__m128i*>(static_cast<void*>(pixels)), value);
}

// All four bytes of pixel i set to the low byte of values[i], i = 0..3.
inline Quad splat(const int32* values) {
    const Quad low = _mm_and_si128(_mm_loadu_si128(detail::vectorAt(values)), detail::lanes(0xFF));
    return _mm_or_si128(_mm_mullo_epi16(low, detail::lanes(0x0101)),
                        _mm_slli_epi32(_mm_mullo_epi16(low, detail::lanes(0x0101)), 16));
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

// Per byte: the mean m = (a + b + c + d) >> 2, less t where m >= t.
inline Quad meanCooled(Quad a, Quad b, Quad c, Quad d, Quad t) {
    const Quad none = _mm_setzero_si128();
    const auto mean = [&](Quad (*widen)(Quad, Quad)) {
        const Quad sum = _mm_add_epi16(_mm_add_epi16(widen(a, none), widen(b, none)),
                                       _mm_add_epi16(widen(c, none), widen(d, none)));
        return _mm_srli_epi16(sum, 2);
    };
    const Quad m = _mm_packus_epi16(mean(_mm_unpacklo_epi8), mean(_mm_unpackhi_epi8));
    const Quad atLeast = _mm_cmpeq_epi8(_mm_max_epu8(m, t), m);
    return _mm_sub_epi8(m, _mm_and_si128(t, atLeast));
}

// The colour bytes of `colour` with the alpha bytes of `alpha`.
inline Quad withAlpha(Quad colour, Quad alpha) {
    const Quad alphaMask = detail::lanes(0xFF000000u);
    return _mm_or_si128(_mm_andnot_si128(alphaMask, colour), _mm_and_si128(alphaMask, alpha));
}

// One lane per pixel: the largest of its blue, green and red bytes.
inline Quad brightest(Quad pixels) {
    const Quad largest = _mm_max_epu8(_mm_max_epu8(pixels, _mm_srli_epi32(pixels, 8)), _mm_srli_epi32(pixels, 16));
    return _mm_and_si128(largest, detail::lanes(0xFF));
}

// The smoke's greying: per pixel i, its level (a lane of 0..255) less
// cooling[(i + 1) / 2] where the level is at least that, in all three
// colour bytes; the alpha byte comes from `alpha`.
inline Quad greyPixels(Quad level, Quad alpha, const int32* cooling) {
    const Quad t = _mm_shuffle_epi32(_mm_loadu_si128(detail::vectorAt(cooling)), _MM_SHUFFLE(2, 1, 1, 0));
    const Quad cooled = _mm_sub_epi32(level, _mm_andnot_si128(_mm_cmpgt_epi32(t, level), t));
    // The multiply copies the level into byte 1, the shift into byte 2.
    const Quad grey = _mm_or_si128(_mm_mullo_epi16(cooled, detail::lanes(0x0101)), _mm_slli_epi32(cooled, 16));
    return _mm_or_si128(grey, _mm_and_si128(alpha, detail::lanes(0xFF000000u)));
}

// Channel words of four pixels: blue and red.
inline Quad blueRed(Quad pixels) { return _mm_and_si128(pixels, detail::lanes(0x00FF00FF)); }
// Channel words of four pixels: green.
inline Quad green(Quad pixels) { return _mm_and_si128(_mm_srli_epi32(pixels, 8), detail::lanes(0xFF)); }

// The four lanes at `words`, and back; any alignment.
inline Quad loadWords(const uint32* words) { return _mm_loadu_si128(detail::vectorAt(words)); }
inline void storeWords(uint32* words, Quad value) {
    _mm_storeu_si128(static_cast<__m128i*>(static_cast<void*>(words)), value);
}

// Channel words added per 16-bit channel; the sums must stay below 65536.
inline Quad add(Quad a, Quad b) { return _mm_add_epi16(a, b); }

// One lane per pixel: trunc(0.16333333f * s) in double precision, s the
// largest of its three channel sums (each at most 1530).
inline Quad smokeLevel(Quad sumBlueRed, Quad sumGreen) {
    // The largest sum ends in the high half of each lane, then moves down.
    const Quad blueOrGreen = _mm_max_epi16(sumBlueRed, sumGreen);
    const Quad s = _mm_srli_epi32(_mm_max_epi16(blueOrGreen, _mm_slli_epi32(blueOrGreen, 16)), 16);
    // 0.16333333f is 49/300 less 7e-9: below 1531 its products truncate as
    // those of 342532 / 2^21 do. The lanes hold s and 16 s, and one
    // multiply-add forms s * (4 + 16 * 21408).
    const Quad pairs = _mm_or_si128(s, _mm_slli_epi32(s, 20));
    return _mm_srli_epi32(_mm_madd_epi16(pairs, detail::lanes((21408u << 16) | 4u)), 21);
}

// Four pixels of the wind's plain path: each colour byte trunc(0.22499999f
// * its channel sum (at most 1020)) in double precision; the alpha bytes
// from `alpha`.
inline Quad windPixels(Quad sumBlueRed, Quad sumGreen, Quad alpha) {
    // 0.22499999f is 9/40 less 6e-9: below 1021 its products truncate as
    // those of 14744 / 2^16 do.
    const Quad scale = _mm_set1_epi16(14744);
    const Quad colour = _mm_or_si128(_mm_mulhi_epu16(sumBlueRed, scale),
                                     _mm_slli_epi32(_mm_mulhi_epu16(sumGreen, scale), 8));
    return _mm_or_si128(colour, _mm_and_si128(alpha, detail::lanes(0xFF000000u)));
}

#else

// Four 32-bit lanes; a pixel's lane is blue | green << 8 | red << 16 |
// alpha << 24.
struct Quad {
    uint32 lane[4];
};

namespace detail {

template <typename Lane>
inline Quad eachLane(Lane lane) {
    Quad result;
    for (int i = 0; i < 4; ++i) result.lane[i] = lane(i);
    return result;
}

inline uint32 byteOf(uint32 lane, int n) { return (lane >> (8 * n)) & 0xFF; }

template <typename Byte>
inline Quad eachByte(Byte byte) {
    return eachLane([&](int i) {
        uint32 lane = 0;
        for (int n = 0; n < 4; ++n) lane |= (static_cast<uint32>(byte(i, n)) & 0xFF) << (8 * n);
        return lane;
    });
}

inline uint32 pixelAt(const uint8* bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32>(bytes[3]) << 24;
}

}  // namespace detail

inline Quad zero() { return Quad{}; }

inline Quad load(const uint8* pixels) {
    return detail::eachLane([&](int i) { return detail::pixelAt(pixels + 4 * i); });
}

inline Quad loadPairs(const uint8* first, const uint8* second) {
    return detail::eachLane([&](int i) { return detail::pixelAt((i < 2 ? first : second - 8) + 4 * i); });
}

inline void store(uint8* pixels, Quad value) {
    for (int i = 0; i < 16; ++i) pixels[i] = static_cast<uint8>(detail::byteOf(value.lane[i / 4], i % 4));
}

inline Quad splat(const int32* values) {
    return detail::eachLane([&](int i) { return (static_cast<uint32>(values[i]) & 0xFF) * 0x01010101u; });
}

inline Quad quarterSum(Quad a, Quad b, Quad c, Quad d, Quad s) {
    return detail::eachByte([&](int i, int n) {
        const uint32 sum = (detail::byteOf(a.lane[i], n) >> 2) + (detail::byteOf(b.lane[i], n) >> 2) +
                           (detail::byteOf(c.lane[i], n) >> 2) + (detail::byteOf(d.lane[i], n) >> 2);
        const uint32 subtrahend = detail::byteOf(s.lane[i], n);
        return sum > subtrahend ? sum - subtrahend : 0;
    });
}

inline Quad meanCooled(Quad a, Quad b, Quad c, Quad d, Quad t) {
    return detail::eachByte([&](int i, int n) {
        const uint32 mean = (detail::byteOf(a.lane[i], n) + detail::byteOf(b.lane[i], n) +
                             detail::byteOf(c.lane[i], n) + detail::byteOf(d.lane[i], n)) >>
                            2;
        const uint32 cooling = detail::byteOf(t.lane[i], n);
        return mean >= cooling ? mean - cooling : mean;
    });
}

inline Quad withAlpha(Quad colour, Quad alpha) {
    return detail::eachLane([&](int i) { return (colour.lane[i] & 0x00FFFFFFu) | (alpha.lane[i] & 0xFF000000u); });
}

inline Quad brightest(Quad pixels) {
    return detail::eachLane([&](int i) {
        const uint32 p = pixels.lane[i];
        return std::max({detail::byteOf(p, 0), detail::byteOf(p, 1), detail::byteOf(p, 2)});
    });
}

inline Quad greyPixels(Quad level, Quad alpha, const int32* cooling) {
    return detail::eachLane([&](int i) {
        const auto m = static_cast<int32>(level.lane[i]);
        const int32 t = cooling[(i + 1) / 2];
        const auto grey = static_cast<uint32>(m >= t ? m - t : m);
        return grey * 0x010101u | (alpha.lane[i] & 0xFF000000u);
    });
}

inline Quad blueRed(Quad pixels) {
    return detail::eachLane([&](int i) { return pixels.lane[i] & 0x00FF00FFu; });
}

inline Quad green(Quad pixels) {
    return detail::eachLane([&](int i) { return detail::byteOf(pixels.lane[i], 1); });
}

inline Quad loadWords(const uint32* words) {
    Quad result;
    std::memcpy(result.lane, words, sizeof result.lane);
    return result;
}

inline void storeWords(uint32* words, Quad value) { std::memcpy(words, value.lane, sizeof value.lane); }

inline Quad add(Quad a, Quad b) {
    return detail::eachLane([&](int i) {
        const uint32 low = (a.lane[i] + b.lane[i]) & 0xFFFFu;
        const uint32 high = ((a.lane[i] >> 16) + (b.lane[i] >> 16)) & 0xFFFFu;
        return low | high << 16;
    });
}

inline Quad smokeLevel(Quad sumBlueRed, Quad sumGreen) {
    return detail::eachLane([&](int i) {
        const uint32 s = std::max({sumBlueRed.lane[i] & 0xFFFFu, sumBlueRed.lane[i] >> 16, sumGreen.lane[i]});
        return static_cast<uint32>(static_cast<double>(0.16333333f) * s);
    });
}

inline Quad windPixels(Quad sumBlueRed, Quad sumGreen, Quad alpha) {
    const auto scaled = [](uint32 sum) { return static_cast<uint32>(static_cast<double>(0.9f / 4.0f) * sum); };
    return detail::eachLane([&](int i) {
        return scaled(sumBlueRed.lane[i] & 0xFFFFu) | scaled(sumGreen.lane[i]) << 8 |
               scaled(sumBlueRed.lane[i] >> 16) << 16 | (alpha.lane[i] & 0xFF000000u);
    });
}

#endif

}  // namespace pixelquad
