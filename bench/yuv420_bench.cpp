// A video frame made from the window's 276 x 116 picture, per frame, as
// the renders hand them to the encoder: planar 4:2:0 at the default zoom
// (2), at the odd zoom of --size square (3), and at --size 1080p (6), next
// to the nearest-neighbour enlargement into a 32-bit frame of the same size
// that the frames used to be sent as.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "host/video/FrameLayout.h"
#include "host/video/Yuv420Frames.h"

namespace {

constexpr int kWidth = 276;
constexpr int kHeight = 116;

std::vector<uint32_t> Picture() {
    std::vector<uint32_t> picture(static_cast<size_t>(kWidth) * kHeight);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint32_t>(i * 2654435761u);
    return picture;
}

host::FrameLayout Layout(int zoom, host::FrameSize size) {
    return size.width == 0 ? host::ZoomLayout(kWidth, kHeight, zoom)
                           : host::SizedLayout(kWidth, kHeight, size, 0xFF000000, {});
}

void Yuv420Frame(benchmark::State& state, int zoom, host::FrameSize size) {
    const host::FrameLayout layout = Layout(zoom, size);
    const std::vector<uint32_t> picture = Picture();
    host::Yuv420Frames frames(layout, kWidth, kHeight);
    std::vector<uint8_t> frame = host::ToYuv420(layout.Background(), layout.width, layout.height);
    for (auto _ : state) {
        frames.Place(picture, frame);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}

void EnlargedFrame(benchmark::State& state, int zoom, host::FrameSize size) {
    const host::FrameLayout layout = Layout(zoom, size);
    const std::vector<uint32_t> picture = Picture();
    std::vector<uint32_t> frame = layout.Background();
    for (auto _ : state) {
        layout.Place(picture, kWidth, kHeight, frame);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK_CAPTURE(Yuv420Frame, Zoom2, 2, host::FrameSize{})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Yuv420Frame, Square, 0, host::FrameSize{1080, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Yuv420Frame, Full1080p, 0, host::FrameSize{1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(EnlargedFrame, Zoom2, 2, host::FrameSize{})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(EnlargedFrame, Full1080p, 0, host::FrameSize{1920, 1080})->Unit(benchmark::kMicrosecond);

}  // namespace
