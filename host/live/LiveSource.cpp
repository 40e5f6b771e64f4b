/*
 * Two sources behind one interface: one measures the sound around the playing position, the other
 * the newest sound of a capture. Both pass a window of samples through a band analyser and then a
 * gain, and while paused both return false and leave the caller's levels untouched. The seek marks
 * and the listening pause flag are atomic, but the sample windows are unguarded, so Levels must
 * not run on two threads at once.
 */
#include "host/live/LiveSource.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "host/live/StatusLine.h"
#include "host/live/SteadyClock.h"

namespace host {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The seek target stays on the status line this long after a seek.
constexpr int64_t kSeekShownMicros = 1'500'000;

class PlaySource final : public LiveSource {
public:
    PlaySource(PlayBuffer& buffer, Playback& playback)
        : buffer_(buffer), playback_(playback), bands_(buffer.SampleRate()) {
        window_.resize(static_cast<size_t>(bands_.WindowFrames()));
    }

    bool Levels(BandLevels* levels) override {
        if (playback_.Paused()) return false;
        // The window is centred on the playing position: with 4,096 frames, say, it starts 2,048
        // before it. Near the beginning that start is negative, so Mono is asked for frames before
        // 0.
        const int64_t half = static_cast<int64_t>(window_.size() / 2);
        buffer_.Mono(playback_.PositionFrames() - half, window_);
        *levels = gain_.Apply(bands_.Measure(window_, half));
        return true;
    }

    bool Ended() override { return playback_.Ended(); }

    void TogglePause() override { playback_.SetPaused(!playback_.Paused()); }

    void SeekBy(int64_t micros) override {
        if (!playback_.CanSeek()) return;
        // Multiplied before dividing to keep the precision, in 64 bits: 5 seconds at 44,100 Hz is
        // 220,500,000,000 / 1,000,000 = 220,500 frames.
        const int64_t frames = micros * playback_.SampleRate() / 1'000'000;
        const int64_t length = playback_.FrameCount();
        const int64_t wanted = std::max<int64_t>(0, playback_.PositionFrames() + frames);
        // A negative length means it is not known, so only the start limits the target. Two
        // seconds in at 44,100 Hz, 5 seconds back gives 88,200 - 220,500 = -132,300, which becomes
        // 0.
        const int64_t target = length >= 0 ? std::min(wanted, length) : wanted;
        playback_.SeekTo(target);
        // The target is stored before the time, and Status reads them the other way round, so a
        // new time is never shown with an older target.
        seekTarget_ = target;
        seekMicros_ = SteadyMicros();
    }

    std::string Status() override {
        const int rate = playback_.SampleRate();
        const int64_t length = playback_.FrameCount();
        std::string text = ClockText(playback_.PositionFrames() / rate);
        if (length >= 0) text += " / " + ClockText(length / rate);
        // Read once, so the test for -1 (no seek yet) and the subtraction use the same value even
        // if a seek comes between.
        const int64_t seeked = seekMicros_;
        if (playback_.Paused())
            text += "  paused";
        else if (seeked >= 0 && SteadyMicros() - seeked < kSeekShownMicros)
            text += "  seeking to " + ClockText(seekTarget_ / rate);
        return text;
    }

private:
    PlayBuffer& buffer_;
    Playback& playback_;
    std::atomic<int64_t> seekTarget_{0};
    std::atomic<int64_t> seekMicros_{-1};  // when the last seek was, on the steady clock
    BandAnalyzer bands_;
    std::vector<float> window_;
    AutoGain gain_;
};

class ListenSource final : public LiveSource {
public:
    explicit ListenSource(Capture& capture) : capture_(capture), bands_(capture.SampleRate()) {
        window_.resize(static_cast<size_t>(bands_.WindowFrames()));
    }

    bool Levels(BandLevels* levels) override {
        if (paused_) return false;
        capture_.Latest(window_);
        *levels = gain_.Apply(bands_.Measure(window_, static_cast<int64_t>(window_.size() / 2)));
        return true;
    }

    // A capture has no last frame, so a session on this source ends by a key, a signal or the
    // plug-in.
    bool Ended() override { return false; }
    void TogglePause() override { paused_ = !paused_; }
    void SeekBy(int64_t) override {}

    std::string Status() override {
        // Counted from the making of the source, paused time included.
        const auto listened = std::chrono::duration_cast<std::chrono::seconds>(SteadyClock::now() - start_);
        return "listening to " + capture_.DeviceName() + "  " + ClockText(listened.count()) +
               (paused_ ? "  paused" : "");
    }

private:
    const SteadyClock::time_point start_ = SteadyClock::now();
    Capture& capture_;
    BandAnalyzer bands_;
    AutoGain gain_;
    std::vector<float> window_;
    std::atomic<bool> paused_{false};
};

}  // namespace

std::unique_ptr<LiveSource> MakePlaySource(PlayBuffer& buffer, Playback& playback) {
    return std::make_unique<PlaySource>(buffer, playback);
}

std::unique_ptr<LiveSource> MakeListenSource(Capture& capture) {
    return std::make_unique<ListenSource>(capture);
}

}  // namespace host
