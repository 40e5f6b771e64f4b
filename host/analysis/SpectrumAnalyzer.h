// The host's spectrum analyser: turns audio into the 72 level bytes the
// plug-in draws, one set per pulse of its window (16,777 microseconds).
//
// Three stages, each usable alone (docs/analysis.md gives the reasons):
//   BandAnalyzer  Hann window centred on the pulse's instant, real FFT
//                 (FFTW), power summed into 72 logarithmic bands, in dB.
//   AutoGain      a slow peak follower that lifts quiet music and holds
//                 loud music below the top, then maps dB onto 0..255.
//   SpectrumAnalyzer  both, over a stream of audio, pulse after pulse.
//
// Objects are not shared: each belongs to the thread that uses it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "addon_api/AddOnContract.h"
#include "host/analysis/RealFft.h"
#include "host/audio/AudioClip.h"
#include "host/audio/AudioStream.h"

namespace host {

// Window length in seconds whatever the sample rate: 4096 frames at 44.1 kHz.
inline constexpr int kReferenceWindowFrames = 4096;
inline constexpr int kReferenceSampleRate = 44100;
// The bands span this range, with edges fixed in hertz.
inline constexpr double kLowestBandHz = 40.0;
inline constexpr double kHighestBandHz = 16000.0;
// Decibels are relative to a full-scale sine. A band at kFloorDb or below
// after the gain shows 0, one at kCeilingDb or above shows 255.
inline constexpr float kFloorDb = -60.0f;
inline constexpr float kCeilingDb = 0.0f;
// Power reported for a band with no signal at all (or above Nyquist).
inline constexpr float kSilenceDb = -200.0f;

using BandLevels = std::array<uint8_t, kBands>;
using BandPowers = std::array<float, kBands>;

// The 73 band edges in hertz, ascending; band b holds [edge b, edge b+1).
// Spaced logarithmically from kLowestBandHz to kHighestBandHz, except that
// no band is narrower than the window's resolution (a bin of an unpadded
// FFT), so the lowest bands are evenly spaced. Any thread.
const std::array<double, kBands + 1>& BandEdgesHz();

// The frame at the instant of pulse `pulse`, pulse * 16,777 us, rounded to
// the nearest frame. Any thread.
int64_t PulseCentreFrame(int64_t pulse, int sampleRate);

// Number of pulses whose instant falls inside `frames` frames of audio, so
// that pulses cover the clip (the last one less than a pulse before its
// end). Any thread.
int64_t PulseCountForFrames(int64_t frames, int sampleRate);

class BandAnalyzer {
public:
    // Sets up the window and FFT for `sampleRate` (positive).
    explicit BandAnalyzer(int sampleRate);
    BandAnalyzer(const BandAnalyzer&) = delete;
    BandAnalyzer& operator=(const BandAnalyzer&) = delete;

    // Power of each band, in dB relative to a full-scale sine, of the
    // windowed mono `signal` around frame `centre`; frames outside the signal
    // count as silence. A bin on a band edge counts for each band in the
    // proportion that lies inside it. A band without power (or above the
    // Nyquist frequency) reads kSilenceDb.
    BandPowers Measure(std::span<const float> signal, int64_t centre);

    int WindowFrames() const { return static_cast<int>(window_.size()); }
    int FftSize() const { return fft_.Size(); }

private:
    // The bins of one band; the first and last may lie partly outside it.
    struct BandBins {
        int first = 0;
        int last = -1;
        float firstWeight = 0.0f;
        float lastWeight = 0.0f;
    };
    void PlaceBands(int sampleRate);

    RealFft fft_;
    std::vector<float> window_;
    std::array<BandBins, kBands> bands_{};
    float powerScale_;
};

class AutoGain {
public:
    // Gain never goes outside this range. Loud passages come down at once;
    // the gain rises again by kReleaseDbPerSecond at most.
    static constexpr float kMinGainDb = -12.0f;
    static constexpr float kMaxGainDb = 30.0f;
    static constexpr float kTargetDb = -3.0f;
    static constexpr float kReleaseDbPerSecond = 4.0f;
    static constexpr float kInitialPeakDb = -18.0f;

    // Follows this pulse's loudest band, then maps every band onto 0..255:
    // 255 * (power + gain - kFloorDb) / (kCeilingDb - kFloorDb), clamped and
    // rounded.
    BandLevels Apply(const BandPowers& powers);

    float GainDb() const;

private:
    float peakDb_ = kInitialPeakDb;
};

class SpectrumAnalyzer {
public:
    // Analyses `stream` mixed down to mono, reading it only as far as the
    // pulses asked for need and keeping one window of it. The stream must
    // outlive the analyser.
    explicit SpectrumAnalyzer(AudioStream& stream);

    // Whether the instant of pulse `pulse` falls inside the audio, so that
    // pulses 0 .. k cover it (PulseCountForFrames); reads up to that
    // instant. False also when the stream failed on the way.
    bool HasPulse(int64_t pulse);

    // The levels of pulse `pulse`. The gain carries from call to call, so
    // asking for pulses 0, 1, 2, ... in turn gives the same levels on every
    // run. Pulses are asked for in increasing order: audio before the last
    // window asked for is gone, and counts as silence.
    BandLevels LevelsForPulse(int64_t pulse);

private:
    // Reads until the frames before `frame` are in hand or the stream ends.
    void ReadUpTo(int64_t frame);
    // Forgets the frames before `frame`.
    void DropBefore(int64_t frame);

    AudioStream& stream_;
    std::vector<float> block_;
    std::vector<float> mono_;
    int64_t first_ = 0;  // the stream's frame held in mono_[0]
    int sampleRate_;
    BandAnalyzer bands_;
    AutoGain gain_;
};

// The levels of pulses 0 .. pulses-1 of `clip`, in order: the records that
// `analyze` writes and `render --levels` reads. Any thread.
std::vector<BandLevels> AnalyzeClip(const AudioClip& clip, int64_t pulses);

}  // namespace host
