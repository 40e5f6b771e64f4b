#include "host/audio/AudioInput.h"

#include "host/audio/AudioFile.h"
#include "host/audio/DemoSong.h"

namespace host {

std::optional<AudioClip> LoadAudioInput(const std::string& path, int64_t maxMicros, std::string* error) {
    if (path.empty()) return MakeDemoSong(maxMicros > 0 ? maxMicros : kDemoLengthMicros);
    return LoadAudioFile(path, maxMicros, error);
}

}  // namespace host
