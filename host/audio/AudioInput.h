// The audio a command works on: a file named on the command line ("-" for
// standard input), or the built-in demo song when none is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/audio/AudioStream.h"

namespace host {

// Opens the file at `path` (OpenAudioFile), or the demo song when `path` is
// empty. A positive `maxMicros` limits the length, and sets the demo's;
// otherwise the demo lasts kDemoLengthMicros. On failure returns null with
// *error set to one line naming the file.
std::unique_ptr<AudioStream> OpenAudioInput(const std::string& path, int64_t maxMicros, std::string* error);

}  // namespace host
