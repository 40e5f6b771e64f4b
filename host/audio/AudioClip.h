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

// The clip mixed down to one channel, the mean of its channels. Any thread.
std::vector<float> MixToMono(const AudioClip& clip);

}  // namespace host
