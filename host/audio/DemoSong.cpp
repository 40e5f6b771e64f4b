#include "host/audio/DemoSong.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace host {

namespace {

constexpr double kRate = kDemoSampleRate;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Sixteenth notes at 128 beats per minute: step s starts at frame
// s * kStepDenominator / kStepNumerator, exactly, in integers.
constexpr int64_t kStepNumerator = 128 * 4;
constexpr int64_t kStepDenominator = 60 * kDemoSampleRate;
constexpr int kStepsPerBar = 16;
constexpr int kBars = 8;
constexpr int kStepsPerPiece = kStepsPerBar * kBars;  // 15 s exactly

// The sweep runs through bars 6 and 7.
constexpr int kSweepFirstStep = 5 * kStepsPerBar;
constexpr int kSweepSteps = 2 * kStepsPerBar;
constexpr double kSweepLowHz = 40.0;
constexpr double kSweepHighHz = 16000.0;

struct Chord {
    int bass;                // MIDI note of the bass line's root
    std::array<int, 4> pad;  // MIDI notes of the chord
};

// Am F C G Am F Dm E, one chord a bar.
constexpr std::array<Chord, kBars> kChords{{
    {33, {57, 60, 64, 69}},
    {29, {53, 57, 60, 65}},
    {36, {55, 60, 64, 67}},
    {31, {55, 59, 62, 67}},
    {33, {57, 60, 64, 69}},
    {29, {53, 57, 60, 65}},
    {38, {57, 62, 65, 69}},
    {28, {56, 59, 64, 68}},
}};

double NoteHz(int midi) {
    return 440.0 * std::exp2((midi - 69) / 12.0);
}

// Per-sample factor of an exponential decay with time constant `seconds`.
float DecayFactor(double seconds) {
    return static_cast<float>(std::exp(-1.0 / (seconds * kRate)));
}

// One-pole low-pass coefficient for a cut-off of `hz`.
float LowPassCoefficient(double hz) {
    return static_cast<float>(1.0 - std::exp(-kTwoPi * hz / kRate));
}

// The demo's own noise source (xorshift64*): white noise in -1..1.
class Noise {
public:
    explicit Noise(uint64_t seed) : state_(seed) {}
    float Next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        const uint64_t bits = (state_ * 0x2545F4914F6CDD1Dull) >> 40;
        return static_cast<float>(bits) * (2.0f / 16777216.0f) - 1.0f;
    }

private:
    uint64_t state_;
};

// An envelope that jumps to a level and decays exponentially, to silence
// at -100 dB (going on would reach denormal floats, which are slow).
class Decay {
public:
    explicit Decay(double seconds) : factor_(DecayFactor(seconds)) {}
    void Trigger(float level) { level_ = level; }
    bool Active() const { return level_ > 0.0f; }
    float Next() {
        const float value = level_;
        level_ = level_ > kSilent ? level_ * factor_ : 0.0f;
        return value;
    }

private:
    static constexpr float kSilent = 1e-5f;
    float factor_;
    float level_ = 0.0f;
};

class LowPass {
public:
    explicit LowPass(double hz) : a_(LowPassCoefficient(hz)) {}
    float Next(float x) {
        y_ += a_ * (x - y_);
        return y_;
    }

private:
    float a_;
    float y_ = 0.0f;
};

// A sine oscillator whose frequency (below the sample rate) may change from
// sample to sample. The
// polynomial (error below 4e-6) is much cheaper than std::sin.
class Sine {
public:
    void Reset() { phase_ = 0.0; }
    float Next(double hz) {
        double x = phase_;
        phase_ += hz / kRate;
        if (phase_ >= 1.0) phase_ -= 1.0;
        // Fold the cycle onto a quarter wave, -1/4 .. 1/4 of a turn.
        if (x > 0.75) {
            x -= 1.0;
        } else if (x > 0.25) {
            x = 0.5 - x;
        }
        const double a = kTwoPi * x;
        const double a2 = a * a;
        return static_cast<float>(
            a * (1.0 + a2 * (-1.0 / 6.0 + a2 * (1.0 / 120.0 + a2 * (-1.0 / 5040.0 + a2 / 362880.0)))));
    }

private:
    double phase_ = 0.0;
};

