// A playback without sound: the position follows the system clock, and the
// buffer is told what has been played so that it decodes on.
#include <mutex>

#include "host/live/PlaybackBase.h"
#include "host/live/SteadyClock.h"

namespace host {
namespace {

class ClockPlayback final : public PlaybackBase {
public:
    explicit ClockPlayback(PlayBuffer& buffer) : PlaybackBase(buffer), anchorTime_(SteadyMicros()) {}

    int64_t PositionFrames() override {
        std::lock_guard<std::mutex> guard(mutex_);
        const int64_t position = PositionLocked();
        buffer_.Release(position);
        return position;
    }

    void SetPaused(bool paused) override {
        std::lock_guard<std::mutex> guard(mutex_);
        Anchor(PositionLocked());
        paused_ = paused;
    }

private:
    int64_t PositionLocked() {
        if (paused_) return anchorFrame_;
        return WithinEnd(anchorFrame_ + (SteadyMicros() - anchorTime_) * sampleRate_ / 1'000'000);
    }

    void MoveTo(int64_t frame) override { Anchor(frame); }

    void Anchor(int64_t frame) {
        anchorFrame_ = frame;
        anchorTime_ = SteadyMicros();
    }

    int64_t anchorFrame_ = 0;
    int64_t anchorTime_;
};

}  // namespace

std::unique_ptr<Playback> MakeClockPlayback(PlayBuffer& buffer) {
    return std::make_unique<ClockPlayback>(buffer);
}

}  // namespace host
