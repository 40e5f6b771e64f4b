#include "host/render/LevelsFeed.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/audio/AudioInput.h"

namespace host {

bool LevelsFeed::Load(const RenderOptions& options, std::string* error) {
    const int64_t maxMicros = options.seconds ? std::llround(*options.seconds * 1e6) : 0;
    if (!options.levelsPath.empty()) {
        if (!ReadLevelsFile(options.levelsPath, &levels_, error)) return false;
        if (levels_.trailingBytes > 0)
            std::fprintf(stderr,
                         "pyrewick render: warning: ignoring a partial record of %zu bytes at the end of %s\n",
                         levels_.trailingBytes, options.levelsPath.c_str());
        pulses_ = static_cast<int64_t>(levels_.records.size());
    } else {
        clip_ = LoadAudioInput(options.audioPath, maxMicros, error);
        if (!clip_) return false;
        analyzer_.emplace(*clip_);
        pulses_ = analyzer_->PulseCount();
    }
    if (options.frames) pulses_ = *options.frames;
    if (maxMicros > 0) pulses_ = std::min(pulses_, (maxMicros + kPulseMicros - 1) / kPulseMicros);
    return true;
}

const uint8* LevelsFeed::LevelsFor(int64_t pulse) {
    if (analyzer_) {
        current_ = analyzer_->LevelsForPulse(pulse);
        return current_.data();
    }
    if (pulse < static_cast<int64_t>(levels_.records.size()))
        return levels_.records[static_cast<size_t>(pulse)].data();
    return nullptr;
}

}  // namespace host
