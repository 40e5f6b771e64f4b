// SoundTrack: the audio of a video, streamed to the encoder as raw 32-bit
// float samples on a socket while the pictures are rendered, cut to the
// video's length, so that no copy of the whole sound is kept anywhere.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host/video/FrameSender.h"

namespace host {

class SoundTrack {
public:
    SoundTrack() = default;
    // Stops sending.
    ~SoundTrack();
    SoundTrack(const SoundTrack&) = delete;
    SoundTrack& operator=(const SoundTrack&) = delete;

    // Prepares a track of `frames` frames of `channels` interleaved
    // channels at `sampleRate`. False with *error set otherwise. All calls:
    // the thread that renders.
    bool Open(int sampleRate, int channels, int64_t frames, std::string* error);

    int SampleRate() const { return sampleRate_; }
    int Channels() const { return channels_; }
    // The socket end the encoder reads from, until EncoderStarted.
    int EncoderEnd() const { return encoderEnd_; }
    // Closes our copy of the encoder's end once the encoder holds it.
    void EncoderStarted();

    // Frames still to send.
    int64_t FramesWanted() const { return wanted_; }
    // Queues the frames of `samples` that the track still wants. False once
    // the encoder stopped reading or an interrupt was caught.
    bool Push(std::span<const float> samples);
    // Ends the track once what is queued is sent, without waiting: the
    // encoder may need the end of its pictures to take the rest.
    void End();

private:
    int sampleRate_ = 0;
    int channels_ = 0;
    int64_t wanted_ = 0;
    int encoderEnd_ = -1;
    bool failed_ = false;
    std::unique_ptr<FrameSender> sender_;
};

}  // namespace host
