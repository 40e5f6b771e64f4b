/*
 * Feeds synthetic sounds whose spectrum is known beforehand through the analysis and checks the
 * band levels that come out. Most tests build a clip, let the pulse timing say how many records it
 * is worth, analyze it whole and look at one pulse or a run of them; two tests instead pull pulses
 * one by one from a stream and expect the same count. The band edges serve both as a subject and
 * as the means to place a tone in a chosen band. The gain control is tested alone, on hand-made
 * band powers, and since it carries its gain from pulse to pulse, the order of the calls matters
 * there.
 */
#include "host/analysis/SpectrumAnalyzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <numeric>

namespace {

using host::AudioClip;
using host::BandLevels;

// One channel, so a sample is a frame and the length in frames is the length of the vector.
AudioClip Clip(int rate, std::vector<float> samples) {
    return AudioClip{"test", rate, 1, std::move(samples)};
}

AudioClip Tone(double hz, double amplitude, int rate, double seconds) {
    std::vector<float> samples(static_cast<size_t>(rate * seconds));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(
            amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return Clip(rate, std::move(samples));
}

// A logarithmic sweep from `lowHz` to `highHz`.
AudioClip Sweep(double lowHz, double highHz, int rate, double seconds) {
    // The phase is the integral of a frequency that grows as lowHz * (highHz / lowHz)^(t /
    // seconds). From 35 to 17000 Hz over 4 s it passes about 771 Hz, the geometric mean, after 2
    // s. The two ends must differ, as equal ones make `growth` zero and the phase a division by
    // zero.
    std::vector<float> samples(static_cast<size_t>(rate * seconds));
    const double growth = std::log(highHz / lowHz);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double phase =
            2.0 * std::numbers::pi * lowHz * seconds / growth * (std::exp(growth * t / seconds) - 1.0);
        samples[i] = static_cast<float>(0.5 * std::sin(phase));
    }
    return Clip(rate, std::move(samples));
}

// Uniform white noise over the whole -1..1 range.
AudioClip Noise(int rate, double seconds) {
    std::vector<float> samples(static_cast<size_t>(rate * seconds));
    // The fixed seed makes the noise repeatable, which the test comparing two separate runs and
    // the limits on averages rely on. Dividing the 32-bit state by 2^31 gives 0 to 2, and taking 1
    // away centres it on zero.
    uint32_t state = 12345;
    for (float& sample : samples) {
        state = state * 1664525u + 1013904223u;
        sample = static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
    return Clip(rate, std::move(samples));
}

std::vector<BandLevels> Analyze(const AudioClip& clip) {
    return host::AnalyzeClip(clip, host::PulseCountForFrames(clip.FrameCount(), clip.sampleRate));
}

// On a tie std::max_element keeps the first, so the lowest of equally bright bands is returned; an
// all-zero record gives band 0.
int Brightest(const BandLevels& levels) {
    return static_cast<int>(std::max_element(levels.begin(), levels.end()) - levels.begin());
}

// std::upper_bound finds the first edge above `hz`, and the band starts at the edge before it. A
// frequency exactly on an edge therefore belongs to the band above that edge, and one below the
// lowest edge gives -1.
int BandHolding(double hz) {
    const auto& edges = host::BandEdgesHz();
    return static_cast<int>(std::upper_bound(edges.begin(), edges.end(), hz) - edges.begin()) - 1;
}

// The geometric mean is the middle on a logarithmic scale: edges at 100 and 121 Hz would give 110.
// `band + 1` must still be an edge.
double BandCentreHz(int band) {
    const auto& edges = host::BandEdgesHz();
    return std::sqrt(edges[static_cast<size_t>(band)] * edges[static_cast<size_t>(band) + 1]);
}

// A pulse well inside a clip of a second or more, its window full of signal.
constexpr size_t kSteadyPulse = 40;

TEST(BandEdges, SpanTheRangeLogarithmicallyAndNoBandIsNarrowerThanTheResolution) {
    const auto& edges = host::BandEdgesHz();
    EXPECT_DOUBLE_EQ(edges.front(), host::kLowestBandHz);
    EXPECT_NEAR(edges.back(), host::kHighestBandHz, 1e-6);
    // Above the evenly spaced bottom, every band is the same ratio wide.
    const double topRatio = edges[72] / edges[71];
    // Equal ratios are asked for only from band 20 up; the loop below covers all 72 bands, as a
    // band narrower than the resolution could not be told from its neighbour.
    for (size_t band = 20; band < 72; ++band)
        EXPECT_NEAR(edges[band + 1] / edges[band], topRatio, 1e-9) << "band " << band;
    for (int rate : {8000, 11025, 22050, 44100, 48000, 96000, 192000}) {
        // The resolution of the window: a bin of its FFT without padding.
        const host::BandAnalyzer analyzer(rate);
        // The resolution comes from the window's length and not from the FFT's, since padding adds
        // bins but no detail. The factor 0.999 leaves room for a band exactly as wide as the
        // resolution.
        const double resolutionHz = static_cast<double>(rate) / analyzer.WindowFrames();
        EXPECT_GE(analyzer.FftSize(), 2 * analyzer.WindowFrames());
        for (size_t band = 0; band < 72; ++band)
            EXPECT_GE(edges[band + 1] - edges[band], resolutionHz * 0.999)
                << "band " << band << " at " << rate;
    }
}

TEST(PulseTiming, CentresAndCountsFollowThePulseInterval) {
    EXPECT_EQ(host::PulseCentreFrame(0, 44100), 0);
    EXPECT_EQ(host::PulseCentreFrame(1, 44100), 740);        // 739.87
    EXPECT_EQ(host::PulseCentreFrame(1000, 48000), 805296);  // exactly 16.777 s
    // Pulses cover the clip: the last instant is inside it.
    EXPECT_EQ(host::PulseCountForFrames(0, 44100), 0);
    // Pulse 0 sits on frame 0, so a single frame is enough for one pulse.
    EXPECT_EQ(host::PulseCountForFrames(1, 44100), 1);
    // Pulse 1000 falls exactly on frame 805296, the first one past a clip of that length, so only
    // pulses 0 to 999 count. One more frame brings it inside.
    EXPECT_EQ(host::PulseCountForFrames(805296, 48000), 1000);
    EXPECT_EQ(host::PulseCountForFrames(805297, 48000), 1001);
    // 661500 frames hold 894.08 intervals of 739.87 frames: pulses 0 to 894.
    EXPECT_EQ(host::PulseCountForFrames(15 * 44100, 44100), 895);
}

TEST(SpectrumAnalyzer, SilenceGivesZeros) {
    for (int rate : {22050, 44100, 96000}) {
        const std::vector<BandLevels> records =
            Analyze(Clip(rate, std::vector<float>(static_cast<size_t>(rate))));
        ASSERT_FALSE(records.empty());
        for (const BandLevels& levels : records)
            EXPECT_TRUE(std::all_of(levels.begin(), levels.end(), [](uint8_t v) { return v == 0; })) << rate;
    }
}

TEST(SpectrumAnalyzer, ToneLightsItsOwnBandMostAndItsNeighboursLess) {
    for (int rate : {44100, 48000}) {
        for (int band : {0, 3, 9, 15, 30, 45, 60, 71}) {
            const double hz = BandCentreHz(band);
            // Guards the two helpers against each other: were the centre not inside its band, the
            // checks below would blame the analyzer.
            ASSERT_EQ(BandHolding(hz), band);
            const BandLevels levels = Analyze(Tone(hz, 0.5, rate, 1.0))[kSteadyPulse];
            const auto at = [&](int b) { return static_cast<int>(levels[static_cast<size_t>(b)]); };
            EXPECT_EQ(Brightest(levels), band) << hz << " Hz at " << rate;
            EXPECT_GT(at(band), 200) << hz << " Hz at " << rate;
            for (int neighbour : {band - 1, band + 1}) {
                // The first and the last band have a neighbour on one side only.
                if (neighbour < 0 || neighbour >= kBands) continue;
                EXPECT_LT(at(neighbour), at(band)) << hz << " Hz at " << rate;
            }
            // Far from the tone only the window's faint side lobes remain.
            for (int far = 0; far < kBands; ++far) {
                // Seven bands on either side of the tone are left out, as its skirt may still
                // light them.
                if (std::abs(far - band) < 8) continue;
                EXPECT_LT(at(far), 60) << "band " << far << " for " << hz << " Hz";
            }
        }
    }
}

TEST(SpectrumAnalyzer, SweepMovesTheBrightestBandSteadilyUpward) {
    const std::vector<BandLevels> records = Analyze(Sweep(35.0, 17000.0, 44100, 4.0));
    int previous = -1;
    int lowest = kBands;
    // The first and last four pulses are left out because their windows may reach past the ends of
    // the clip. Adding 4 on the left avoids the unsigned wrap that `records.size() - 4` would have
    // on a short list.
    for (size_t pulse = 4; pulse + 4 < records.size(); ++pulse) {
        const int brightest = Brightest(records[pulse]);
        EXPECT_GE(brightest, previous) << "pulse " << pulse;
        // Keeping the highest band so far, and not merely the last one, means that after a dip the
        // following pulses are still held to the old mark.
        previous = std::max(previous, brightest);
        lowest = std::min(lowest, brightest);
    }
    // Rising steadily is not enough: the sweep must also start at the very bottom and reach the
    // last band.
    EXPECT_LE(lowest, 1);
    EXPECT_EQ(previous, kBands - 1);
}

TEST(SpectrumAnalyzer, FullScaleNoiseLightsEveryBandWithoutPinningItAtTheTop) {
    const std::vector<BandLevels> records = Analyze(Noise(44100, 2.0));
    for (int band = 0; band < kBands; ++band) {
        double sum = 0;
        int pinned = 0;
        // The first ten pulses are skipped as the gain is still settling and the window filling.
        // That leaves 110 of the 120 pulses in two seconds, so at most 5 may be pinned (5 / 110 =
        // 0.045).
        for (size_t pulse = 10; pulse < records.size(); ++pulse) {
            sum += records[pulse][static_cast<size_t>(band)];
            pinned += records[pulse][static_cast<size_t>(band)] == 255;
        }
        const double pulses = static_cast<double>(records.size() - 10);
        EXPECT_GT(sum / pulses, 100) << "band " << band;
        EXPECT_LT(pinned / pulses, 0.05) << "band " << band;
    }
}

TEST(SpectrumAnalyzer, SampleRateChangesNothingButWhereTheBandEdgesFall) {
    // Three tones at once, band centres low, middle and high.
    const auto chord = [](int rate) {
        // The amplitudes add up to at most 0.3 + 0.2 + 0.2 = 0.7, below full scale. The tones have
        // equal rate and length, so they can be added sample by sample.
        AudioClip clip = Tone(BandCentreHz(6), 0.3, rate, 1.0);
        for (int band : {33, 62}) {
            const AudioClip tone = Tone(BandCentreHz(band), 0.2, rate, 1.0);
            for (size_t i = 0; i < clip.samples.size(); ++i) clip.samples[i] += tone.samples[i];
        }
        return clip;
    };
    const BandLevels reference = Analyze(chord(44100))[kSteadyPulse];
    for (int rate : {32000, 48000, 96000}) {
        const BandLevels levels = Analyze(chord(rate))[kSteadyPulse];
        for (size_t band = 0; band < levels.size(); ++band)
            EXPECT_NEAR(levels[band], reference[band], 12) << "band " << band << " at " << rate << " Hz";
        // The bands holding the tones must agree closely; the others, lit only by skirts and side
        // lobes, have the wider margin of 12 above.
        for (size_t band : {6u, 33u, 62u})
            EXPECT_NEAR(levels[band], reference[band], 2) << band << " at " << rate;
    }
}

TEST(SpectrumAnalyzer, LevelsAreTheSameOnEveryRunAndCoverTheClip) {
    const AudioClip clip = Noise(48000, 0.5);
    const std::vector<BandLevels> first = Analyze(clip);
    EXPECT_EQ(first.size(), static_cast<size_t>(host::PulseCountForFrames(24000, 48000)));
    EXPECT_EQ(Analyze(clip), first);
    host::ClipStream stream(clip);
    host::SpectrumAnalyzer analyzer(stream);
    size_t pulse = 0;
    // Pulses are asked for in rising order, each after HasPulse. Should the stream offer more than
    // the clip did, `at` throws where plain indexing would read past the end.
    for (; analyzer.HasPulse(static_cast<int64_t>(pulse)); ++pulse)
        EXPECT_EQ(analyzer.LevelsForPulse(static_cast<int64_t>(pulse)), first.at(pulse)) << pulse;
    EXPECT_EQ(pulse, first.size());
}

TEST(SpectrumAnalyzer, AStreamHasThePulsesWhoseInstantsFallInsideIt) {
    // Pulse 1 falls on frame 739.86 at 44.1 kHz and 805.296 at 48 kHz;
    // pulse 3 on frame 2219.58 at 44.1 kHz.
    for (const auto& [rate, frames] : {std::pair{44100, 1},
                                       {44100, 739},
                                       {44100, 740},
                                       {44100, 741},
                                       {44100, 2219},
                                       {44100, 2220},
                                       {48000, 805},
                                       {48000, 806}}) {
        const AudioClip clip{"test", rate, 1, std::vector<float>(static_cast<size_t>(frames), 0.25f)};
        host::ClipStream stream(clip);
        host::SpectrumAnalyzer analyzer(stream);
        // Counts up to the first pulse the stream lacks. The lengths lie on both sides of an
        // instant: 739 frames end before pulse 1 at 739.86, 740 frames end after it.
        int64_t pulses = 0;
        while (analyzer.HasPulse(pulses)) analyzer.LevelsForPulse(pulses++);
        EXPECT_EQ(pulses, host::PulseCountForFrames(frames, rate)) << frames << " frames at " << rate;
    }
}

TEST(SpectrumAnalyzer, StereoIsMixedToMono) {
    // Opposite channels cancel; equal channels read like the mono tone.
    AudioClip cancelling{"test", 44100, 2, {}};
    AudioClip doubled{"test", 44100, 2, {}};
    const AudioClip tone = Tone(1000.0, 0.5, 44100, 1.0);
    for (float sample : tone.samples) {
        // Samples are interleaved, left then right, so each pair sums to exactly zero.
        cancelling.samples.insert(cancelling.samples.end(), {sample, -sample});
        doubled.samples.insert(doubled.samples.end(), {sample, sample});
    }
    const BandLevels silent = Analyze(cancelling)[kSteadyPulse];
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](uint8_t v) { return v == 0; }));
    // Exact equality holds only if the mix is the mean of the channels; a sum would double the
    // amplitude, 6 dB more.
    EXPECT_EQ(Analyze(doubled), Analyze(tone));
}

