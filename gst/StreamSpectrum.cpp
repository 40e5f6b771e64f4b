/*
 * Mixes interleaved audio to mono as it arrives and measures band levels around requested stream
 * frames. The buffer holds the stream from start_ on, so a stream frame becomes a buffer offset by
 * subtracting start_. LevelsAt only moves keepFrom_ forward; the dropping itself waits for an
 * append that would outgrow the buffer.
 */
#include "gst/StreamSpectrum.h"

#include <algorithm>

#include "host/audio/AudioClip.h"

namespace gstpyrewick {

namespace {

// The host decoder's scale for 16-bit samples (libswresample's), so a WAV
// decoded here and by the host gives the same floats.
constexpr float kInt16Scale = 1.0f / 32768.0f;

}  // namespace

StreamSpectrum::StreamSpectrum(int sampleRate, int channels) : channels_(channels), bands_(sampleRate) {
    // Several windows, so that ordinary pieces never make it grow.
    mono_.reserve(static_cast<size_t>(bands_.WindowFrames()) * 4);
}

// The window begins length / 2 before the centre, so an odd length leaves the larger part after
// it: 5 frames are 2 before and 3 from the centre on.
int StreamSpectrum::LookaheadFrames() const {
    const int length = bands_.WindowFrames();
    return length - length / 2;
}

void StreamSpectrum::Restart(int64_t frame) {
    mono_.clear();
    start_ = frame;
    keepFrom_ = frame;
}

float* StreamSpectrum::MakeRoom(size_t frames) {
    if (mono_.size() + frames > mono_.capacity() && keepFrom_ > start_) {
        // keepFrom_ may lie past the audio that has arrived; the min then empties the buffer, and
        // EndFrame stays the same.
        const size_t drop = std::min(mono_.size(), static_cast<size_t>(keepFrom_ - start_));
        mono_.erase(mono_.begin(), mono_.begin() + static_cast<std::ptrdiff_t>(drop));
        start_ += static_cast<int64_t>(drop);
    }
    const size_t old = mono_.size();
    mono_.resize(old + frames);
    return mono_.data() + old;
}

void StreamSpectrum::Append(std::span<const int16_t> samples) {
    const size_t frames = samples.size() / static_cast<size_t>(channels_);
    float* out = MakeRoom(frames);
    const int16_t* in = samples.data();
    for (size_t frame = 0; frame < frames; ++frame, in += channels_)
        out[frame] = host::MixFrame(in, channels_, [](int16_t sample) { return sample * kInt16Scale; });
}

void StreamSpectrum::Append(std::span<const float> samples) {
    const size_t frames = samples.size() / static_cast<size_t>(channels_);
    float* out = MakeRoom(frames);
    const float* in = samples.data();
    for (size_t frame = 0; frame < frames; ++frame, in += channels_)
        out[frame] = host::MixFrame(in, channels_, [](float sample) { return sample; });
}

host::BandLevels StreamSpectrum::LevelsAt(int64_t centre) {
    // The max keeps the mark from moving back before the restart frame when an early pulse's
    // window begins ahead of it.
    keepFrom_ = std::max(keepFrom_, centre - bands_.WindowFrames() / 2);
    return gain_.Apply(bands_.Measure(mono_, centre - start_));
}

}  // namespace gstpyrewick
