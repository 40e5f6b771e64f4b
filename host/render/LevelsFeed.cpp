/*
 * Turns one of two inputs into the levels of each pulse: records read from a levels file, or an
 * analyzer running over audio. Load picks the source once, and the other methods tell the two
 * apart by whether analyzer_ or audio_ is set. A length in lengthPulses_ overrides the input's own
 * end, so HasPulse can stay true after LevelsFor has begun to return null.
 */
#include "host/render/LevelsFeed.h"

#include <algorithm>
#include <vector>

#include "host/audio/AudioInput.h"
#include "host/report/CommandError.h"

namespace host {

bool LevelsFeed::Load(const RenderOptions& options, std::string* error) {
    const int64_t maxMicros = options.lengthMicros.value_or(0);
    levelsPath_ = options.levelsPath;
    if (!levelsPath_.empty()) {
        if (!levels_.Open(levelsPath_, error)) return false;
    } else {
        audio_ = OpenAudioInput(options.audioPath, maxMicros, error);
        if (!audio_) return false;
        analyzer_.emplace(*audio_);
    }
    // The length asked for is rendered whatever the input's.
    if (maxMicros > 0) lengthPulses_ = (maxMicros + kPulseMicros - 1) / kPulseMicros;
    return true;
}

bool LevelsFeed::Empty() {
    if (lengthPulses_) return *lengthPulses_ == 0;
    return !analyzer_ && !levels_.HasNext();
}

bool LevelsFeed::HasPulse(int64_t pulse) {
    if (lengthPulses_) return pulse < *lengthPulses_;
    return analyzer_ ? analyzer_->HasPulse(pulse) : levels_.HasNext();
}

int64_t LevelsFeed::ExpectedPulses() const {
    if (lengthPulses_) return *lengthPulses_;
    if (audio_ && audio_->ExpectedFrames() >= 0)
        return PulseCountForFrames(audio_->ExpectedFrames(), audio_->SampleRate());
    return 0;
}

// For audio the pointer is into current_, which the next call overwrites. For a levels file
// `pulse` is not looked at: a call takes the next record, so a skipped or repeated call shifts the
// later ones.
const uint8* LevelsFeed::LevelsFor(int64_t pulse) {
    if (analyzer_) {
        if (!analyzer_->HasPulse(pulse)) return nullptr;
        current_ = analyzer_->LevelsForPulse(pulse);
        return current_.data();
    }
    const LevelsRecord* record = levels_.Next();
    return record ? record->data() : nullptr;
}

// Needs an audio input. The loop body is empty because the samples reach the sound through the
// observer StartVideo sets, not through block.
void LevelsFeed::FeedSound(const SoundTrack& sound) {
    std::vector<float> block(static_cast<size_t>(AudioStream::kBlockFrames * audio_->Channels()));
    while (sound.FramesWanted() > 0 && audio_->Read(block.data(), AudioStream::kBlockFrames) > 0) {
    }
}

std::optional<std::string> LevelsFeed::Failure() const {
    if (audio_ && audio_->Failed()) return audio_->Error();
    if (levels_.Failed()) return levels_.Error();
    if (levels_.TrailingBytes() > 0)
        Warn("render", "ignoring a partial record of " + std::to_string(levels_.TrailingBytes()) +
                           " bytes at the end of " + levelsPath_);
    return std::nullopt;
}

}  // namespace host
