// The live host's sense of time and sound: which frame of a clip is heard
// at an instant, the silent playback on the system clock, the sources that
// turn the sound heard into levels, and the terminal's keys.
#include "host/live/LiveSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/live/AudibleTimeline.h"
#include "host/live/AudioDevices.h"
#include "host/live/PlayBuffer.h"
#include "host/live/StatusLine.h"
#include "host/live/TerminalKeys.h"

namespace {

// Feeds hand-made times, sounds and key bytes to the live host's parts and checks what they
// report. The timeline tests pass each buffer's start in microseconds, so their expected frames
// follow from the rate alone. The playback tests build a chain: a sine clip is decoded by a play
// buffer on its own thread, a clock playback moves over that buffer, and a source reads both.
// Since the decoder runs on its own, those tests poll for the levels and the end. A sine has one
// known frequency, so the loudest band can be compared with the band whose edges hold it.
constexpr int kRate = 44100;

// Polls `done` for up to two seconds: the play buffer decodes on its own
// thread.
bool WaitUntil(const std::function<bool()>& done) {
    for (int tries = 0; tries < 200; ++tries) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One more check after the last sleep, so that a condition met during the final 10 ms still
    // counts.
    return done();
}

TEST(AudibleTimeline, TellsTheFrameSoundingAtEachInstant) {
    host::AudibleTimeline timeline(kRate, 0);
    EXPECT_EQ(timeline.PositionAt(5), 0) << "nothing heard yet";
    // Two buffers of 4410 frames (100 ms), heard from 1 s on.
    timeline.Add(1'000'000, 0, 4410, true);
    timeline.Add(1'100'000, 4410, 4410, true);
    EXPECT_EQ(timeline.PositionAt(999'999), 0);
    // 50 ms into the first buffer: 0.05 * 44100 = 2205 frames.
    EXPECT_EQ(timeline.PositionAt(1'050'000), 2205);
    // The second buffer starts at frame 4410 and is 50 ms in: 4410 + 2205 = 6615.
    EXPECT_EQ(timeline.PositionAt(1'150'000), 6615);
    EXPECT_EQ(timeline.PositionAt(1'500'000), 8820) << "sound stops where the buffers end";
}

TEST(AudibleTimeline, PausesAndSeeksAreHeardWhenTheirBuffersAre) {
    host::AudibleTimeline timeline(kRate, 0);
    timeline.Add(0, 0, 4410, true);
    // Paused: a silent buffer holds the position it began at.
    timeline.Add(100'000, 4410, 0, false);
    // Then a seek to 10 s, heard from 200 ms on.
    timeline.Add(200'000, 441'000, 4410, true);
    EXPECT_EQ(timeline.PositionAt(150'000), 4410);
    // The seek's buffer is already added, but one microsecond before its time the paused position
    // still holds.
    EXPECT_EQ(timeline.PositionAt(199'999), 4410);
    EXPECT_EQ(timeline.PositionAt(250'000), 441'000 + 2205);
}

TEST(AudibleTimeline, BeforeAnyBufferIsHeardItStandsWhereSoundWillStart) {
    host::AudibleTimeline timeline(kRate, 0);
    timeline.Add(1'000'000, 22'050, 4410, true);
    // The first buffer's own frame counts here, not the 0 given to the constructor.
    EXPECT_EQ(timeline.PositionAt(500'000), 22'050);
    // Many buffers later the oldest are forgotten; the newest still count.
    for (int i = 1; i <= 40; ++i) timeline.Add(1'000'000 + i * 100'000, 22'050 + i * 4410, 4410, true);
    // The last buffer (i = 40) starts at 5,000,000 us, so this instant is 50 ms, or 2205 frames,
    // into it.
    EXPECT_EQ(timeline.PositionAt(5'050'000), 22'050 + 40 * 4410 + 2205);
}

host::AudioClip Sine(double hertz, int seconds) {
    host::AudioClip clip;
    clip.name = "sine";
    clip.sampleRate = kRate;
    clip.channels = 1;
    clip.samples.resize(static_cast<size_t>(seconds) * kRate);
    for (size_t i = 0; i < clip.samples.size(); ++i)
        clip.samples[i] =
            static_cast<float>(0.5 * std::sin(2 * M_PI * hertz * static_cast<double>(i) / kRate));
    return clip;
}

// The band with the highest level.
int LoudestBand(const host::BandLevels& levels) {
    // On a tie the lower band wins, and levels that are all equal give band 0.
    int loudest = 0;
    for (int band = 1; band < kBands; ++band)
        if (levels[static_cast<size_t>(band)] > levels[static_cast<size_t>(loudest)]) loudest = band;
    return loudest;
}

// The band whose edges hold `hertz`.
int BandOf(double hertz) {
    const auto& edges = host::BandEdgesHz();
    // A frequency exactly on an edge belongs to the band above it. One below the first edge gives
    // band 0, and one beyond the last band's lower edge gives the last band.
    int band = 0;
    while (band + 1 < kBands && edges[static_cast<size_t>(band + 1)] <= hertz) ++band;
    return band;
}

// A play buffer decoding `clip`, started.
std::unique_ptr<host::PlayBuffer> BufferOf(const host::AudioClip& clip) {
    auto buffer = std::make_unique<host::PlayBuffer>(std::make_unique<host::ClipStream>(clip));
    std::string error;
    // ASSERT_TRUE needs a function returning void, so a failed start is only recorded here and the
    // buffer is returned all the same.
    EXPECT_TRUE(buffer->Start(&error)) << error;
    return buffer;
}

TEST(ClockPlayback, PausesSeeksAndStopsAtTheEnd) {
    const host::AudioClip clip = Sine(1000, 10);
    // Locals go in reverse order: the playback before the buffer it refers to, and the buffer
    // before the clip.
    auto buffer = BufferOf(clip);
    auto playback = host::MakeClockPlayback(*buffer);
    EXPECT_EQ(playback->FrameCount(), 10 * kRate);
    playback->SetPaused(true);
    const int64_t held = playback->PositionFrames();
    // Two reads in a row must agree, wherever the clock stood when it was paused.
    EXPECT_EQ(playback->PositionFrames(), held);
    EXPECT_TRUE(playback->Paused());
    playback->SeekTo(3 * kRate);
    EXPECT_EQ(playback->PositionFrames(), 3 * kRate);
    // Targets outside the clip are clamped: -100 becomes 0, and 99 s becomes the frame count,
    // 441,000.
    playback->SeekTo(-100);
    EXPECT_EQ(playback->PositionFrames(), 0);
    playback->SeekTo(99 * kRate);
    EXPECT_EQ(playback->PositionFrames(), 10 * kRate);
    playback->SetPaused(false);
    EXPECT_TRUE(WaitUntil([&] { return playback->Ended(); })) << "the decoder finds the end";
    EXPECT_EQ(playback->PositionFrames(), 10 * kRate) << "never beyond the end";
}

TEST(PlaySource, ShowsTheClipAtThePlaybackPositionAndFollowsTheKeys) {
    const host::AudioClip clip = Sine(1000, 12);
    auto buffer = BufferOf(clip);
    auto playback = host::MakeClockPlayback(*buffer);
    auto source = host::MakePlaySource(*buffer, *playback);
    host::BandLevels levels{};
    // A true return is not enough: the loop goes on until the sine's own band is the loudest.
    ASSERT_TRUE(WaitUntil([&] { return source->Levels(&levels) && LoudestBand(levels) == BandOf(1000); }))
        << "the decoder runs ahead of the position";

    source->TogglePause();
    EXPECT_TRUE(playback->Paused());
    EXPECT_FALSE(source->Levels(&levels)) << "nothing to show while paused";
    // The clock ran while the levels were polled, so the position is first put at a known frame.
    // SeekBy takes microseconds relative to it: 5,000,000 is 5 * 44100 frames.
    playback->SeekTo(0);
    source->SeekBy(5'000'000);
    EXPECT_EQ(playback->PositionFrames(), 5 * kRate);
    EXPECT_EQ(source->Status(), "0:05 / 0:12  paused");
    // 5 s less 8 s would be negative, so the position stops at 0.
    source->SeekBy(-8'000'000);
    EXPECT_EQ(playback->PositionFrames(), 0);
    EXPECT_FALSE(source->Ended());
    source->SeekBy(60'000'000);
    EXPECT_TRUE(WaitUntil([&] { return source->Ended(); }));
    source->TogglePause();
    EXPECT_EQ(source->Status(), "0:12 / 0:12  seeking to 0:12");
}

TEST(StatusLine, ClockTextHasHoursOnlyFromAnHourOn) {
    // 3599 and 3600 stand on either side of the change. With hours the minutes take two digits:
    // 36,125 = 10 * 3600 + 2 * 60 + 5.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0:00"}, {65, "1:05"}, {3599, "59:59"}, {3600, "1:00:00"}, {36'125, "10:02:05"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(host::ClockText(seconds), text) << seconds;
}

// A capture device that has heard a steady sine.
class SineCapture final : public host::Capture {
public:
    explicit SineCapture(double hertz) : hertz_(hertz) {}
    void Latest(std::span<float> out) override {
        // The phase starts at zero on each call, so every request of the same size gets the same
        // samples.
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * hertz_ * static_cast<double>(i) / kRate));
    }
    int SampleRate() const override { return kRate; }
    const std::string& DeviceName() const override { return name_; }

private:
    double hertz_;
    std::string name_ = "sine";
};

TEST(ListenSource, ShowsTheNewestCapturedSoundAndPausesOnly) {
    SineCapture capture(3000);
    auto source = host::MakeListenSource(capture);
    host::BandLevels levels{};
    ASSERT_TRUE(source->Levels(&levels));
    EXPECT_EQ(LoudestBand(levels), BandOf(3000));
    // A seek has no effect on live sound: the source has not ended and its time still reads 0:00.
    source->SeekBy(5'000'000);
    EXPECT_FALSE(source->Ended());
    EXPECT_EQ(source->Status(), "listening to sine  0:00");
    source->TogglePause();
    EXPECT_FALSE(source->Levels(&levels));
    EXPECT_EQ(source->Status(), "listening to sine  0:00  paused");
    source->TogglePause();
    EXPECT_TRUE(source->Levels(&levels));
}

TEST(KeyDecoder, TurnsTerminalBytesIntoKeys) {
    using host::LiveKey;
    // Each string in `reads` goes to the decoder as one Feed call, and `keys` is what all of them
    // yield together. An unknown sequence must be swallowed whole: the C that ends Ctrl+Right is
    // not a seek.
    const struct {
        std::vector<std::string> reads;
        std::vector<LiveKey> keys;
    } cases[] = {
        {{" "}, {LiveKey::Pause}},
        {{"pPaAqQ"},
         {LiveKey::Preferences, LiveKey::Preferences, LiveKey::About, LiveKey::About, LiveKey::Quit,
          LiveKey::Quit}},
        {{"\x1b[C\x1b[D"}, {LiveKey::SeekForward, LiveKey::SeekBack}},
        {{"\x1bOC", "\x1bOD"}, {LiveKey::SeekForward, LiveKey::SeekBack}},  // the other cursor mode
        {{"\x1b", "[", "D"}, {LiveKey::SeekBack}},                          // split between reads
        {{"\x1b[1;5C", "x"}, {}},                                           // Ctrl+Right, a stray letter
        {{"\x1b[A\x1b[B", " "}, {LiveKey::Pause}},                          // up and down do nothing
    };
    for (const auto& c : cases) {
        // A new decoder for each case, so that no unfinished escape sequence carries over. Within
        // a case it is kept, which lets the arrow split over three reads come out as one key.
        host::KeyDecoder decoder;
        std::vector<LiveKey> keys;
        for (const std::string& bytes : c.reads)
            for (LiveKey key : decoder.Feed(bytes)) keys.push_back(key);
        EXPECT_EQ(keys, c.keys) << c.reads.front();
    }
}

}  // namespace
