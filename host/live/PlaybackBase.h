// What both playbacks keep: the clip's length and rate, and whether it is
// paused, under the lock that also guards their own position state.
#pragma once

#include <cstdint>
#include <mutex>

#include "host/live/AudioDevices.h"

namespace host {

class PlaybackBase : public Playback {
public:
    PlaybackBase(int sampleRate, int64_t frames) : sampleRate_(sampleRate), frames_(frames) {}

    int64_t FrameCount() const override { return frames_; }
    int SampleRate() const override { return sampleRate_; }
    bool Paused() override {
        std::lock_guard<std::mutex> guard(mutex_);
        return paused_;
    }

protected:
    const int sampleRate_;
    const int64_t frames_;
    std::mutex mutex_;
    bool paused_ = false;
};

}  // namespace host
