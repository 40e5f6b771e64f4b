// SoundTrack: the audio of a video, cut to the video's length and written
// to a temporary WAV file for the encoder to mux in.
#pragma once

#include <cstdint>
#include <string>

#include "host/audio/AudioClip.h"

namespace host {

class SoundTrack {
public:
    SoundTrack() = default;
    // Removes the file.
    ~SoundTrack();
    SoundTrack(const SoundTrack&) = delete;
    SoundTrack& operator=(const SoundTrack&) = delete;

    // Writes the first `micros` microseconds of `clip` (all of it when it is
    // shorter) as 32-bit float WAV in the system's temporary directory. False
    // with *error set otherwise. The thread that owns the object.
    bool Write(const AudioClip& clip, int64_t micros, std::string* error);

    // The file's path; empty before Write.
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace host
