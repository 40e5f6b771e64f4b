// The scaled copy that shows the display window's 276 x 116 content on the
// SDL screen each frame: at zoom 1, at zoom 3, and in full screen on a
// 1920 x 1080 display (six times, centred in the display's rows). A live
// zoom or full screen adds nothing per frame beyond this copy: the black
// around the picture is painted once, when the surface is made.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "kit/interface/PixelZoom.h"

namespace {

constexpr int32 kWidth = 276;
constexpr int32 kHeight = 116;

// `zoom` times into a surface `surfaceWidth` pixels wide, the picture
// starting at (originX, originY).
void ScaledCopy(benchmark::State& state, int32 zoom, int32 surfaceWidth, int32 surfaceHeight, int32 originX,
                int32 originY) {
    std::vector<uint32> content(static_cast<size_t>(kWidth) * kHeight);
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint32>(i * 2654435761u);
    std::vector<uint32> surface(static_cast<size_t>(surfaceWidth) * static_cast<size_t>(surfaceHeight));
    uint32* origin = surface.data() + static_cast<size_t>(originY) * static_cast<size_t>(surfaceWidth) +
                     static_cast<size_t>(originX);
    for (auto _ : state) {
        kit::ZoomNearest(content.data(), kWidth, kHeight, kWidth, zoom, origin,
                         static_cast<size_t>(surfaceWidth));
        benchmark::DoNotOptimize(surface.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kWidth) * kHeight * zoom * zoom * 4);
}

void BM_ScaledCopyZoom1(benchmark::State& state) {
    ScaledCopy(state, 1, kWidth, kHeight, 0, 0);
}
BENCHMARK(BM_ScaledCopyZoom1);

void BM_ScaledCopyZoom3(benchmark::State& state) {
    ScaledCopy(state, 3, 3 * kWidth, 3 * kHeight, 0, 0);
}
BENCHMARK(BM_ScaledCopyZoom3);

void BM_ScaledCopyFullScreen1920x1080(benchmark::State& state) {
    constexpr int32 kZoom = 6;  // the largest whole factor: 1920 / 276 and 1080 / 116
    ScaledCopy(state, kZoom, 1920, 1080, (1920 - kZoom * kWidth) / 2, (1080 - kZoom * kHeight) / 2);
}
BENCHMARK(BM_ScaledCopyFullScreen1920x1080);

}  // namespace