// Band-limited sawtooth (polyBLEP), so the high bands see only what the
// drums and the sweep put there, not aliasing.
class Saw {
public:
    void SetHz(double hz) { step_ = hz / kRate; }
    void SetPhase(double phase) { phase_ = phase; }
    float Next() {
        const double t = phase_;
        phase_ += step_;
        if (phase_ >= 1.0) phase_ -= 1.0;
        return static_cast<float>(2.0 * t - 1.0 - Blep(t));
    }

private:
    double Blep(double t) const {
        if (t < step_) {
            const double x = t / step_;
            return x + x - x * x - 1.0;
        }
        if (t > 1.0 - step_) {
            const double x = (t - 1.0) / step_;
            return x * x + x + x + 1.0;
        }
        return 0.0;
    }

    double phase_ = 0.0;
    double step_ = 0.0;
};

// Equal-power stereo placement, pan in -1 (left) .. 1 (right).
struct Pan {
    float left;
    float right;
};
Pan PanGains(double pan) {
    const double angle = (pan + 1.0) * std::numbers::pi / 4.0;
    return {static_cast<float>(std::cos(angle) * std::numbers::sqrt2),
            static_cast<float>(std::sin(angle) * std::numbers::sqrt2)};
}

// Keeps the mix inside -1..1: linear up to 0.8, then a tanh knee.
float SoftClip(float x) {
    const float magnitude = std::fabs(x);
    if (magnitude <= 0.8f) return x;
    return std::copysign(0.8f + 0.2f * std::tanh((magnitude - 0.8f) / 0.2f), x);
}

class Kick {
public:
    void Trigger() {
        body_.Trigger(0.75f);
        pitch_.Trigger(110.0f);
        oscillator_.Reset();
    }
    // The pitch falls from 155 Hz to 45 Hz as the body decays.
    float Next() { return body_.Active() ? body_.Next() * oscillator_.Next(45.0 + pitch_.Next()) : 0.0f; }

private:
    Decay body_{0.16};
    Decay pitch_{0.03};
    Sine oscillator_;
};

class Snare {
public:
    void Trigger() {
        tone_.Trigger(0.22f);
        rattle_.Trigger(0.30f);
        oscillator_.Reset();
    }
    float Next() {
        if (!rattle_.Active()) return 0.0f;
        const float body = tone_.Next() * oscillator_.Next(185.0);
        const float white = noise_.Next();
        const float bright = white - previous_;
        previous_ = white;
        return body + rattle_.Next() * (0.5f * white + 0.5f * bright);
    }

private:
    Decay tone_{0.05};
    Decay rattle_{0.10};
    Noise noise_{0x5A4E5EEDull};
    Sine oscillator_;
    float previous_ = 0.0f;
};

// Differentiated noise: a hi-hat or cymbal, bright up to the top band.
class Cymbal {
public:
    Cymbal(double seconds, uint64_t seed) : decay_(seconds), noise_(seed) {}
    void Trigger(float level) { decay_.Trigger(level); }
    float Next() {
        const float white = noise_.Next();
        const float bright = white - previous_;
        previous_ = white;
        return decay_.Next() * bright;
    }

private:
    Decay decay_;
    Noise noise_;
    float previous_ = 0.0f;
};

class Bass {
public:
    void Play(int midi) {
        hz_ = NoteHz(midi);
        saw_.SetHz(hz_);
        gate_.Trigger(0.30f);
    }
    float Next() { return gate_.Next() * (tone_.Next(saw_.Next()) * 0.6f + sub_.Next(hz_) * 0.7f); }

private:
    Saw saw_;
    LowPass tone_{500.0};
    Decay gate_{0.18};
    Sine sub_;
    double hz_ = 0.0;
};

