// Audio arriving through a named pipe as raw PCM from another program, such
// as MPD's `fifo` output: a Capture, like a capture device's.
//
// The pipe is held open for reading and writing, so a writer may come and go
// as it likes: when none writes, the sound is silence, and the next writer's
// audio is heard as it comes. Nothing here depends on SDL.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/live/AudioDevices.h"

namespace host {

// Raw PCM as MPD writes it: interleaved frames in the machine's byte order.
struct PcmFormat {
    enum class Sample { Int16, Int24In32, Int32, Float };
    int sampleRate = 44100;
    Sample sample = Sample::Int16;
    int channels = 2;

    int BytesPerFrame() const;
};

// MPD's own default, and the FIFO's unless --format names another.
inline constexpr const char* kMpdFifoFormat = "44100:16:2";

// Parses MPD's notation RATE:BITS:CHANNELS, BITS being 16, 24 (24 bits in
// each 32-bit word), 32 or f (32-bit float): "44100:16:2". Nullopt with
// *error set (one line) for anything else, a rate outside 1,000 ..
// 1,536,000 Hz or channels outside 1 .. 64. Any thread.
std::optional<PcmFormat> ParsePcmFormat(const std::string& text, std::string* error);

// Checks that `path` names a FIFO. False with *error set (one line naming
// it) when it is missing or something else. Any thread.
bool CheckFifo(const std::string& path, std::string* error);

// Opens the FIFO at `path` and starts reading it on a thread of its own.
// Null with *error set (one line) when it cannot be opened or is no FIFO.
std::unique_ptr<Capture> OpenFifoCapture(const std::string& path, const PcmFormat& format,
                                         std::string* error);

}  // namespace host
