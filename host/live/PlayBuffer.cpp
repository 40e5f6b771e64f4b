/*
 * Fills a ring of decoded frames from one thread while callers copy frames out of it, with a
 * single mutex over the positions and both rings. The decoder lets go of that mutex around each
 * stream read or seek, then compares seeks_ to learn whether its result is still wanted. Readers
 * move played_ forward, which makes room and wakes the decoder; a seek empties the ring and leaves
 * a request for the decoder to carry out. end_ stays at -1 until the decoder meets the end or
 * fails.
 */
#include "host/live/PlayBuffer.h"

#include <pthread.h>

#include <algorithm>
#include <new>
#include <system_error>

#include "host/audio/AudioClip.h"

namespace host {

// stream_ is declared before the members that read it, so they see the stream moved in and not the
// emptied parameter. At 44100 Hz the ring has 88200 frames, 44100 of them for reading ahead.
PlayBuffer::PlayBuffer(std::unique_ptr<AudioStream> stream)
    : stream_(std::move(stream)),
      name_(stream_->Name()),
      sampleRate_(stream_->SampleRate()),
      channels_(stream_->Channels()),
      outputChannels_(channels_ == 1 ? 1 : 2),
      canSeek_(stream_->CanSeek()),
      announced_(stream_->ExpectedFrames()),
      // A second ahead, and a second behind for what the output has queued
      // and the analysis window: both far shorter at any rate.
      aheadFrames_(sampleRate_),
      capacity_(2 * int64_t{sampleRate_}),
      block_(static_cast<size_t>(AudioStream::kBlockFrames * channels_)),
      output_(static_cast<size_t>(capacity_ * outputChannels_)),
      mono_(static_cast<size_t>(capacity_)) {}

PlayBuffer::~PlayBuffer() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Set under the lock, so the decoder cannot miss it between testing its wait condition and
        // going to sleep. The join then keeps the rings and the stream alive until the thread is
        // done.
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

bool PlayBuffer::Start(std::string* error) {
    try {
        thread_ = std::thread([this] {
            pthread_setname_np(pthread_self(), "decoder");
            try {
                Decode();
            } catch (const std::bad_alloc&) {
                // The sound ends where memory ran out.
                std::lock_guard<std::mutex> guard(mutex_);
                // Unwinding out of Decode has already released its lock, so taking it here cannot
                // deadlock. What was stored before stays playable.
                end_ = written_;
                outOfMemory_ = true;
            }
        });
    } catch (const std::system_error& failure) {
        *error = "cannot start the decoding thread (" + failure.code().message() + ")";
        return false;
    }
    return true;
}

int64_t PlayBuffer::Take(int64_t from, float* out, int64_t frames) {
    std::lock_guard<std::mutex> guard(mutex_);
    // The oldest frame still in the ring. With 100000 frames written, a capacity of 88200 and no
    // seek, frames below 11800 are overwritten; after a seek, first_ also bars slots left from
    // before it.
    const int64_t held = std::max(first_, written_ - capacity_);
    const int64_t count = from >= held && from < written_ ? std::min(frames, written_ - from) : 0;
    for (int64_t i = 0; i < count; ++i) {
        const float* frame = &output_[static_cast<size_t>((from + i) % capacity_ * outputChannels_)];
        std::copy_n(frame, outputChannels_, out + i * outputChannels_);
    }
    // Set even when nothing was copied, so the room ahead is counted from where the caller stands.
    played_ = from + count;
    if (Room() >= aheadFrames_ / 2) wake_.notify_one();
    return count;
}

void PlayBuffer::Release(int64_t frame) {
    std::lock_guard<std::mutex> guard(mutex_);
    played_ = frame;
    if (Room() >= aheadFrames_ / 2) wake_.notify_one();
}

void PlayBuffer::Mono(int64_t first, std::span<float> out) {
    std::lock_guard<std::mutex> guard(mutex_);
    const int64_t held = std::max(first_, written_ - capacity_);
    for (size_t i = 0; i < out.size(); ++i) {
        const int64_t frame = first + static_cast<int64_t>(i);
        out[i] = frame >= held && frame < written_ ? mono_[static_cast<size_t>(frame % capacity_)] : 0.0f;
    }
}

void PlayBuffer::Seek(int64_t frame) {
    if (!canSeek_) return;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Counted before the end is looked at, so a block being read now is dropped whichever way
        // this seek goes.
        ++seeks_;
        // At or past a known end there is nothing left to decode.
        const bool pastEnd = end_ >= 0 && frame >= end_;
        // Making the three equal empties the ring: no frame is both at or after first_ and before
        // written_.
        first_ = written_ = played_ = pastEnd ? end_ : frame;
        if (pastEnd) return;
        end_ = -1;
        seekPending_ = true;
    }
    wake_.notify_one();
}

