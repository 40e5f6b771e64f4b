// The live commands' sound: a sound played on the audio output (or timed on
// the system clock when there is none), and audio captured from an input.
// The devices are SDL2's; this header includes no SDL header.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/live/PlayBuffer.h"

namespace host {

// A sound being played from a PlayBuffer. Every member may be called from
// any thread.
class Playback {
public:
    virtual ~Playback() = default;

    // The frame being heard now, output latency counted: from 0 up to the
    // end, which it reaches once the sound is over.
    virtual int64_t PositionFrames() = 0;
    // The length as far as it is known (PlayBuffer::Length), or -1.
    virtual int64_t FrameCount() = 0;
    // True once the last frame has been heard.
    virtual bool Ended() = 0;
    virtual int SampleRate() const = 0;
    // False for a pipe, which plays on whatever SeekTo asks.
    virtual bool CanSeek() const = 0;
    virtual bool Paused() = 0;
    virtual void SetPaused(bool paused) = 0;
    // Plays on from `frame`, clamped to the length where it is known.
    virtual void SeekTo(int64_t frame) = 0;
};

// Plays `buffer`, which must outlive the playback, on the default audio
// output from its first frame on, at once. Null with *error set (one line)
// when no output can be opened.
std::unique_ptr<Playback> OpenAudioOutput(PlayBuffer& buffer, std::string* error);

// A silent playback of `buffer` timed by the system clock, for when there is
// no audio output. Starts at once.
std::unique_ptr<Playback> MakeClockPlayback(PlayBuffer& buffer);

// Audio arriving from a capture device. Every member may be called from any
// thread.
class Capture {
public:
    virtual ~Capture() = default;

    // Fills `out` with the newest frames, mixed down to mono, oldest first;
    // zeros stand for frames before the first one captured.
    virtual void Latest(std::span<float> out) = 0;
    virtual int SampleRate() const = 0;
    virtual const std::string& DeviceName() const = 0;
};

// Sets SDL's audio options, and with `desktopMonitor` makes the sound
// server's default input the monitor of its default output (PulseAudio,
// PipeWire) unless the user chose one. It changes the process's settings
// and environment: call it first, before any other thread starts.
void PrepareAudio(bool desktopMonitor);

// Opens the capture device called `name`. With an empty name: the monitor of
// the default output when the sound server lists one, otherwise the default
// input (see PrepareAudio). Null with *error set (one line) when
// there is no such device or it cannot be opened.
std::unique_ptr<Capture> OpenAudioCapture(const std::string& name, std::string* error);

// The names of the capture devices, monitors of outputs included. Nullopt
// with *error set when the audio system cannot start.
std::optional<std::vector<std::string>> ListCaptureDevices(std::string* error);

}  // namespace host
