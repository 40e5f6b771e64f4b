/*
 * Passes a fixed set of buffers round between the rendering thread and a sending thread. Push
 * takes one from spare_, fills it and puts it on queue_; Run sends it and returns it to spare_.
 * The mutex guards both lists and the flags, but is not held while a frame is filled or sent, so
 * neither side holds up the other. Finish and Abort both end in Stop, which joins the thread and
 * closes the socket.
 */
#include "host/video/FrameSender.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "host/video/Interrupt.h"
#include "kit/kernel/OS.h"

namespace host {

namespace {
// How often a producer waiting for room looks for an interrupt.
constexpr auto kInterruptPoll = std::chrono::milliseconds(20);
}  // namespace

FrameSender::FrameSender(int fd, size_t frameBytes, size_t capacity) : fd_(fd), frameBytes_(frameBytes) {
    // The buffers are made before the thread starts. A capacity of 0 becomes 1, since Push could
    // otherwise never find a spare one.
    spare_.resize(capacity == 0 ? 1 : capacity, std::vector<uint8_t>(frameBytes));
    thread_ = std::thread([this] {
        kit::NameThisThread("frame sender");
        Run();
    });
}

FrameSender::FrameSender(int fd, std::span<const uint8_t> blank, size_t capacity)
    : FrameSender(fd, blank.size(), capacity) {
    // The delegated constructor has already started the thread, so the slots are changed under the
    // lock.
    std::lock_guard lock(mutex_);
    for (std::vector<uint8_t>& slot : spare_) slot.assign(blank.begin(), blank.end());
}

FrameSender::~FrameSender() {
    Abort();
}

bool FrameSender::Push(const std::function<size_t(std::span<uint8_t>)>& fill) {
    std::unique_lock lock(mutex_);
    while (spare_.empty() && !failed_) {
        if (InterruptGuard::Caught() != 0) return false;
        // A signal handler cannot notify a condition variable, so the wait is cut short regularly
        // to look at the interrupt flag again.
        freed_.wait_for(lock, kInterruptPoll);
    }
    if (failed_ || InterruptGuard::Caught() != 0) return false;
    std::vector<uint8_t> frame = std::move(spare_.back());
    spare_.pop_back();
    lock.unlock();
    // Within the capacity kept from construction: no allocation.
    frame.resize(frameBytes_);
    // The count from `fill` is capped at the frame size. Shrinking a vector keeps its capacity for
    // the next use.
    frame.resize(std::min(fill(frame), frameBytes_));
    lock.lock();
    queue_.push_back(std::move(frame));
    queued_.notify_one();
    return true;
}

void FrameSender::EndQueue() {
    {
        std::lock_guard lock(mutex_);
        // The thread stays joinable, so Finish or Abort must still join it and close the socket.
        closing_ = true;
    }
    queued_.notify_one();
}

bool FrameSender::Finish() {
    Stop(false);
    std::lock_guard lock(mutex_);
    return !failed_;
}

void FrameSender::Abort() {
    Stop(true);
}

void FrameSender::Stop(bool dropQueued) {
    // After the first stop the thread is no longer joinable, so the destructor does nothing after
    // Finish and the descriptor is closed once.
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        dropping_ = dropQueued;
    }
    // Wakes a send blocked on a reader that no longer reads.
    if (dropQueued) shutdown(fd_, SHUT_RDWR);
    queued_.notify_one();
    // The join comes before the close, because Run may still be using the descriptor, whose number
    // could be reused once closed.
    thread_.join();
    close(fd_);
}

void FrameSender::Run() {
    for (;;) {
        std::vector<uint8_t> frame;
        {
            std::unique_lock lock(mutex_);
            queued_.wait(lock, [this] { return !queue_.empty() || closing_; });
            if (dropping_) return;
            // An empty queue here means closing_ is set and everything queued has been sent.
            // Shutting down the writing side shows the reader the end before Stop closes the
            // socket.
            if (queue_.empty()) {
                shutdown(fd_, SHUT_WR);
                return;
            }
            frame = std::move(queue_.front());
            queue_.pop_front();
        }
        const bool sent = SendAll(frame);
        {
            std::lock_guard lock(mutex_);
            spare_.push_back(std::move(frame));
            // The flag is set before the notification, so a Push that was waiting for room sees
            // the failure when it wakes.
            failed_ = failed_ || !sent;
        }
        freed_.notify_one();
        if (!sent) return;
    }
}

bool FrameSender::SendAll(std::span<const uint8_t> frame) {
    const uint8_t* bytes = frame.data();
    size_t left = frame.size();
    while (left > 0) {
        // MSG_NOSIGNAL: a reader that died is an error here, not a SIGPIPE.
        const ssize_t sent = send(fd_, bytes, left, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes += sent;
        left -= static_cast<size_t>(sent);
    }
    return true;
}

}  // namespace host
