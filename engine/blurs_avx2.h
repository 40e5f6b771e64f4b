// The blurs' rows eight pixels at a time (BlurRows<PixelOctet>), built with AVX2
// on x86, for the processors that have it. Declared only on x86.
#pragma once

#include "engine/BlurRows.h"

#if defined(__x86_64__) || defined(__i386__)
#define PYREWICK_AVX2_BLURS 1

namespace blurs_avx2 {

// BlurRows<PixelOctet>::Smoke and ::Wind. Call only where the processor supports
// AVX2 (__builtin_cpu_supports("avx2")); any thread.
void Smoke(const BlurFrame& frame, const int32 (*table)[kBlurWidth], int32 counter);
void Wind(const BlurFrame& frame);

}  // namespace blurs_avx2

#endif
