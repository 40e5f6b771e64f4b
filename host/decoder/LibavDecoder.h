// The audio decoder module (host/audio/DecoderModule.h): audio files through
// ffmpeg's libraries (libavformat, libavcodec, libswresample), decoded to
// floats at the file's own rate and channels.
//
// Why a stream made here is safe in the program: its class derives from
// AudioStream, compiled here from the same header, so both agree on its
// layout. The module's code uses only AudioStream's inline members (its own
// hidden copies of the program's); the program's non-inline ones (Read,
// SeekTo) reach the decoder through the vtable, which lives here, and so does
// the deleting destructor: the module is never unloaded. Memory, exceptions
// (std::bad_alloc) and the observer's std::function go through the one
// shared C++ runtime. Nothing else is exported (decoder/exports.map), so
// neither side's symbols can stand in for the other's.
#pragma once

#include <string>

#include "host/audio/AudioStream.h"

// The entry, of type host::DecoderEntry.
extern "C" host::AudioStream* pyrewick_open_decoder(const std::string& name, const std::string& url,
                                                    bool file, std::string* error);
