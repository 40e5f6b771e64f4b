// The live commands' audio devices over SDL2: playback of a sound with its
// output latency estimated, and capture into a ring of recent frames.
//
// Limits: SDL tells no exact output latency; it is taken as two device
// buffers, about what PulseAudio and PipeWire queue. Sounds of more than two
// channels play their first two.
// Depends on: SDL2 audio (any thread may use it; its callbacks run on SDL's
// audio thread and only take short locks here and in the play buffer, whose
// decoder runs on a thread of its own).
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "host/live/AudibleTimeline.h"
#include "host/live/AudioDevices.h"
#include "host/live/PlaybackBase.h"
#include "host/live/SteadyClock.h"

namespace host {
namespace {

// Each buffer wakes SDL's audio thread once. The picture does not need short
// buffers: the output latency is allowed for, and a capture buffer is far
// shorter than the analysis window.
constexpr Uint16 kOutputBufferFrames = 2048;
constexpr Uint16 kCaptureBufferFrames = 1024;
constexpr int kCaptureRate = 44100;
constexpr size_t kCaptureRingFrames = 1 << 15;
constexpr const char* kMonitorPrefix = "Monitor of ";
constexpr const char* kCaptureHint =
    "; check that a sound server (PulseAudio, PipeWire) is running, or pick a device from "
    "'pyrewick listen --list-devices'";

// SDL's audio, started for as long as the object lives.
class AudioSystem {
public:
    AudioSystem() {
        started_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (!started_) error_ = SDL_GetError();
    }
    ~AudioSystem() {
        if (started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    bool Started() const { return started_; }
    const std::string& Error() const { return error_; }

private:
    bool started_ = false;
    std::string error_;
};

class SdlPlayback final : public PlaybackBase {
public:
    explicit SdlPlayback(PlayBuffer& buffer)
        : PlaybackBase(buffer), channels_(buffer.OutputChannels()), timeline_(buffer.SampleRate(), 0) {}

    ~SdlPlayback() override {
        if (device_ != 0) SDL_CloseAudioDevice(device_);
    }

    bool Open(std::string* error) {
        if (!audio_.Started()) {
            *error = audio_.Error();
            return false;
        }
        SDL_AudioSpec want{};
        want.freq = sampleRate_;
        want.format = AUDIO_F32SYS;
        want.channels = static_cast<Uint8>(channels_);
        want.samples = kOutputBufferFrames;
        want.callback = &SdlPlayback::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            *error = SDL_GetError();
            return false;
        }
        latencyMicros_ = 2 * int64_t{have.samples} * 1'000'000 / std::max(1, have.freq);
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    int64_t PositionFrames() override {
        std::lock_guard<std::mutex> guard(mutex_);
        return WithinEnd(timeline_.PositionAt(SteadyMicros()));
    }
    void SetPaused(bool paused) override {
        std::lock_guard<std::mutex> guard(mutex_);
        paused_ = paused;
    }

private:
    static void SDLCALL Callback(void* self, Uint8* stream, int length) {
        static_cast<SdlPlayback*>(self)->Fill(reinterpret_cast<float*>(stream),
                                              length / static_cast<int>(sizeof(float)));
    }

    void MoveTo(int64_t frame) override { cursor_ = frame; }

    // Runs on SDL's audio thread: copies what the buffer has decoded, and
    // plays silence where it has nothing yet (just after a seek) or any more.
    void Fill(float* out, int samples) {
        const int64_t wanted = samples / channels_;
        const int64_t now = SteadyMicros();
        std::lock_guard<std::mutex> guard(mutex_);
        const int64_t start = cursor_;
        const int64_t count = paused_ ? 0 : buffer_.Take(cursor_, out, wanted);
        std::fill(out + count * channels_, out + samples, 0.0f);
        cursor_ += count;
        timeline_.Add(now + latencyMicros_, start, count, count > 0);
    }

    AudioSystem audio_;
    const int channels_;
    SDL_AudioDeviceID device_ = 0;
    int64_t latencyMicros_ = 0;

    AudibleTimeline timeline_;
    int64_t cursor_ = 0;
};

class SdlCapture final : public Capture {
public:
    SdlCapture() : ring_(kCaptureRingFrames, 0.0f) {}

    ~SdlCapture() override {
        if (device_ != 0) SDL_CloseAudioDevice(device_);
    }

    bool Open(const std::string& name, std::string* error) {
        if (!audio_.Started()) {
            *error = "no audio capture (" + audio_.Error() + ")" + kCaptureHint;
            return false;
        }
        name_ = name.empty() ? DefaultMonitor() : name;
        if (!name.empty() && !IsCaptureDevice(name)) {
            *error = "no capture device called '" + name + "' (see --list-devices)";
            return false;
        }
        SDL_AudioSpec want{};
        want.freq = kCaptureRate;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = kCaptureBufferFrames;
        want.callback = &SdlCapture::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        device_ = SDL_OpenAudioDevice(name_.empty() ? nullptr : name_.c_str(), 1, &want, &have, 0);
        if (device_ == 0) {
            *error = "cannot open " +
                     (name_.empty() ? std::string("the default capture device") : "'" + name_ + "'") + " (" +
                     SDL_GetError() + ")" + kCaptureHint;
            return false;
        }
        if (name_.empty()) name_ = "the default input";
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    void Latest(std::span<float> out) override {
        std::lock_guard<std::mutex> guard(mutex_);
        const size_t count = std::min(out.size(), ring_.size());
        const size_t skipped = out.size() - count;
        std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(skipped), 0.0f);
        size_t from = (written_ + ring_.size() - count) % ring_.size();
        for (size_t i = 0; i < count; ++i) {
            out[skipped + i] = ring_[from];
            from = (from + 1) % ring_.size();
        }
    }

    int SampleRate() const override { return kCaptureRate; }
    const std::string& DeviceName() const override { return name_; }

private:
    static void SDLCALL Callback(void* self, Uint8* stream, int length) {
        static_cast<SdlCapture*>(self)->Store(reinterpret_cast<const float*>(stream),
                                              static_cast<size_t>(length) / sizeof(float));
    }

    // Runs on SDL's audio thread.
    void Store(const float* in, size_t frames) {
        std::lock_guard<std::mutex> guard(mutex_);
        for (size_t i = 0; i < frames; ++i) {
            ring_[written_] = in[i];
            written_ = (written_ + 1) % ring_.size();
        }
    }

    static bool IsCaptureDevice(const std::string& name) {
        const int count = SDL_GetNumAudioDevices(1);
        for (int i = 0; i < count; ++i)
            if (const char* device = SDL_GetAudioDeviceName(i, 1); device && name == device) return true;
        return false;
    }

    // The monitor of the default output, else the first monitor; empty when
    // the sound server offers none.
    static std::string DefaultMonitor() {
        std::string wanted;
        char* output = nullptr;
        SDL_AudioSpec spec;
        if (SDL_GetDefaultAudioInfo(&output, &spec, 0) == 0 && output) {
            wanted = std::string(kMonitorPrefix) + output;
            SDL_free(output);
        }
        std::string first;
        const int count = SDL_GetNumAudioDevices(1);
        for (int i = 0; i < count; ++i) {
            const char* device = SDL_GetAudioDeviceName(i, 1);
            if (!device || std::strncmp(device, kMonitorPrefix, std::strlen(kMonitorPrefix)) != 0) continue;
            if (wanted == device) return wanted;
            if (first.empty()) first = device;
        }
        return first;
    }

    AudioSystem audio_;
    std::string name_;
    SDL_AudioDeviceID device_ = 0;
    std::mutex mutex_;
    std::vector<float> ring_;
    size_t written_ = 0;
};

}  // namespace

std::unique_ptr<Playback> OpenAudioOutput(PlayBuffer& buffer, std::string* error) {
    auto playback = std::make_unique<SdlPlayback>(buffer);
    if (!playback->Open(error)) return nullptr;
    return playback;
}

void PrepareAudio(bool desktopMonitor) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_INCLUDE_MONITORS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Pyre Wick");
    // PulseAudio and PipeWire name the default output's monitor so; the
    // server's default source is then that monitor, for an SDL that lists
    // no monitors. A choice of the user's own stands.
    if (desktopMonitor) setenv("PULSE_SOURCE", "@DEFAULT_MONITOR@", 0);
}

std::unique_ptr<Capture> OpenAudioCapture(const std::string& name, std::string* error) {
    auto capture = std::make_unique<SdlCapture>();
    if (!capture->Open(name, error)) return nullptr;
    return capture;
}

std::optional<std::vector<std::string>> ListCaptureDevices(std::string* error) {
    AudioSystem audio;
    if (!audio.Started()) {
        *error = audio.Error();
        return std::nullopt;
    }
    std::vector<std::string> names;
    const int count = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < count; ++i)
        if (const char* name = SDL_GetAudioDeviceName(i, 1)) names.emplace_back(name);
    return names;
}

}  // namespace host
