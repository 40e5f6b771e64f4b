// Inputs on which the fuzzers (fuzz/) found the system failing, kept as
// tiny fixtures so that what was fixed stays fixed.
#include <gtest/gtest.h>

#include <string>

#include "host/audio/AudioFile.h"

namespace {

// 16-bit mono WAV files of four samples whose headers claim sample rates
// that no audio has: the analysis looped for ever on the first (its window
// had no frame) and asked for gigabytes on the second. The loader refuses
// them.
TEST(FuzzFindings, AudioAtASampleRateNoAudioHasIsRefused) {
    for (const char* name : {"wav-rate-1.wav", "wav-rate-2147483647.wav"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(PYREWICK_SOURCE_DIR) + "/tests/fixtures/" + name;
        std::string error;
        EXPECT_FALSE(host::LoadAudioFile(path, 0, &error).has_value());
        EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find("sample rate"), std::string::npos) << error;
    }
}

}  // namespace
