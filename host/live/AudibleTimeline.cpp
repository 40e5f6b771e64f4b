#include "host/live/AudibleTimeline.h"

#include <algorithm>

namespace host {

AudibleTimeline::AudibleTimeline(int sampleRate, int64_t start) : sampleRate_(sampleRate), initial_(start) {}

void AudibleTimeline::Add(int64_t heardAt, int64_t start, int64_t frames, bool advancing) {
    buffers_[next_] = {heardAt, start, frames, advancing};
    next_ = (next_ + 1) % kKept;
    count_ = std::min(count_ + 1, kKept);
}

int64_t AudibleTimeline::PositionAt(int64_t now) const {
    // Newest first: the latest buffer that has begun to sound.
    for (size_t i = 0; i < count_; ++i) {
        const Buffer& buffer = buffers_[(next_ + kKept - 1 - i) % kKept];
        if (buffer.heardAt > now) continue;
        if (!buffer.advancing) return buffer.start;
        const int64_t played = (now - buffer.heardAt) * sampleRate_ / 1'000'000;
        return buffer.start + std::min(played, buffer.frames);
    }
    // Nothing heard yet: the oldest buffer kept tells where sound will start.
    if (count_ == 0) return initial_;
    return buffers_[(next_ + kKept - count_) % kKept].start;
}

}  // namespace host
