// The sound of `pyrewick play` around the play position, decoded ahead on a
// thread of its own into a ring, so that neither the audio output nor the
// analysis ever waits for the decoder, and memory stays the same for any
// length of input.
//
// Frames are numbered from the start of the input. The ring holds up to a
// second behind the last frame played (what the output still has queued,
// and the analysis window around what is heard) and a second ahead of it.
// Seeking drops what it holds and has the decoder start again at the
// target through the demuxer.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "host/audio/AudioStream.h"

namespace host {

class PlayBuffer {
public:
    // Decodes `stream` from where it stands, taken as frame 0. Call Start
    // before anything else.
    explicit PlayBuffer(std::unique_ptr<AudioStream> stream);
    ~PlayBuffer();
    PlayBuffer(const PlayBuffer&) = delete;
    PlayBuffer& operator=(const PlayBuffer&) = delete;

    // Starts the decoding thread; false with *error set (one line) when it
    // cannot start.
    bool Start(std::string* error);

    const std::string& Name() const { return name_; }
    int SampleRate() const { return sampleRate_; }
    // The output's channels: 1 for mono, else the first two.
    int OutputChannels() const { return outputChannels_; }
    // False for a pipe: Seek then does nothing.
    bool CanSeek() const { return canSeek_; }

    // Copies up to `frames` frames from frame `from` on, in the output's
    // channels, into `out`, and counts them played. Returns how many it had
    // ready: fewer at the end, or while the decoder catches up after a
    // seek. Never waits for the decoder. Any thread.
    int64_t Take(int64_t from, float* out, int64_t frames);
    // Counts the frames before `frame` played, for a playback without
    // output. Any thread.
    void Release(int64_t frame);
    // The mono frames from `first` on into `out` (all channels mixed, as
    // MixFrame); those not held read as silence. Any thread.
    void Mono(int64_t first, std::span<float> out);

    // Plays on from `frame` (0 or more) where the input can seek. Any thread.
    void Seek(int64_t frame);

    // The frame where the input ends once the decoder has reached it, else -1.
    int64_t EndFrame();
    // EndFrame once known, else the length the input announces, else -1.
    int64_t Length();
    // Why decoding stopped early ("NAME: reason"), or empty. Any thread.
    std::string Error();
    // True when decoding stopped because an allocation failed. Any thread.
    bool OutOfMemory();

private:
    void Decode();
    // Frames the decoder may write before it runs a second ahead; locked.
    int64_t Room() const;
    void Store(const float* block, int64_t frames);

    std::unique_ptr<AudioStream> stream_;
    const std::string name_;
    const int sampleRate_;
    const int channels_;
    const int outputChannels_;
    const bool canSeek_;
    const int64_t announced_;
    const int64_t aheadFrames_;
    const int64_t capacity_;
    std::vector<float> block_;  // the decoding thread's own

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<float> output_;  // capacity_ frames of the output's channels
    std::vector<float> mono_;    // capacity_ frames
    int64_t first_ = 0;          // the first frame since the last seek
    int64_t written_ = 0;        // the frame after the last one stored
    int64_t played_ = 0;         // the frame after the last one played
    int64_t end_ = -1;
    uint64_t seeks_ = 0;  // counts seeks, so a block read before one is dropped
    bool seekPending_ = false;
    bool stopping_ = false;
    bool outOfMemory_ = false;
    std::string error_;
    std::thread thread_;
};

}  // namespace host
