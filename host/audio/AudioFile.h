// Audio files through libsndfile: the loader behind every command's AUDIO
// argument and the writer of the temporary sound track handed to ffmpeg.
//
// Formats: whatever the installed libsndfile decodes (WAV, AIFF, FLAC, Ogg
// Vorbis, Opus, MP3 and more), at any channel count and at sample rates
// from 1 kHz to 1.536 MHz.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/audio/AudioClip.h"

namespace host {

// Decodes the file at `path` into a clip named after the path. A positive
// `maxMicros` stops decoding after that much audio (FramesForMicros); 0
// decodes everything.
//
// On failure returns nullopt and sets *error to one line without a trailing
// newline, "PATH: reason" (missing, not a regular file, unknown or
// unsupported format, a sample rate outside that range, truncated or corrupt
// data, too large for memory).
// Any thread, but standard error is pointed at /dev/null while it decodes
// (the MP3 decoder beneath libsndfile prints warnings there), so call it
// while no other thread has anything to say on standard error.
std::optional<AudioClip> LoadAudioFile(const std::string& path, int64_t maxMicros, std::string* error);

// Writes the first `maxFrames` frames of `clip` (all of them when it is
// shorter, or when maxFrames is negative) to `path` as `format`, a
// libsndfile SF_FORMAT_* container and encoding such as
// SF_FORMAT_WAV | SF_FORMAT_FLOAT. Samples beyond -1..1 are clipped for the
// integer encodings.
//
// On failure returns false, sets *error to "PATH: reason" and leaves no
// file behind. Any thread.
bool WriteAudioFile(const std::string& path, const AudioClip& clip, int format, int64_t maxFrames,
                    std::string* error);

}  // namespace host
