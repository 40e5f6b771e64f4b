// When each buffer handed to the audio output is heard, so the host can tell
// which frame of the clip sounds at any instant, across pauses and seeks.
// Not thread-safe: its owner guards it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace host {

class AudibleTimeline {
public:
    // Positions count frames at `sampleRate`; before any buffer is heard the
    // position is `start`.
    AudibleTimeline(int sampleRate, int64_t start);

    // A buffer starting at clip frame `start` begins to sound at `heardAt`
    // (microseconds of the caller's clock). With `advancing`, its `frames`
    // frames play on at the sample rate; otherwise it is silence that holds
    // the position at `start` (paused, or past the end). Buffers come in the
    // order they are heard.
    void Add(int64_t heardAt, int64_t start, int64_t frames, bool advancing);

    // The clip frame sounding at `now`.
    int64_t PositionAt(int64_t now) const;

private:
    struct Buffer {
        int64_t heardAt;
        int64_t start;
        int64_t frames;
        bool advancing;
    };
    // Enough for the buffers queued in any output at once.
    static constexpr std::size_t kKept = 16;

    int sampleRate_;
    int64_t initial_;
    std::array<Buffer, kKept> buffers_{};
    std::size_t count_ = 0;  // buffers added, up to kKept
    std::size_t next_ = 0;   // where the next one goes
};

}  // namespace host
