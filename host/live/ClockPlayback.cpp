// A playback without sound: the position follows the system clock.
#include <algorithm>
#include <chrono>
#include <mutex>

#include "host/live/PlaybackBase.h"

namespace host {
namespace {

class ClockPlayback final : public PlaybackBase {
public:
    ClockPlayback(int sampleRate, int64_t frames) : PlaybackBase(sampleRate, frames), anchorTime_(Now()) {}

    int64_t PositionFrames() override {
        std::lock_guard<std::mutex> guard(mutex_);
        return PositionLocked();
    }

    void SetPaused(bool paused) override {
        std::lock_guard<std::mutex> guard(mutex_);
        Anchor(PositionLocked());
        paused_ = paused;
    }

    void SeekTo(int64_t frame) override {
        std::lock_guard<std::mutex> guard(mutex_);
        Anchor(std::clamp<int64_t>(frame, 0, frames_));
    }

private:
    static int64_t Now() {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    }

    int64_t PositionLocked() const {
        if (paused_) return anchorFrame_;
        const int64_t played = (Now() - anchorTime_) * sampleRate_ / 1'000'000;
        return std::min(frames_, anchorFrame_ + played);
    }

    void Anchor(int64_t frame) {
        anchorFrame_ = frame;
        anchorTime_ = Now();
    }

    int64_t anchorFrame_ = 0;
    int64_t anchorTime_;
};

}  // namespace

std::unique_ptr<Playback> MakeClockPlayback(int sampleRate, int64_t frames) {
    return std::make_unique<ClockPlayback>(sampleRate, frames);
}

}  // namespace host
