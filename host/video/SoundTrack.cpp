/*
 * Streams interleaved float samples to the encoder over a one-way socket pair. Open keeps the
 * reading end for the encoder to inherit and hands the writing end to a FrameSender;
 * EncoderStarted then drops our copy of the reading end. Push copies samples into the sender's
 * blocks while counting down the frames still wanted, and End closes the queue.
 */
#include "host/video/SoundTrack.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/audio/AudioStream.h"

namespace host {

namespace {
// Sound queued for the encoder: many seconds at any common rate, so that
// ffmpeg can read its two inputs at its own pace without holding us up.
constexpr size_t kQueueBytes = 8 << 20;
constexpr size_t kMaxQueuedBlocks = 256;
constexpr int kFirstPrivateDescriptor = 10;
}  // namespace

SoundTrack::~SoundTrack() {
    sender_.reset();
    // Covers a track that was opened but whose encoder never started; otherwise this does nothing.
    EncoderStarted();
}

bool SoundTrack::Open(int sampleRate, int channels, int64_t frames, std::string* error) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        *error = std::string("cannot set up the sound track: ") + std::strerror(errno);
        return false;
    }
    shutdown(ends[0], SHUT_WR);
    shutdown(ends[1], SHUT_RD);
    // Clear of the low descriptors the encoder's are set up on.
    const int encoderEnd = fcntl(ends[0], F_DUPFD_CLOEXEC, kFirstPrivateDescriptor);
    close(ends[0]);
    if (encoderEnd < 0) {
        close(ends[1]);
        *error = std::string("cannot set up the sound track: ") + std::strerror(errno);
        return false;
    }
    sampleRate_ = sampleRate;
    channels_ = channels;
    wanted_ = frames;
    encoderEnd_ = encoderEnd;
    const size_t blockBytes = static_cast<size_t>(AudioStream::kBlockFrames * channels) * sizeof(float);
    // With 4096-byte blocks the division gives 2048, which is cut to 256; huge blocks still get
    // two.
    const size_t blocks = std::clamp<size_t>(kQueueBytes / blockBytes, 2, kMaxQueuedBlocks);
    sender_ = std::make_unique<FrameSender>(ends[1], blockBytes, blocks);
    return true;
}

void SoundTrack::EncoderStarted() {
    // While we hold a copy of the reading end, the socket stays open and writes would not fail
    // when the encoder dies.
    if (encoderEnd_ >= 0) close(encoderEnd_);
    encoderEnd_ = -1;
}

bool SoundTrack::Push(std::span<const float> samples) {
    // A failure is final: later calls return false at once.
    if (!sender_ || failed_) return false;
    const auto channels = static_cast<size_t>(channels_);
    while (!samples.empty() && wanted_ > 0 && !failed_) {
        failed_ = !sender_->Push([&](std::span<uint8_t> block) {
            const size_t frameBytes = channels * sizeof(float);
            // With 1000 frames given, 512 to a block and 600 wanted, the passes copy 512 and then
            // 88; the other 400 are dropped and Push still returns true.
            const size_t frames = std::min(
                {samples.size() / channels, block.size() / frameBytes, static_cast<size_t>(wanted_)});
            std::memcpy(block.data(), samples.data(), frames * frameBytes);
            samples = samples.subspan(frames * channels);
            wanted_ -= static_cast<int64_t>(frames);
            return frames * frameBytes;
        });
    }
    return !failed_;
}

void SoundTrack::End() {
    if (sender_) sender_->EndQueue();
}

}  // namespace host
