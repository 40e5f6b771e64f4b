// The smoke and wind blurs and the smoke's cooling table. The rows are
// composed by BlurRows (blurrows.h): eight pixels at a time with AVX2 where
// the processor has it, else four at a time with SSE2 or plain code.
#include <cstdlib>

#include "engine/SpectrumView.h"
#include "engine/blurrows.h"
#include "engine/blurs_avx2.h"
#include "engine/pixelquad.h"

static_assert(kBlurWidth == kFrameWidth && kBlurHeight == kFrameHeight);

namespace {

BlurFrame frameOf(const BBitmap* back, BBitmap* front, bool mmx) {
    return {static_cast<const uint8*>(back->Bits()), static_cast<uint8*>(front->Bits()), back->BytesPerRow(),
            mmx};
}

#if defined(PYREWICK_AVX2_BLURS)
bool eightPixelRows() {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}
#endif

void smoke(const BlurFrame& frame, const int32 (*table)[kBlurWidth], int32 counter) {
#if defined(PYREWICK_AVX2_BLURS)
    if (eightPixelRows()) return blurs_avx2::Smoke(frame, table, counter);
#endif
    BlurRows<Quad>::Smoke(frame, table, counter);
}

void wind(const BlurFrame& frame) {
#if defined(PYREWICK_AVX2_BLURS)
    if (eightPixelRows()) return blurs_avx2::Wind(frame);
#endif
    BlurRows<Quad>::Wind(frame);
}

}  // namespace

void SpectrumView::SmokeBlur() {
    smoke(frameOf(backBitmap, frontBitmap, useMMX), smokeTable, smokeCounter);
    smokeCounter = smokeCounter == 118 ? 1 : smokeCounter + 1;
}

void SpectrumView::CircleBlur() {
    wind(frameOf(backBitmap, frontBitmap, useMMX));
}

void SpectrumView::SetUpSmokeTable() {
    smokeCounter = 0;
    for (auto& row : smokeTable) {
        for (int32& entry : row) entry = std::rand() % 30;
    }
}
