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
    return (micros * sampleRate + kMicrosPerSecond - 1) / kMicrosPerSecond;
}

std::vector<float> MixToMono(const AudioClip& clip) {
    const int64_t frames = clip.FrameCount();
    std::vector<float> mono(static_cast<size_t>(frames));
    if (clip.channels == 1) {
        mono.assign(clip.samples.begin(), clip.samples.begin() + frames);
        return mono;
    }
    const float scale = 1.0f / static_cast<float>(clip.channels);
    const float* in = clip.samples.data();
    for (int64_t frame = 0; frame < frames; ++frame) {
        float sum = 0.0f;
        for (int channel = 0; channel < clip.channels; ++channel) sum += *in++;
        mono[static_cast<size_t>(frame)] = sum * scale;
    }
    return mono;
}

}  // namespace host
