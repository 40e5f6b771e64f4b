/*
 * Keeps the limit, position and ended flag in Read and SeekTo, so a source's ReadSome and SeekSome
 * only supply frames. ReadWholeStream drains a stream through Read, which keeps limit and observer
 * in force.
 */
#include "host/audio/AudioStream.h"

#include <algorithm>
#include <new>

namespace host {

int64_t AudioStream::Read(float* out, int64_t frames) {
    if (ended_) return 0;
    // With a limit of 10,000 and reads of 4096, the third asks for 1808 frames; the next wants 0
    // and ends the stream without calling the source.
    const int64_t wanted = limit_ < 0 ? frames : std::min(frames, limit_ - read_);
    const int64_t got = wanted > 0 ? ReadSome(out, wanted) : 0;
    if (got <= 0) {
        ended_ = true;
        return 0;
    }
    read_ += got;
    if (observer_) observer_(std::span<const float>(out, static_cast<size_t>(got * channels_)));
    return got;
}

bool AudioStream::SeekTo(int64_t frame) {
    if (!CanSeek() || Failed()) return false;
    const int64_t target = limit_ < 0 ? frame : std::min(frame, limit_);
    if (!SeekSome(target)) {
        ended_ = true;
        return false;
    }
    // A position, not a running total, so the limit still falls on the same frame after a seek.
    // Clearing ended_ lets reading resume after the end.
    read_ = target;
    ended_ = false;
    return true;
}

int64_t AudioStream::ExpectedFrames() const {
    const int64_t announced = AnnouncedFrames();
    if (limit_ < 0) return announced;
    return announced < 0 ? limit_ : std::min(announced, limit_);
}

ClipStream::ClipStream(const AudioClip& clip)
    : AudioStream(clip.name, clip.sampleRate, clip.channels), clip_(clip) {}

int64_t ClipStream::ReadSome(float* out, int64_t frames) {
    const int64_t got = std::min(frames, clip_.FrameCount() - next_);
    const auto first = clip_.samples.begin() + next_ * Channels();
    std::copy(first, first + got * Channels(), out);
    next_ += got;
    return got;
}

bool ClipStream::SeekSome(int64_t frame) {
    // Clamped so that the subtraction in ReadSome never goes negative.
    next_ = std::min(frame, clip_.FrameCount());
    return true;
}

bool ReadWholeStream(AudioStream& stream, AudioClip* clip, std::string* error) {
    clip->name = stream.Name();
    clip->sampleRate = stream.SampleRate();
    clip->channels = stream.Channels();
    clip->samples.clear();
    const auto blockSamples = static_cast<size_t>(AudioStream::kBlockFrames * stream.Channels());
    try {
        for (;;) {
            const size_t used = clip->samples.size();
            // Makes room for a full block so Read can write in place; the second resize trims it
            // to what arrived.
            clip->samples.resize(used + blockSamples);
            const int64_t got = stream.Read(clip->samples.data() + used, AudioStream::kBlockFrames);
            clip->samples.resize(used + static_cast<size_t>(got * stream.Channels()));
            if (got == 0) break;
        }
    } catch (const std::bad_alloc&) {
        clip->samples = {};
        *error = stream.Name() + ": too long to decode into memory";
        return false;
    }
    // Read returns 0 both at the end and on failure; only Failed tells them apart.
    if (stream.Failed()) *error = stream.Error();
    return !stream.Failed();
}

}  // namespace host
