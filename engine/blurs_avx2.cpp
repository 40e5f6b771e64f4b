// The AVX2 build of the blurs' rows. This file alone is compiled for AVX2
// (see engine/CMakeLists.txt) and includes nothing else that emits code, so
// no AVX2 instruction leaks into code that runs on other processors.
#include "engine/blurs_avx2.h"

#if defined(PYREWICK_AVX2_BLURS)

#if !defined(__AVX2__)
#error "blurs_avx2.cpp must be compiled with AVX2 enabled on x86"
#endif

#include "engine/PixelOctet.h"

void blurs_avx2::Smoke(const BlurFrame& frame, const int32 (*table)[kBlurWidth], int32 counter) {
    BlurRows<PixelOctet>::Smoke(frame, table, counter);
}

void blurs_avx2::Wind(const BlurFrame& frame) {
    BlurRows<PixelOctet>::Wind(frame);
}

#endif
