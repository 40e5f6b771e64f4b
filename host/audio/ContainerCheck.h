// ContainerCheck: notices audio files that end before their own structure
// says they should. The decoding libraries quietly play what is left of a
// cut Ogg file (its last page gives the length they report); a cut file is
// an error for us, so we look for ourselves, and say what is cut in WAV and
// AIFF too.
#pragma once

#include <optional>
#include <string>

namespace host {

// Looks at the container of the file at `path`: a RIFF WAVE or AIFF whose
// sample chunk runs past the end of the file, or an Ogg stream whose last
// page is incomplete or not marked as the end of the stream. Returns the
// reason ("truncated: ..."), or nullopt when the file looks whole or is of
// another kind. Any thread.
std::optional<std::string> FindTruncation(const std::string& path);

}  // namespace host
