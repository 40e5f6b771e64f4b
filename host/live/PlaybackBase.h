// What both playbacks share: the buffer they play, its rate and length,
// the end, and whether it is paused, under the lock that also guards their
// own position state. Lock order: this lock, then the buffer's.
#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "host/live/AudioDevices.h"

namespace host {

class PlaybackBase : public Playback {
public:
    explicit PlaybackBase(PlayBuffer& buffer) : buffer_(buffer), sampleRate_(buffer.SampleRate()) {}

    int64_t FrameCount() override { return buffer_.Length(); }
    int SampleRate() const override { return sampleRate_; }
    bool CanSeek() const override { return buffer_.CanSeek(); }
    bool Paused() override {
        std::lock_guard<std::mutex> guard(mutex_);
        return paused_;
    }
    bool Ended() override {
        const int64_t end = buffer_.EndFrame();
        return end >= 0 && PositionFrames() >= end;
    }
    void SeekTo(int64_t frame) override {
        if (!buffer_.CanSeek()) return;
        std::lock_guard<std::mutex> guard(mutex_);
        const int64_t length = buffer_.Length();
        const int64_t ahead = std::max<int64_t>(0, frame);
        const int64_t target = length >= 0 ? std::min(ahead, length) : ahead;
        buffer_.Seek(target);
        MoveTo(target);
    }

protected:
    // The position held back to the end once it is known.
    int64_t WithinEnd(int64_t frame) {
        const int64_t end = buffer_.EndFrame();
        return end >= 0 ? std::min(frame, end) : frame;
    }
    // Where the playback goes on after a seek; locked.
    virtual void MoveTo(int64_t frame) = 0;

    PlayBuffer& buffer_;
    const int sampleRate_;
    std::mutex mutex_;
    bool paused_ = false;
};

}  // namespace host
