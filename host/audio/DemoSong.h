// The built-in demo song: a 15-second piece at 128 beats per minute with a
// bass line, chords, an arpeggio, drums, cymbals and a sine sweep from
// 40 Hz to 16 kHz, so every band and every display mode has something to
// show without an audio file. Synthesised in code, the same on every run.
#pragma once

#include <cstdint>
#include <memory>

#include "host/audio/AudioClip.h"
#include "host/audio/AudioStream.h"

namespace host {

inline constexpr int kDemoSampleRate = 44100;
inline constexpr int kDemoChannels = 2;
inline constexpr int64_t kDemoLengthMicros = 15'000'000;

// Synthesises `micros` microseconds of the demo (rounded up to a whole
// frame), stereo at 44.1 kHz, named "demo". Longer requests repeat the
// piece sample for sample. The first frames are the same whatever length is
// asked for. Samples stay within -1..1. Any thread.
AudioClip MakeDemoSong(int64_t micros = kDemoLengthMicros);

// The same frames as MakeDemoSong(micros), as a stream that holds one piece
// in memory whatever its length. Any thread.
std::unique_ptr<AudioStream> MakeDemoStream(int64_t micros);

}  // namespace host
