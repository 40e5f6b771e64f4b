// The processor probe and the two-pixel block average of the effects' MMX
// paths. On x86 with MMX the average is four 64-bit loads, one 64-bit store
// and a handful of MMX instructions; elsewhere it is the same formula in
// plain code, byte for byte.
#include "engine/blurtest.h"

#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif
#if defined(__MMX__)
#include <mmintrin.h>
#endif

int hasmmx() {
#if defined(__i386__) || defined(__x86_64__)
    constexpr unsigned kMMXBit = 1u << 23;
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return 0;
    return (edx & kMMXBit) != 0 ? 1 : 0;
#else
    return 0;
#endif
}

#if defined(__MMX__)

namespace {

// Every byte of the 8 at `source` shifted right by 2. Shifting the whole
// 64-bit word lets each byte's top bits take two bits of its upper
// neighbour; the mask clears them.
inline __m64 Quarters(const void* source) {
    __m64 value;
    std::memcpy(&value, source, sizeof value);
    return _mm_and_si64(_mm_srli_si64(value, 2), _mm_set1_pi8(0x3F));
}

}  // namespace

void bblockavg4(void* destination, const void* a, const void* b, const void* c, const void* d, int32 sub1,
                int32 sub2) {
    const char first = static_cast<char>(sub1 & 0xFF);
    const char second = static_cast<char>(sub2 & 0xFF);
    const __m64 factor = _mm_set_pi8(second, second, second, second, first, first, first, first);
    // Each quarter is at most 63, so the sum of four never leaves its byte
    // and 16-bit lanes add the bytes as well as 8-bit ones would.
    const __m64 sum =
        _mm_add_pi16(_mm_add_pi16(Quarters(a), Quarters(b)), _mm_add_pi16(Quarters(c), Quarters(d)));
    const __m64 result = _mm_subs_pu8(sum, factor);
    std::memcpy(destination, &result, sizeof result);
    // The callers use floating point between calls.
    _mm_empty();
}

#else

void bblockavg4(void* destination, const void* a, const void* b, const void* c, const void* d, int32 sub1,
                int32 sub2) {
    const auto* pa = static_cast<const uint8*>(a);
    const auto* pb = static_cast<const uint8*>(b);
    const auto* pc = static_cast<const uint8*>(c);
    const auto* pd = static_cast<const uint8*>(d);
    uint8 result[8];
    for (int n = 0; n < 8; ++n) {
        const int sum = (pa[n] >> 2) + (pb[n] >> 2) + (pc[n] >> 2) + (pd[n] >> 2);
        const int subtrahend = (n < 4 ? sub1 : sub2) & 0xFF;
        result[n] = static_cast<uint8>(sum > subtrahend ? sum - subtrahend : 0);
    }
    std::memcpy(destination, result, sizeof result);
}

#endif
