// AudioStream: audio read front to back in blocks, from a decoder, the demo
// song or a clip in memory, so that consumers hold only what they work on.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "host/audio/AudioClip.h"

namespace host {

class AudioStream {
public:
    // Blocks handed to the observer, and a sensible size for callers' reads.
    static constexpr int64_t kBlockFrames = 4096;

    virtual ~AudioStream() = default;
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    const std::string& Name() const { return name_; }
    int SampleRate() const { return sampleRate_; }
    int Channels() const { return channels_; }

    // Reads up to `frames` interleaved frames into `out` (room for frames x
    // channels samples). Returns the frames read: 0 at the end of the stream
    // (or of the limit), or when it failed (Failed). The thread that owns it.
    int64_t Read(float* out, int64_t frames);

    // Whether SeekTo works: a file or memory, not a pipe.
    virtual bool CanSeek() const { return false; }
    // Goes to frame `frame` (0 or more, within the limit): the next Read
    // starts there. False when it cannot seek, or failed on the way (Failed).
    // The thread that owns it.
    bool SeekTo(int64_t frame);

    // Stops the stream after `frames` frames; negative for no limit.
    void Limit(int64_t frames) { limit_ = frames; }
    // Frames read so far.
    int64_t FramesRead() const { return read_; }
    // True once the stream has ended, or failed.
    bool Ended() const { return ended_; }
    // True once reading failed; Error() says why, "NAME: reason".
    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }

    // The stream's length as far as it is known in advance (from the
    // container or the limit), or -1. For progress, not for cutting.
    int64_t ExpectedFrames() const;

    // Called with every block read, interleaved, before Read returns it:
    // how the sound track of a video follows the analysis without a second
    // decoder.
    void SetObserver(std::function<void(std::span<const float>)> observer) {
        observer_ = std::move(observer);
    }

protected:
    AudioStream(std::string name, int sampleRate, int channels)
        : name_(std::move(name)), sampleRate_(sampleRate), channels_(channels) {}

    // Reads 1 .. `frames` frames into `out`; 0 at the end or on failure
    // (after calling Fail).
    virtual int64_t ReadSome(float* out, int64_t frames) = 0;
    // Moves to frame `frame` for SeekTo; false on failure (after calling
    // Fail). Called only where CanSeek.
    virtual bool SeekSome(int64_t /*frame*/) { return false; }
    // The length the source announces, or -1.
    virtual int64_t AnnouncedFrames() const { return -1; }
    void Fail(const std::string& reason) { error_ = name_ + ": " + reason; }

private:
    std::string name_;
    int sampleRate_;
    int channels_;
    int64_t limit_ = -1;
    int64_t read_ = 0;
    bool ended_ = false;
    std::string error_;
    std::function<void(std::span<const float>)> observer_;
};

// The frames of `clip`, read without a copy; the clip must outlive it.
class ClipStream : public AudioStream {
public:
    explicit ClipStream(const AudioClip& clip);

    bool CanSeek() const override { return true; }

private:
    int64_t ReadSome(float* out, int64_t frames) override;
    bool SeekSome(int64_t frame) override;
    int64_t AnnouncedFrames() const override { return clip_.FrameCount(); }

    const AudioClip& clip_;
    int64_t next_ = 0;
};

// Reads what is left of `stream` into a clip named after it. On failure
// returns false with *error set (also when it does not fit in memory).
bool ReadWholeStream(AudioStream& stream, AudioClip* clip, std::string* error);

}  // namespace host
