// Inputs on which the fuzzers (fuzz/) found the system failing, kept as
// tiny fixtures so that what was fixed stays fixed.
#include <gtest/gtest.h>

#include <string>

#include "host/audio/AudioFile.h"
#include "tests/host/PeakMemory.h"
#include "tests/support/TempDir.h"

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

// A 228-byte WAV whose tag chunk claims 2 GB: ffmpeg's WAV reader zeroed
// 1.9 GB for it before finding the file short. It is refused as any damaged
// file is, in little memory.
TEST(FuzzFindings, AHeaderClaimingGigabytesIsRefusedInLittleMemory) {
    const std::string path = std::string(PYREWICK_SOURCE_DIR) + "/tests/fixtures/wav-tag-chunk-2gb.wav";
    test::TempDir dir;
    const test::Peak run =
        test::RunMeasured({PYREWICK_BINARY_DIR "/pyrewick", "analyze", path, "-o", dir.PathOf("levels")});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err.rfind("pyrewick analyze: " + path + ": cannot decode", 0), 0u) << run.err;
    EXPECT_LT(run.maxRssKb, test::kPeakLimitKb);
}

}  // namespace
