#include "host/analysis/SpectrumAnalyzer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <complex>
#include <numbers>

namespace host {

namespace {

constexpr int64_t kMicrosPerSecond = 1'000'000;

// The window's resolution, a bin of an unpadded FFT: no band is narrower.
constexpr double kMinBandWidthHz = static_cast<double>(kReferenceSampleRate) / kReferenceWindowFrames;

// Frames in the window at `sampleRate`: the same duration at every rate,
// but never so few that there is nothing to transform.
int WindowFramesFor(int sampleRate) {
    constexpr int64_t kFewestFrames = 16;
    const int64_t scaled = int64_t{sampleRate} * kReferenceWindowFrames;
    return static_cast<int>(
        std::max(kFewestFrames, (scaled + kReferenceSampleRate / 2) / kReferenceSampleRate));
}

// Zero-padding to twice the window (or a little more, to a size FFTW does
// fast) samples the spectrum every half resolution, at almost the same
// frequencies at every rate, so narrow bands measure alike everywhere.
int FftSizeFor(int sampleRate) {
    return FastFftSize(2 * WindowFramesFor(sampleRate));
}

std::array<double, kBands + 1> ComputeBandEdges() {
    std::array<double, kBands + 1> edges{};
    edges[0] = kLowestBandHz;
    for (int band = 0; band < kBands; ++band) {
        // Spread what is left of the range evenly in log frequency over the
        // bands still to place, but never narrower than one bin.
        const double edge = edges[static_cast<size_t>(band)];
        const double ratio = std::pow(kHighestBandHz / edge, 1.0 / (kBands - band));
        edges[static_cast<size_t>(band) + 1] = std::max(edge * ratio, edge + kMinBandWidthHz);
    }
    return edges;
}

float ToDb(double power) {
    if (!(power > 0.0)) return kSilenceDb;
    return std::max(kSilenceDb, static_cast<float>(10.0 * std::log10(power)));
}

}  // namespace

const std::array<double, kBands + 1>& BandEdgesHz() {
    static const std::array<double, kBands + 1> edges = ComputeBandEdges();
    return edges;
}

int64_t PulseCentreFrame(int64_t pulse, int sampleRate) {
    return (pulse * kPulseMicros * sampleRate + kMicrosPerSecond / 2) / kMicrosPerSecond;
}

int64_t PulseCountForFrames(int64_t frames, int sampleRate) {
    const int64_t pulseUnits = kPulseMicros * sampleRate;
    return (frames * kMicrosPerSecond + pulseUnits - 1) / pulseUnits;
}

BandAnalyzer::BandAnalyzer(int sampleRate)
    : fft_(FftSizeFor(sampleRate)), window_(static_cast<size_t>(WindowFramesFor(sampleRate))) {
    assert(sampleRate > 0 && "BandAnalyzer needs a positive sample rate");
    double windowEnergy = 0.0;
    const double length = static_cast<double>(window_.size());
    for (size_t i = 0; i < window_.size(); ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / length);
        window_[i] = static_cast<float>(w);
        windowEnergy += w * w;
    }
    // A sine of amplitude A puts N * A^2 / 4 * energy into the positive bins;
    // this scale turns that into A^2, so a full-scale sine reads 0 dB.
    powerScale_ = static_cast<float>(4.0 / (fft_.Size() * windowEnergy));
    PlaceBands(sampleRate);
}

void BandAnalyzer::PlaceBands(int sampleRate) {
    // Bin k stands for the frequencies k - 1/2 .. k + 1/2 (in bins); the bins
    // of a band are those whose stretch overlaps it, weighted by the overlap.
    const double binsPerHz = static_cast<double>(fft_.Size()) / sampleRate;
    const double nyquistBin = fft_.Size() / 2;
    const auto& edges = BandEdgesHz();
    for (size_t band = 0; band < bands_.size(); ++band) {
        const double low = std::min(edges[band] * binsPerHz, nyquistBin);
        const double high = std::min(edges[band + 1] * binsPerHz, nyquistBin);
        if (high <= low) continue;
        BandBins& bins = bands_[band];
        bins.first = static_cast<int>(std::floor(low + 0.5));
        bins.last = static_cast<int>(std::ceil(high - 0.5));
        const auto overlap = [&](int bin) {
            return static_cast<float>(std::min(high, bin + 0.5) - std::max(low, bin - 0.5));
        };
        bins.firstWeight = overlap(bins.first);
        bins.lastWeight = overlap(bins.last);
    }
}

