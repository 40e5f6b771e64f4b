// AudioClip: a piece of audio held in memory, decoded from a file or
// synthesised, and the few operations every consumer needs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct AudioClip {
    // What the clip came from, for messages: the file's path or "demo".
    std::string name;
    int sampleRate = 0;
    int channels = 0;
    // Interleaved frames, nominally in -1..1.
    std::vector<float> samples;

    int64_t FrameCount() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
    // Length in microseconds, rounded down.
    int64_t DurationMicros() const;
};

// Frames covering `micros` microseconds at `sampleRate`, rounded up, so a
// cut at that length keeps every sample that starts before it. Any thread.
int64_t FramesForMicros(int64_t micros, int sampleRate);

// The clip mixed down to one channel, the mean of its channels (MixFrame).
// Any thread.
std::vector<float> MixToMono(const AudioClip& clip);

// One frame of `channels` samples (frame[0] .. frame[channels - 1], a
// pointer or anything indexed alike), each made a float by `toFloat`, mixed
// down to mono: the channels summed in order, then scaled by 1 / channels;
// one channel is taken as it is. The same rule for a clip and for audio that
// arrives piece by piece. Any thread.
template <typename Frame, typename ToFloat>
float MixFrame(const Frame& frame, int channels, ToFloat toFloat) {
    if (channels == 1) return toFloat(frame[0]);
    float sum = 0.0f;
    for (int channel = 0; channel < channels; ++channel) sum += toFloat(frame[channel]);
    return sum * (1.0f / static_cast<float>(channels));
}

}  // namespace host
