// What `render` feeds the plug-in: the records of a levels file, or the
// analysis of a clip, pulse after pulse.
#pragma once

#include <cstdint>
#include <optional>

#include "host/analysis/LevelsFile.h"
#include "host/analysis/SpectrumAnalyzer.h"
#include "host/audio/AudioClip.h"
#include "host/render/RenderRun.h"
#include "kit/support/SupportDefs.h"

namespace host {

class LevelsFeed {
public:
    // Loads the input the options name. False with *error set when it cannot
    // be read.
    bool Load(const RenderOptions& options, std::string* error);

    // Pulses to render.
    int64_t Pulses() const { return pulses_; }
    // The audio, when the input is audio.
    const AudioClip* Clip() const { return clip_ ? &*clip_ : nullptr; }

    // The levels of pulse `pulse`, asked for in turn; null past the end of
    // the input.
    const uint8* LevelsFor(int64_t pulse);

private:
    LevelsFile levels_;
    std::optional<AudioClip> clip_;
    std::optional<SpectrumAnalyzer> analyzer_;
    BandLevels current_{};
    int64_t pulses_ = 0;
    int64_t inputPulses_ = 0;
};

}  // namespace host
