// The spectrum of a stream of audio at the instants of the pulses, as the
// host's analyser gives it for a whole clip: the same mono mix, the same
// window centred on each pulse, the same gain carried from pulse to pulse.
//
// Audio arrives in pieces; the frames a pulse's window may still read are
// kept in one buffer, made when the format is known and grown only when a
// piece is longer than any before. Not shared: the streaming thread.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/analysis/SpectrumAnalyzer.h"

namespace gstpyrewick {

class StreamSpectrum {
public:
    StreamSpectrum(int sampleRate, int channels);

    StreamSpectrum(const StreamSpectrum&) = delete;
    StreamSpectrum& operator=(const StreamSpectrum&) = delete;

    // Frames after a pulse's instant that its window reads: the audio that
    // must have arrived before the pulse can be analysed.
    int LookaheadFrames() const;

    // Forgets the audio; the next piece starts at frame `frame` of the
    // stream (frame 0 at running time 0). The gain carries on.
    void Restart(int64_t frame);
    // The frame the next piece is expected to start at.
    int64_t EndFrame() const { return start_ + static_cast<int64_t>(mono_.size()); }

    // Appends interleaved frames, 16-bit or float, mixed down to mono.
    void Append(std::span<const int16_t> samples);
    void Append(std::span<const float> samples);

    // The levels of the pulse whose instant is frame `centre` of the stream.
    // Frames that have not arrived, or were forgotten, count as silence.
    // Pulses are asked for in order; frames before this pulse's window are
    // dropped once room is needed.
    host::BandLevels LevelsAt(int64_t centre);

private:
    // Room for `frames` more, dropping what no later pulse reads.
    float* MakeRoom(size_t frames);

    int channels_;
    host::BandAnalyzer bands_;
    host::AutoGain gain_;
    std::vector<float> mono_;
    int64_t start_ = 0;     // stream frame of mono_[0]
    int64_t keepFrom_ = 0;  // first stream frame a later pulse may read
};

}  // namespace gstpyrewick
