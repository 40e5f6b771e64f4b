#include "host/live/FifoCapture.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "host/audio/AudioClip.h"

namespace host {

namespace {

constexpr int kMinRate = 1000;
constexpr int kMaxRate = 1'536'000;
constexpr int kMaxChannels = 64;
// A writer that has sent nothing for this long has stopped: what it sent
// last is no longer heard. Longer than the gaps of a writer that keeps pace.
constexpr auto kSilentAfter = std::chrono::milliseconds(250);
// Audio kept: a second, more than any analysis window.
constexpr int kKeptSeconds = 1;
constexpr size_t kReadBytes = 64 * 1024;

// The samples of one frame as they lie in the bytes read, which need not be
// aligned for them.
template <typename Word>
struct PackedFrame {
    const uint8_t* bytes;
    Word operator[](int channel) const {
        Word word;
        std::memcpy(&word, bytes + static_cast<size_t>(channel) * sizeof(Word), sizeof word);
        return word;
    }
};

// One frame of `format` at `bytes`, mixed down to mono, each sample scaled
// to -1 .. 1 by its full scale.
float MonoFrame(const PcmFormat& format, const uint8_t* bytes) {
    const auto scaled = [](float scale) {
        return [scale](auto sample) { return static_cast<float>(sample) * scale; };
    };
    switch (format.sample) {
        case PcmFormat::Sample::Int16:
            return MixFrame(PackedFrame<int16_t>{bytes}, format.channels, scaled(1.0f / 32768.0f));
        case PcmFormat::Sample::Int24In32:
            return MixFrame(PackedFrame<int32_t>{bytes}, format.channels, scaled(1.0f / 8388608.0f));
        case PcmFormat::Sample::Int32:
            return MixFrame(PackedFrame<int32_t>{bytes}, format.channels, scaled(1.0f / 2147483648.0f));
        case PcmFormat::Sample::Float:
            return MixFrame(PackedFrame<float>{bytes}, format.channels, [](float sample) { return sample; });
    }
    return 0.0f;
}

class FifoCapture final : public Capture {
public:
    FifoCapture(int fd, int wake, const std::string& path, const PcmFormat& format)
        : fd_(fd),
          wake_(wake),
          name_("the FIFO " + path),
          format_(format),
          ring_(static_cast<size_t>(format.sampleRate) * kKeptSeconds, 0.0f) {
        thread_ = std::thread([this] { ReadUntilClosed(); });
    }

    ~FifoCapture() override {
        const uint64_t one = 1;
        (void)!write(wake_, &one, sizeof one);
        thread_.join();
        close(fd_);
        close(wake_);
    }

    void Latest(std::span<float> out) override {
        std::lock_guard<std::mutex> guard(mutex_);
        if (std::chrono::steady_clock::now() - lastData_ > kSilentAfter) {
            std::fill(out.begin(), out.end(), 0.0f);
            return;
        }
        const size_t size = ring_.size();
        // The newest frames end just before next_; older ones than the ring
        // holds are silence.
        for (size_t i = 0; i < out.size(); ++i) {
            const size_t back = out.size() - i;
            out[i] = back > size ? 0.0f : ring_[(next_ + size - back) % size];
        }
    }

    int SampleRate() const override { return format_.sampleRate; }
    const std::string& DeviceName() const override { return name_; }

private:
    void ReadUntilClosed() {
        std::vector<uint8_t> bytes(kReadBytes);
        size_t held = 0;  // bytes of a partial frame from the last read
        const size_t frameBytes = static_cast<size_t>(format_.BytesPerFrame());
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
        auto lastRead = std::chrono::steady_clock::now();
        for (;;) {
            if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
            if (fds[1].revents != 0) return;
            if ((fds[0].revents & POLLIN) == 0) continue;
            // A writer that comes after a pause starts on a frame of its
            // own: the partial one a writer left when it died is dropped,
            // or every later frame would be read off by those bytes.
            const auto now = std::chrono::steady_clock::now();
            if (now - lastRead > kSilentAfter) held = 0;
            const ssize_t got = read(fd_, bytes.data() + held, bytes.size() - held);
            if (got <= 0) continue;
            lastRead = now;
            const size_t total = held + static_cast<size_t>(got);
            const size_t frames = total / frameBytes;
            Store(bytes.data(), frames, frameBytes);
            held = total - frames * frameBytes;
            std::memmove(bytes.data(), bytes.data() + frames * frameBytes, held);
        }
    }

