#include "host/live/LiveSource.h"

#include <atomic>
#include <vector>

namespace host {
namespace {

class PlaySource final : public LiveSource {
public:
    PlaySource(const AudioClip& clip, Playback& playback)
        : playback_(playback), mono_(MixToMono(clip)), bands_(clip.sampleRate) {}

    bool Levels(BandLevels* levels) override {
        if (playback_.Paused()) return false;
        *levels = gain_.Apply(bands_.Measure(mono_, playback_.PositionFrames()));
        return true;
    }

    bool Ended() override { return playback_.PositionFrames() >= playback_.FrameCount(); }

    void TogglePause() override { playback_.SetPaused(!playback_.Paused()); }

    void SeekBy(int64_t micros) override {
        const int64_t frames = micros * playback_.SampleRate() / 1'000'000;
        playback_.SeekTo(playback_.PositionFrames() + frames);
    }

private:
    Playback& playback_;
    std::vector<float> mono_;
    BandAnalyzer bands_;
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

    bool Ended() override { return false; }
    void TogglePause() override { paused_ = !paused_; }
    void SeekBy(int64_t) override {}

private:
    Capture& capture_;
    BandAnalyzer bands_;
    AutoGain gain_;
    std::vector<float> window_;
    std::atomic<bool> paused_{false};
};

}  // namespace

std::unique_ptr<LiveSource> MakePlaySource(const AudioClip& clip, Playback& playback) {
    return std::make_unique<PlaySource>(clip, playback);
}

std::unique_ptr<LiveSource> MakeListenSource(Capture& capture) {
    return std::make_unique<ListenSource>(capture);
}

}  // namespace host
