/*
 * Converts between microseconds and frames in 64-bit integers, rounding lengths down and cuts up,
 * and averages interleaved channels into mono.
 */
#include "host/audio/AudioClip.h"

namespace host {

namespace {
constexpr int64_t kMicrosPerSecond = 1'000'000;
}

int64_t AudioClip::DurationMicros() const {
    if (sampleRate <= 0) return 0;
    return FrameCount() * kMicrosPerSecond / sampleRate;
}

int64_t FramesForMicros(int64_t micros, int sampleRate) {
    // Adding one less than the divisor rounds up: 1 microsecond at 44100 Hz gives 1,044,099 /
    // 1,000,000 = 1 frame.
    return (micros * sampleRate + kMicrosPerSecond - 1) / kMicrosPerSecond;
}

std::vector<float> MixToMono(const AudioClip& clip) {
    const int64_t frames = clip.FrameCount();
    std::vector<float> mono(static_cast<size_t>(frames));
    const float* in = clip.samples.data();
    for (size_t frame = 0; frame < mono.size(); ++frame, in += clip.channels)
        mono[frame] = MixFrame(in, clip.channels, [](float sample) { return sample; });
    return mono;
}

}  // namespace host
