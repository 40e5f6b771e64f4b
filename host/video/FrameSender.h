// FrameSender: writes frames (pictures, or blocks of sound) to a stream
// socket from a thread of its own, through a bounded queue, so that rendering and encoding run side by side
// instead of taking turns whenever the socket's small buffer fills.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace host {

class FrameSender {
public:
    // Starts sending to the socket `fd`, which the sender then owns, frames
    // of up to `frameBytes` bytes, `capacity` (at least 1) of them queued at
    // most.
    FrameSender(int fd, size_t frameBytes, size_t capacity);
    // The same for frames of the size of `blank`, each slot of the queue
    // starting as a copy of it: a frame that writes only part of its slot
    // finds there what the frames before left (a background).
    FrameSender(int fd, std::span<const uint8_t> blank, size_t capacity);
    // Abort, unless Finish came first.
    ~FrameSender();
    FrameSender(const FrameSender&) = delete;
    FrameSender& operator=(const FrameSender&) = delete;

    // Waits for room in the queue, lets `fill` write the frame into it and
    // return how many bytes it wrote, and queues those. False, without
    // queueing, once a send has failed (the reader has gone) or when an
    // interrupt is caught while waiting (InterruptGuard). The thread that
    // renders.
    bool Push(const std::function<size_t(std::span<uint8_t>)>& fill);

    // Lets the sender end the stream, once it has sent what is queued,
    // without waiting for it: a reader of two such streams may need the end
    // of one before it reads the rest of the other. The thread that renders.
    void EndQueue();

    // Sends everything queued, then closes the socket, so the reader sees
    // the end. False if a send failed. The thread that renders.
    bool Finish();

    // Drops what is queued and closes the socket at once, even while a send
    // is blocked. The thread that renders.
    void Abort();

private:
    void Run();
    bool SendAll(std::span<const uint8_t> frame);
    void Stop(bool dropQueued);

    int fd_;
    size_t frameBytes_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable freed_;
    std::deque<std::vector<uint8_t>> queue_;
    std::vector<std::vector<uint8_t>> spare_;
    bool closing_ = false;
    bool dropping_ = false;
    bool failed_ = false;
    std::thread thread_;
};

}  // namespace host
