/*
 * Checks the synthesised demo song from three sides: its format and loudness, its repeatability,
 * and what the spectrum analyser makes of it. The clips hold interleaved stereo samples, so
 * positions in them are frames times two. The last check runs the whole song through AnalyzeClip
 * and needs every band to rise high and to fall again.
 */
#include "host/audio/DemoSong.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "host/analysis/SpectrumAnalyzer.h"

namespace {

TEST(DemoSong, IsFifteenSecondsOfStereoWithinFullScale) {
    const host::AudioClip song = host::MakeDemoSong();
    EXPECT_EQ(song.name, "demo");
    EXPECT_EQ(song.sampleRate, 44100);
    EXPECT_EQ(song.channels, 2);
    EXPECT_EQ(song.FrameCount(), 15 * 44100);
    double energy = 0;
    for (float sample : song.samples) {
        ASSERT_LT(std::fabs(sample), 1.0f);
        energy += double{sample} * sample;
    }
    EXPECT_GT(std::sqrt(energy / static_cast<double>(song.samples.size())), 0.1) << "loud enough to see";
}

TEST(DemoSong, IsTheSameOnEveryRunWhateverLengthIsAskedFor) {
    const host::AudioClip longer = host::MakeDemoSong(3'000'000);
    const host::AudioClip shorter = host::MakeDemoSong(1'000'000);
    EXPECT_EQ(host::MakeDemoSong(1'000'000).samples, shorter.samples);
    ASSERT_EQ(shorter.FrameCount(), 44100);
    // The range is the shorter clip's, one second against three, so the longer one is not read
    // past its end.
    EXPECT_TRUE(std::equal(shorter.samples.begin(), shorter.samples.end(), longer.samples.begin()));
    const host::AudioClip repeated = host::MakeDemoSong(40'000'000);
    ASSERT_EQ(repeated.FrameCount(), 40 * 44100);
    // Frame 15 * 44,100 is sample 1,323,000. Comparing the remaining 25 s with the start also
    // covers the second repeat, at 30 s.
    const auto piece = repeated.samples.begin() + 15 * 44100 * 2;
    EXPECT_TRUE(std::equal(piece, repeated.samples.end(), repeated.samples.begin())) << "the piece repeats";
}

TEST(DemoSong, LightsEveryBandAndKeepsEveryBandMoving) {
    const host::AudioClip song = host::MakeDemoSong();
    const auto records =
        host::AnalyzeClip(song, host::PulseCountForFrames(song.FrameCount(), song.sampleRate));
    for (size_t band = 0; band < kBands; ++band) {
        // The extremes start reversed, so the first record replaces both.
        uint8_t highest = 0;
        uint8_t lowest = 255;
        for (const host::BandLevels& levels : records) {
            highest = std::max(highest, levels[band]);
            lowest = std::min(lowest, levels[band]);
        }
        EXPECT_GT(highest, 200) << "band " << band;
        EXPECT_GT(highest - lowest, 100) << "band " << band;
    }
}

}  // namespace