// Eight detuned saws, two for each chord note, through a soft low-pass.
class Pad {
public:
    void Play(const std::array<int, 4>& notes) {
        for (size_t i = 0; i < notes.size(); ++i) {
            saws_[2 * i].SetHz(NoteHz(notes[i]) * 0.997);
            saws_[2 * i + 1].SetHz(NoteHz(notes[i]) * 1.003);
        }
        swell_ = 0.0f;
    }
    Pan Next() {
        float left = 0.0f;
        float right = 0.0f;
        for (size_t i = 0; i < saws_.size(); i += 2) {
            left += saws_[i].Next();
            right += saws_[i + 1].Next();
        }
        swell_ += (1.0f - swell_) * kSwellRate;
        const float level = 0.045f * swell_;
        return {leftTone_.Next(left) * level, rightTone_.Next(right) * level};
    }

private:
    static constexpr float kSwellRate = 1.0f / (0.08f * static_cast<float>(kRate));
    std::array<Saw, 8> saws_;
    LowPass leftTone_{2800.0};
    LowPass rightTone_{2800.0};
    float swell_ = 0.0f;
};

// Square-wave plucks two and three octaves up.
class Arpeggio {
public:
    void Play(int midi) {
        upper_.SetHz(NoteHz(midi));
        lower_.SetHz(NoteHz(midi));
        // Two saws half a cycle apart make a square between them.
        upper_.SetPhase(0.0);
        lower_.SetPhase(0.5);
        pluck_.Trigger(0.07f);
    }
    float Next() { return pluck_.Next() * (upper_.Next() - lower_.Next()); }

private:
    Saw upper_;
    Saw lower_;
    Decay pluck_{0.09};
};

// A logarithmic sine sweep over `frames` frames, faded at both ends.
class Sweep {
public:
    void Start(int64_t frames) {
        length_ = frames;
        age_ = 0;
        hz_ = kSweepLowHz;
        growth_ = std::pow(kSweepHighHz / kSweepLowHz, 1.0 / static_cast<double>(frames));
        oscillator_.Reset();
    }
    float Next() {
        if (age_ >= length_) return 0.0f;
        const double fadeFrames = 0.05 * kRate;
        const double fade = std::min(
            {1.0, static_cast<double>(age_) / fadeFrames, static_cast<double>(length_ - age_) / fadeFrames});
        ++age_;
        const float value = static_cast<float>(0.22 * fade) * oscillator_.Next(hz_);
        hz_ *= growth_;
        return value;
    }

private:
    int64_t length_ = 0;
    int64_t age_ = 0;
    double hz_ = 0.0;
    double growth_ = 1.0;
    Sine oscillator_;
};

int64_t StepStartFrame(int64_t step) {
    return step * kStepDenominator / kStepNumerator;
}

class DemoMix {
public:
    // Starts the events of sixteenth note `step` (counted from the start).
    void StartStep(int64_t step) {
        const int inPiece = static_cast<int>(step % kStepsPerPiece);
        const int bar = inPiece / kStepsPerBar;
        const int inBar = inPiece % kStepsPerBar;
        const Chord& chord = kChords[static_cast<size_t>(bar)];
        if (inBar % 4 == 0) kick_.Trigger();
        if (bar >= 1 && inBar % 8 == 4) snare_.Trigger();
        if (inBar % 2 == 0) bass_.Play(chord.bass + (inBar % 8 == 6 ? 12 : 0));
        if (inBar == 0) pad_.Play(chord.pad);
        if (bar >= 1 && inBar % 2 == 0) hat_.Trigger(inBar % 4 == 2 ? 0.10f : 0.05f);
        if (bar >= 2 && inBar % 4 == 2) openHat_.Trigger(0.05f);
        if (inPiece == 0 || inPiece == 4 * kStepsPerBar) crash_.Trigger(0.16f);
        if (bar >= 3) arpeggio_.Play(chord.pad[static_cast<size_t>(inBar % 4)] + (inBar % 8 < 4 ? 24 : 36));
        if (inPiece == kSweepFirstStep)
            sweep_.Start(StepStartFrame(step + kSweepSteps) - StepStartFrame(step));
        arpeggioPan_ = PanGains(inBar % 2 == 0 ? -0.5 : 0.5);
    }

