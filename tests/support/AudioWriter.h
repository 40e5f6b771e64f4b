// Writes audio files with libsndfile, an encoder independent of the
// program's decoder, so that the tests' fixtures do not come from the code
// they check.
#pragma once

#include <cstdint>
#include <string>

#include "host/audio/AudioClip.h"

namespace test {

// Writes the first `maxFrames` frames of `clip` (all of them when it is
// shorter, or when maxFrames is negative) to `path` as `format`, a
// libsndfile SF_FORMAT_* container and encoding such as
// SF_FORMAT_WAV | SF_FORMAT_FLOAT. Samples beyond -1..1 are clipped for the
// integer encodings.
//
// On failure returns false, sets *error to "PATH: reason" and leaves no
// file behind. Any thread.
bool WriteAudioFile(const std::string& path, const host::AudioClip& clip, int format, int64_t maxFrames,
                    std::string* error);

}  // namespace test
