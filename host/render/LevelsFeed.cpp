#include "host/render/LevelsFeed.h"

#include <string>

#include "host/audio/AudioInput.h"
#include "host/report/CommandError.h"

namespace host {

bool LevelsFeed::Load(const RenderOptions& options, std::string* error) {
    const int64_t maxMicros = options.lengthMicros.value_or(0);
    if (!options.levelsPath.empty()) {
        if (!ReadLevelsFile(options.levelsPath, &levels_, error)) return false;
        if (levels_.trailingBytes > 0)
            Warn("render", "ignoring a partial record of " + std::to_string(levels_.trailingBytes) +
                               " bytes at the end of " + options.levelsPath);
        pulses_ = static_cast<int64_t>(levels_.records.size());
    } else {
        clip_ = LoadAudioInput(options.audioPath, maxMicros, error);
        if (!clip_) return false;
        analyzer_.emplace(*clip_);
        pulses_ = analyzer_->PulseCount();
    }
    inputPulses_ = pulses_;
    // The length asked for is rendered whatever the input's.
    if (maxMicros > 0) pulses_ = (maxMicros + kPulseMicros - 1) / kPulseMicros;
    return true;
}

const uint8* LevelsFeed::LevelsFor(int64_t pulse) {
    if (pulse >= inputPulses_) return nullptr;
    if (analyzer_) {
        current_ = analyzer_->LevelsForPulse(pulse);
        return current_.data();
    }
    return levels_.records[static_cast<size_t>(pulse)].data();
}

}  // namespace host