    Pan Next() {
        const float centre = kick_.Next() + snare_.Next() + bass_.Next() + sweep_.Next();
        const float hats = hat_.Next() + openHat_.Next();
        const float crash = crash_.Next();
        const float arpeggio = arpeggio_.Next();
        const Pan pad = pad_.Next();
        const float left = centre + pad.left + hats * kHatPan.left + crash + arpeggio * arpeggioPan_.left;
        const float right = centre + pad.right + hats * kHatPan.right + crash + arpeggio * arpeggioPan_.right;
        return {SoftClip(left * kMasterLevel), SoftClip(right * kMasterLevel)};
    }

private:
    static constexpr float kMasterLevel = 0.7f;
    inline static const Pan kHatPan = PanGains(0.3);
    Kick kick_;
    Snare snare_;
    Cymbal hat_{0.03, 0x4A7C15ull};
    Cymbal openHat_{0.15, 0x0BE11Aull};
    Cymbal crash_{0.9, 0xC2A5Bull};
    Bass bass_;
    Pad pad_;
    Arpeggio arpeggio_;
    Sweep sweep_;
    Pan arpeggioPan_{1.0f, 1.0f};
};

// Plays one piece over and over up to the length asked for.
class DemoStream : public AudioStream {
public:
    explicit DemoStream(int64_t micros)
        : AudioStream("demo", kDemoSampleRate, kDemoChannels),
          piece_(MakeDemoSong(std::min(micros, kDemoLengthMicros))),
          frames_(FramesForMicros(micros, kDemoSampleRate)) {}

    bool CanSeek() const override { return true; }

private:
    bool SeekSome(int64_t frame) override {
        next_ = std::min(frame, frames_);
        return true;
    }
    int64_t ReadSome(float* out, int64_t frames) override {
        const int64_t inPiece = next_ % piece_.FrameCount();
        const int64_t got = std::min({frames, frames_ - next_, piece_.FrameCount() - inPiece});
        const auto first = piece_.samples.begin() + inPiece * kDemoChannels;
        std::copy(first, first + got * kDemoChannels, out);
        next_ += got;
        return got;
    }
    int64_t AnnouncedFrames() const override { return frames_; }

    AudioClip piece_;
    int64_t frames_;
    int64_t next_ = 0;
};

}  // namespace

AudioClip MakeDemoSong(int64_t micros) {
    AudioClip clip;
    clip.name = "demo";
    clip.sampleRate = kDemoSampleRate;
    clip.channels = kDemoChannels;
    const int64_t frames = FramesForMicros(micros, kDemoSampleRate);
    clip.samples.resize(static_cast<size_t>(frames * kDemoChannels));

    // One piece is synthesised and the rest copied: a long live session
    // should not spend its first moments composing minutes of music.
    const int64_t synthesised = std::min(frames, StepStartFrame(kStepsPerPiece));
    DemoMix mix;
    int64_t nextStep = 0;
    float* out = clip.samples.data();
    for (int64_t frame = 0; frame < synthesised; ++frame) {
        if (StepStartFrame(nextStep) == frame) mix.StartStep(nextStep++);
        const Pan sample = mix.Next();
        *out++ = sample.left;
        *out++ = sample.right;
    }
    const auto piece = clip.samples.begin() + synthesised * kDemoChannels;
    for (auto copy = piece; copy != clip.samples.end();) {
        const auto count = std::min(piece - clip.samples.begin(), clip.samples.end() - copy);
        copy = std::copy_n(clip.samples.begin(), count, copy);
    }
    return clip;
}

std::unique_ptr<AudioStream> MakeDemoStream(int64_t micros) {
    return std::make_unique<DemoStream>(micros);
}

}  // namespace host
