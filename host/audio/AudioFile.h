// Audio files through ffmpeg's libraries (libavformat, libavcodec,
// libswresample): the decoder behind every command's AUDIO argument. The
// libraries are those of the decoder module (host/audio/DecoderModule.h),
// loaded on the first call.
//
// Formats: whatever the installed libraries probe and decode (WAV, AIFF,
// FLAC, Ogg Vorbis, Opus, MP3, M4A/AAC, ALAC, WMA, the sound of a video
// file and more), at any channel count and at sample rates from 1 kHz to
// 1.536 MHz, decoded to floats at the file's own rate and channels.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/audio/AudioClip.h"
#include "host/audio/AudioStream.h"

namespace host {

// Opens the file at `path`, or standard input for "-", and decodes its
// first block, so that a file with no audio in it fails here. The stream
// is named after the path ("standard input" for "-").
//
// On failure returns null and sets *error to one line without a trailing
// newline, "NAME: reason" (missing, not a regular file, unknown or
// unsupported format, no audio, a sample rate outside that range; "cannot
// decode audio: ..." when the decoder module cannot be loaded). Reading
// later fails (AudioStream::Failed) on damaged data, and at the end of a
// file that holds fewer frames than its header announces (cut short);
// lossy streams may fall a few codec frames short of the count. The decoding
// libraries' own messages are silenced. The thread that reads it.
std::unique_ptr<AudioStream> OpenAudioFile(const std::string& path, std::string* error);

// Decodes the whole file, or its first `maxMicros` microseconds when that
// is positive (FramesForMicros), into a clip. nullopt with *error set on
// any failure above, and when it does not fit in memory.
std::optional<AudioClip> LoadAudioFile(const std::string& path, int64_t maxMicros, std::string* error);

}  // namespace host