    void Store(const uint8_t* bytes, size_t frames, size_t frameBytes) {
        std::lock_guard<std::mutex> guard(mutex_);
        const auto now = std::chrono::steady_clock::now();
        // A writer after a pause starts from silence, not from what the last
        // one left.
        if (now - lastData_ > kSilentAfter) std::fill(ring_.begin(), ring_.end(), 0.0f);
        lastData_ = now;
        for (size_t frame = 0; frame < frames; ++frame, bytes += frameBytes) {
            ring_[next_] = MonoFrame(format_, bytes);
            next_ = (next_ + 1) % ring_.size();
        }
    }

    const int fd_;
    const int wake_;
    const std::string name_;
    const PcmFormat format_;
    std::mutex mutex_;
    std::vector<float> ring_;
    size_t next_ = 0;
    std::chrono::steady_clock::time_point lastData_{};
    std::thread thread_;
};

}  // namespace

int PcmFormat::BytesPerFrame() const {
    return channels * (sample == Sample::Int16 ? 2 : 4);
}

std::optional<PcmFormat> ParsePcmFormat(const std::string& text, std::string* error) {
    const auto fail = [&](const std::string& why) {
        *error = "--format " + text + ": " + why;
        return std::nullopt;
    };
    const size_t first = text.find(':');
    const size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    if (second == std::string::npos || text.find(':', second + 1) != std::string::npos)
        return fail("not RATE:BITS:CHANNELS (such as 44100:16:2)");
    const auto number = [](const std::string& part, int* value) {
        if (part.empty() || part.size() > 9 || !std::all_of(part.begin(), part.end(), ::isdigit))
            return false;
        *value = std::stoi(part);
        return true;
    };
    PcmFormat format;
    const std::string bits = text.substr(first + 1, second - first - 1);
    if (!number(text.substr(0, first), &format.sampleRate) || format.sampleRate < kMinRate ||
        format.sampleRate > kMaxRate)
        return fail("the rate must be 1000 to 1536000 Hz");
    if (!number(text.substr(second + 1), &format.channels) || format.channels < 1 ||
        format.channels > kMaxChannels)
        return fail("the channels must be 1 to 64");
    if (bits == "16")
        format.sample = PcmFormat::Sample::Int16;
    else if (bits == "24")
        format.sample = PcmFormat::Sample::Int24In32;
    else if (bits == "32")
        format.sample = PcmFormat::Sample::Int32;
    else if (bits == "f")
        format.sample = PcmFormat::Sample::Float;
    else
        return fail("the bits must be 16, 24, 32 or f");
    return format;
}

bool CheckFifo(const std::string& path, std::string* error) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISFIFO(info.st_mode)) {
        *error = path + ": not a FIFO (make one with mkfifo)";
        return false;
    }
    return true;
}

std::unique_ptr<Capture> OpenFifoCapture(const std::string& path, const PcmFormat& format,
                                         std::string* error) {
    if (!CheckFifo(path, error)) return nullptr;
    // Read and write: open returns at once, and the pipe never reports the
    // end when a writer leaves.
    const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) {
        close(fd);
        *error = path + ": not a FIFO (make one with mkfifo)";
        return nullptr;
    }
    const int wake = eventfd(0, EFD_CLOEXEC);
    if (wake < 0) {
        close(fd);
        *error = std::string("cannot wait for the FIFO: ") + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<FifoCapture>(fd, wake, path, format);
}

}  // namespace host
