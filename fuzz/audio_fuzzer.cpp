// Audio files, any bytes (the seeds are small files of each format, whole,
// cut and damaged): the loader decodes them or refuses them with a one-line
// reason naming the file; a decoded clip is well formed and goes through the
// analyser to levels like any other. The decoder is linked in, as the
// module's entry, so that its branches are seen.
#include <algorithm>

#include "fuzz/FuzzSupport.h"
#include "host/analysis/SpectrumAnalyzer.h"
#include "host/audio/DecoderModule.h"
#include "host/decoder/LibavDecoder.h"

namespace {

// Enough pulses to run the analyser over every part of a small clip.
constexpr int64_t kMaxPulses = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::ScratchPath("input.audio");
    fuzz::WriteFile(path, data, size);
    std::string error;
    const std::optional<host::AudioClip> clip =
        host::LoadAudioFileWith(pyrewick_open_decoder, path, 0, &error);
    if (!clip) {
        fuzz::Require(error.rfind(path + ": ", 0) == 0, "a refusal does not begin with the file's path");
        fuzz::Require(error.find('\n') == std::string::npos, "a refusal is more than one line");
        return 0;
    }
    fuzz::Require(clip->sampleRate > 0 && clip->channels > 0, "a clip without a rate or channels");
    fuzz::Require(clip->samples.size() % static_cast<size_t>(clip->channels) == 0,
                  "a clip with a partial frame");
    const host::AudioClip& audio = *clip;
    const int64_t pulses =
        std::min(kMaxPulses, host::PulseCountForFrames(audio.FrameCount(), audio.sampleRate));
    host::AnalyzeClip(audio, pulses);
    return 0;
}