BandPowers BandAnalyzer::Measure(std::span<const float> signal, int64_t centre) {
    const int64_t length = static_cast<int64_t>(window_.size());
    const int64_t start = centre - length / 2;
    const int64_t first = std::clamp<int64_t>(-start, 0, length);
    const int64_t last = std::clamp<int64_t>(static_cast<int64_t>(signal.size()) - start, first, length);
    // The frame beyond the window stays zero from construction.
    const std::span<float> frame = fft_.Input();
    std::fill(frame.begin(), frame.begin() + first, 0.0f);
    for (int64_t i = first; i < last; ++i)
        frame[static_cast<size_t>(i)] =
            signal[static_cast<size_t>(start + i)] * window_[static_cast<size_t>(i)];
    std::fill(frame.begin() + last, frame.begin() + length, 0.0f);
    fft_.Run();

    const std::span<const std::complex<float>> spectrum = fft_.Output();
    const auto power = [&](int bin) {
        const std::complex<float> c = spectrum[static_cast<size_t>(bin)];
        return c.real() * c.real() + c.imag() * c.imag();
    };
    BandPowers powers{};
    for (size_t band = 0; band < bands_.size(); ++band) {
        const BandBins& bins = bands_[band];
        double sum = 0.0;
        if (bins.first == bins.last) {
            sum = bins.firstWeight * power(bins.first);
        } else if (bins.first < bins.last) {
            sum = bins.firstWeight * power(bins.first) + bins.lastWeight * power(bins.last);
            for (int bin = bins.first + 1; bin < bins.last; ++bin) sum += power(bin);
        }
        powers[band] = ToDb(sum * powerScale_);
    }
    return powers;
}

float AutoGain::GainDb() const {
    return std::clamp(kTargetDb - peakDb_, kMinGainDb, kMaxGainDb);
}

BandLevels AutoGain::Apply(const BandPowers& powers) {
    constexpr float kReleasePerPulse =
        kReleaseDbPerSecond * kPulseMicros / static_cast<float>(kMicrosPerSecond);
    const float loudest = *std::max_element(powers.begin(), powers.end());
    // Below this the gain is at its maximum anyway; stopping here lets it
    // come down without delay when music follows silence.
    const float lowestPeak = kTargetDb - kMaxGainDb;
    peakDb_ = std::max({loudest, peakDb_ - kReleasePerPulse, lowestPeak});

    const float gain = GainDb();
    constexpr float kScale = 255.0f / (kCeilingDb - kFloorDb);
    BandLevels levels{};
    for (size_t band = 0; band < levels.size(); ++band) {
        const float level = std::round((powers[band] + gain - kFloorDb) * kScale);
        levels[band] = static_cast<uint8_t>(std::clamp(level, 0.0f, 255.0f));
    }
    return levels;
}

SpectrumAnalyzer::SpectrumAnalyzer(AudioStream& stream)
    : stream_(stream),
      block_(static_cast<size_t>(AudioStream::kBlockFrames * stream.Channels())),
      sampleRate_(stream.SampleRate()),
      bands_(stream.SampleRate()) {}

bool SpectrumAnalyzer::HasPulse(int64_t pulse) {
    // The pulse's instant lies inside the audio when a frame starts at or
    // after it: PulseCountForFrames, the other way round.
    const int64_t framesNeeded = pulse * kPulseMicros * sampleRate_ / kMicrosPerSecond + 1;
    ReadUpTo(framesNeeded);
    return first_ + static_cast<int64_t>(mono_.size()) >= framesNeeded && !stream_.Failed();
}

BandLevels SpectrumAnalyzer::LevelsForPulse(int64_t pulse) {
    const int64_t centre = PulseCentreFrame(pulse, sampleRate_);
    const int64_t start = centre - bands_.WindowFrames() / 2;
    ReadUpTo(start + bands_.WindowFrames());
    DropBefore(start);
    return gain_.Apply(bands_.Measure(mono_, centre - first_));
}

void SpectrumAnalyzer::ReadUpTo(int64_t frame) {
    const int channels = stream_.Channels();
    while (first_ + static_cast<int64_t>(mono_.size()) < frame) {
        const int64_t got = stream_.Read(block_.data(), AudioStream::kBlockFrames);
        if (got == 0) return;
        // As MixToMono: the channels summed in order, then scaled.
        const float scale = 1.0f / static_cast<float>(channels);
        const float* in = block_.data();
        for (int64_t i = 0; i < got; ++i) {
            if (channels == 1) {
                mono_.push_back(*in++);
                continue;
            }
            float sum = 0.0f;
            for (int channel = 0; channel < channels; ++channel) sum += *in++;
            mono_.push_back(sum * scale);
        }
    }
}

void SpectrumAnalyzer::DropBefore(int64_t frame) {
    const int64_t count = std::clamp<int64_t>(frame - first_, 0, static_cast<int64_t>(mono_.size()));
    mono_.erase(mono_.begin(), mono_.begin() + count);
    first_ += count;
}

std::vector<BandLevels> AnalyzeClip(const AudioClip& clip, int64_t pulses) {
    ClipStream stream(clip);
    SpectrumAnalyzer analyzer(stream);
    std::vector<BandLevels> records;
    records.reserve(static_cast<size_t>(pulses));
    for (int64_t pulse = 0; pulse < pulses; ++pulse) records.push_back(analyzer.LevelsForPulse(pulse));
    return records;
}

}  // namespace host
