// The audio decoder module, libpyrewick_decoder.so (host/decoder): ffmpeg's
// libraries behind OpenAudioFile, in a library of their own that the program
// loads on the first file it decodes, so that a run that decodes none does
// not load them and their hundred dependencies at start-up.
//
// The module exports one function, the entry. It is built from the same
// tree as the program and installed beside its other private libraries, so
// both see the same AudioStream.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/audio/AudioClip.h"
#include "host/audio/AudioStream.h"

namespace host {

inline constexpr char kDecoderModuleFile[] = "libpyrewick_decoder.so";
inline constexpr char kDecoderEntryName[] = "pyrewick_open_decoder";

// The entry: opens `url` ("file:PATH", or "pipe:0" for standard input; `file`
// tells which) as the stream `name` and decodes its first block. Returns a
// new stream that the caller owns, or null with *error set to one line,
// "NAME: reason". The thread that reads it.
using DecoderEntry = AudioStream* (*)(const std::string& name, const std::string& url, bool file,
                                      std::string* error);

// LoadAudioFile through `entry` in place of the module's: for a program that
// carries the decoder itself (the audio fuzzer).
std::optional<AudioClip> LoadAudioFileWith(DecoderEntry entry, const std::string& path, int64_t maxMicros,
                                           std::string* error);

}  // namespace host