int64_t PlayBuffer::EndFrame() {
    std::lock_guard<std::mutex> guard(mutex_);
    return end_;
}

int64_t PlayBuffer::Length() {
    std::lock_guard<std::mutex> guard(mutex_);
    return end_ >= 0 ? end_ : announced_;
}

bool PlayBuffer::OutOfMemory() {
    std::lock_guard<std::mutex> guard(mutex_);
    return outOfMemory_;
}

std::string PlayBuffer::Error() {
    std::lock_guard<std::mutex> guard(mutex_);
    return error_;
}

int64_t PlayBuffer::Room() const {
    // With 30000 frames played, 44100 ahead and 44100 written, the room is 30000, above the 22050
    // that wakes the decoder.
    return played_ + aheadFrames_ - written_;
}

// The decoding thread. It refills once half the second ahead is played, so
// it wakes twice a second, and decodes with the lock let go.
void PlayBuffer::Decode() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock,
                   [&] { return stopping_ || seekPending_ || (end_ < 0 && Room() >= aheadFrames_ / 2); });
        if (stopping_) return;
        if (seekPending_) {
            seekPending_ = false;
            // Both are copied under the lock because another seek may arrive while the stream is
            // moving. If one does, a failure here is stale, and the next turn finds seekPending_
            // set again.
            const uint64_t seek = seeks_;
            const int64_t target = first_;
            lock.unlock();
            const bool sought = stream_->SeekTo(target);
            lock.lock();
            if (!sought && seek == seeks_) {
                // Nothing can be decoded from the target on, so the sound ends there.
                end_ = target;
                error_ = stream_->Error();
            }
            continue;
        }
        while (!stopping_ && !seekPending_ && end_ < 0 && Room() > 0) {
            const uint64_t seek = seeks_;
            // Never more than the room, so the write position stays within a second of played_ and
            // the second behind it is not overwritten.
            const int64_t wanted = std::min(Room(), AudioStream::kBlockFrames);
            lock.unlock();
            const int64_t got = stream_->Read(block_.data(), wanted);
            lock.lock();
            // A seek while reading: the block is from before it.
            if (seek != seeks_) break;
            if (got == 0) {
                // A read of zero ends the sound, whether the input ran out or failed.
                end_ = written_;
                error_ = stream_->Error();
                break;
            }
            Store(block_.data(), got);
        }
    }
}

// Called with the lock held. Frame 90000 in a ring of 88200 lands in slot 1800, the same in both
// rings.
void PlayBuffer::Store(const float* block, int64_t frames) {
    for (int64_t i = 0; i < frames; ++i) {
        const float* in = block + i * channels_;
        const auto at = static_cast<size_t>((written_ + i) % capacity_);
        std::copy_n(in, outputChannels_, &output_[at * static_cast<size_t>(outputChannels_)]);
        mono_[at] = MixFrame(in, channels_, [](float sample) { return sample; });
    }
    written_ += frames;
}

}  // namespace host
