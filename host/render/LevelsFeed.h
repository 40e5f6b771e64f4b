// What `render` feeds the plug-in: the records of a levels file, or the
// analysis of audio, pulse after pulse, each read as its pulse needs it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/analysis/LevelsFile.h"
#include "host/analysis/SpectrumAnalyzer.h"
#include "host/audio/AudioStream.h"
#include "host/render/RenderRun.h"
#include "host/video/SoundTrack.h"
#include "kit/support/SupportDefs.h"

namespace host {

class LevelsFeed {
public:
    // Opens the input the options name. False with *error set when it
    // cannot be read.
    bool Load(const RenderOptions& options, std::string* error);

    // Whether there is nothing to render, known without reading the audio:
    // an open audio stream holds a frame at least, so pulse 0.
    bool Empty();
    // Whether pulse `pulse` is rendered: within the length asked for, or
    // else while the input lasts.
    bool HasPulse(int64_t pulse);
    // Pulses to render as far as known ahead, for progress.
    int64_t ExpectedPulses() const;

    // The audio, when the input is audio.
    AudioStream* Audio() const { return audio_.get(); }

    // The levels of pulse `pulse`, asked for in turn; null past the end of
    // the input.
    const uint8* LevelsFor(int64_t pulse);

    // Reads the audio on until `sound` has what it wants or the audio ends.
    void FeedSound(const SoundTrack& sound);

    // Why the input failed on the way, or nullopt. Warns of a partial
    // record at the end of a levels file.
    std::optional<std::string> Failure() const;

private:
    std::string levelsPath_;
    LevelsReader levels_;
    std::unique_ptr<AudioStream> audio_;
    std::optional<SpectrumAnalyzer> analyzer_;
    BandLevels current_{};
    std::optional<int64_t> lengthPulses_;
};

}  // namespace host
