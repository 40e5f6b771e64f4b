/*
 * Picks the demo song or a file, so callers read both as one AudioStream.
 */
#include "host/audio/AudioInput.h"

#include "host/audio/AudioFile.h"
#include "host/audio/DemoSong.h"

namespace host {

std::unique_ptr<AudioStream> OpenAudioInput(const std::string& path, int64_t maxMicros, std::string* error) {
    if (path.empty()) return MakeDemoStream(maxMicros > 0 ? maxMicros : kDemoLengthMicros);
    std::unique_ptr<AudioStream> stream = OpenAudioFile(path, error);
    // Limit counts frames, so the opened stream's own rate is needed.
    if (stream && maxMicros > 0) stream->Limit(FramesForMicros(maxMicros, stream->SampleRate()));
    return stream;
}

}  // namespace host
