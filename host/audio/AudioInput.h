// The audio a command works on: a file named on the command line, or the
// built-in demo song when none is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/audio/AudioClip.h"

namespace host {

// Loads the file at `path` (LoadAudioFile), or makes the demo song when
// `path` is empty. A positive `maxMicros` limits the length, and sets the
// demo's; otherwise the demo lasts kDemoLengthMicros. On failure returns
// nullopt with *error set to one line naming the file. Call it before
// starting threads that write to standard error (see LoadAudioFile).
std::optional<AudioClip> LoadAudioInput(const std::string& path, int64_t maxMicros, std::string* error);

}  // namespace host
