// The smoke and wind blurs and the smoke's cooling table. The rows are
// composed by BlurRows: eight pixels at a time with AVX2 where the
// processor has it, else four at a time with SSE2 or plain code.
#include <cstdlib>

#include "engine/BlurRows.h"
#include "engine/PixelQuad.h"
#include "engine/SpectrumView.h"
#include "engine/blurs_avx2.h"

static_assert(kBlurWidth == kFrameWidth && kBlurHeight == kFrameHeight);

namespace {

BlurFrame FrameOf(const BBitmap* back, BBitmap* front, bool mmx) {
    return {static_cast<const uint8*>(back->Bits()), static_cast<uint8*>(front->Bits()), back->BytesPerRow(),
            mmx};
}

#if defined(PYREWICK_AVX2_BLURS)
bool EightPixelRows() {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}
#endif

void Smoke(const BlurFrame& frame, const int32 (*table)[kBlurWidth], int32 counter) {
#if defined(PYREWICK_AVX2_BLURS)
    if (EightPixelRows()) return blurs_avx2::Smoke(frame, table, counter);
#endif
    BlurRows<PixelQuad>::Smoke(frame, table, counter);
}

void Wind(const BlurFrame& frame) {
#if defined(PYREWICK_AVX2_BLURS)
    if (EightPixelRows()) return blurs_avx2::Wind(frame);
#endif
    BlurRows<PixelQuad>::Wind(frame);
}

}  // namespace

void SpectrumView::SmokeBlur() {
    Smoke(FrameOf(backBitmap, frontBitmap, useMMX), smokeTable, smokeCounter);
    smokeCounter = smokeCounter == 118 ? 1 : smokeCounter + 1;
}

void SpectrumView::CircleBlur() {
    Wind(FrameOf(backBitmap, frontBitmap, useMMX));
}

void SpectrumView::SetUpSmokeTable() {
    smokeCounter = 0;
    for (auto& row : smokeTable) {
        for (int32& entry : row) entry = std::rand() % 30;
    }
}