// Powers with band 10 alone at `db` and the rest at the silence floor, so that the gain has just
// one band to follow.
host::BandPowers OneBand(float db) {
    host::BandPowers powers;
    powers.fill(host::kSilenceDb);
    powers[10] = db;
    return powers;
}

TEST(AutoGain, BringsQuietAndLoudMusicNearTheTopWithoutClipping) {
    for (float db : {0.0f, -10.0f, -25.0f}) {
        host::AutoGain gain;
        BandLevels levels{};
        // 900 pulses, about 15 seconds, give the slow rise time to finish for the quietest case.
        for (int pulse = 0; pulse < 60 * 15; ++pulse) levels = gain.Apply(OneBand(db));
        EXPECT_NEAR(levels[10], 242, 1) << db << " dB";  // the target, 3 dB below the ceiling
        EXPECT_EQ(levels[11], 0);
    }
}

TEST(AutoGain, ComesDownAtOnceAndGoesBackUpSlowly) {
    host::AutoGain gain;
    for (int pulse = 0; pulse < 600; ++pulse) gain.Apply(OneBand(-30.0f));
    // The target of -3 dB less the band's -30 dB makes a gain of 27 dB; for -5 dB it makes the 2
    // dB expected below.
    EXPECT_FLOAT_EQ(gain.GainDb(), 27.0f);
    // A loud passage does not clip, not even its first pulse.
    EXPECT_EQ(gain.Apply(OneBand(-5.0f))[10], 242);
    EXPECT_FLOAT_EQ(gain.GainDb(), 2.0f);
    // Back to quiet: the gain rises by the release rate, a second at a time.
    constexpr int kPulsesPerSecond = 60;
    // 60 pulses of 16777 microseconds last 1.00662 s, not one second, and the expected rise is
    // reckoned from that time. The starting 2 dB is what the loud pulse left behind.
    const double secondsPerStep = kPulsesPerSecond * kPulseMicros / 1e6;
    for (int step = 1; step <= 3; ++step) {
        for (int pulse = 0; pulse < kPulsesPerSecond; ++pulse) gain.Apply(OneBand(-30.0f));
        EXPECT_NEAR(gain.GainDb(), 2.0 + step * secondsPerStep * host::AutoGain::kReleaseDbPerSecond, 0.01)
            << step;
    }
}

TEST(AutoGain, KeepsItsRangeForSilenceAndOverload) {
    host::AutoGain gain;
    BandLevels levels{};
    // Silence drives the gain to its maximum, and even that must not lift the silence floor into
    // view.
    for (int pulse = 0; pulse < 1000; ++pulse) levels = gain.Apply(OneBand(host::kSilenceDb));
    EXPECT_FLOAT_EQ(gain.GainDb(), host::AutoGain::kMaxGainDb);
    EXPECT_TRUE(std::all_of(levels.begin(), levels.end(), [](uint8_t v) { return v == 0; }));
    // Far beyond full scale the gain stops at its floor and the band clips.
    levels = gain.Apply(OneBand(20.0f));
    // A band at 20 dB would need a gain of -23 dB to meet the target.
    EXPECT_FLOAT_EQ(gain.GainDb(), host::AutoGain::kMinGainDb);
    EXPECT_EQ(levels[10], 255);
}

}  // namespace
