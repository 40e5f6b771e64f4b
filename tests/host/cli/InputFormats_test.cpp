// Audio in the formats that ffmpeg's libraries decode, made from the demo
// song by the real ffmpeg at test time: `analyze` finds in each the levels
// of the same song as a WAV, and `render` gives each its sound.
//
// What the readers cannot know: ffmpeg's WMA decoder drops the first 2,048
// frames, which its encoder does not pad; MP3 read from a pipe keeps the
// encoder's end padding, as the length in its LAME tag is taken only from
// a file that can seek.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "host/audio/DemoSong.h"
#include "tests/host/ProgramRun.h"
#include "tests/host/VideoProbe.h"
#include "tests/support/AudioWriter.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

const std::string kProgram = PYREWICK_BINARY_DIR "/pyrewick";
constexpr int64_t kSongMicros = 3'000'000;

struct InputFormat {
    const char* name;
    const char* file;
    // ffmpeg's arguments between the song (input 0) and the output.
    std::vector<std::string> encode;
    // Lossless formats give the WAV's levels exactly; lossy ones nearly.
    bool lossless;
    // Read through a pipe on standard input rather than by name.
    bool piped = false;
};

void PrintTo(const InputFormat& format, std::ostream* out) {
    *out << format.file << (format.lossless ? ", lossless" : ", lossy") << (format.piped ? ", piped" : "");
}

// The mean level of each band over all records.
std::vector<double> BandMeans(const test::Bytes& levels) {
    std::vector<double> means(72);
    for (size_t i = 0; i < levels.size(); ++i) means[i % 72] += levels[i];
    for (double& mean : means) mean /= static_cast<double>(levels.size() / 72);
    return means;
}

class InputFormats : public ::testing::TestWithParam<InputFormat> {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(test::WriteAudioFile(song_, host::MakeDemoSong(kSongMicros),
                                         SF_FORMAT_WAV | SF_FORMAT_PCM_16, -1, &error))
            << error;
    }

    // Encodes the song with ffmpeg; the path of the file made.
    std::string Encode(const InputFormat& format) {
        const std::string path = dir.PathOf(format.file);
        std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-i", song_};
        argv.insert(argv.end(), format.encode.begin(), format.encode.end());
        argv.push_back(path);
        const test::ProgramResult run = test::RunProgram(argv);
        EXPECT_EQ(run.status, 0) << run.err;
        return path;
    }

    test::ProgramResult Analyze(const std::string& audio, bool piped, const std::string& out) {
        if (!piped) return test::RunProgram({kProgram, "analyze", audio, "-o", out});
        return test::RunProgram(
            {"/bin/sh", "-c", "cat \"$1\" | \"$2\" analyze - -o \"$3\"", "sh", audio, kProgram, out});
    }

    test::TempDir dir;
    const std::string song_ = dir.PathOf("song.wav");
};

TEST_P(InputFormats, AnalyseLikeTheWavAndRenderWithSound) {
    const InputFormat& format = GetParam();
    const std::string audio = Encode(format);
    ASSERT_EQ(Analyze(song_, false, dir.PathOf("wav.levels")).status, 0);
    const test::ProgramResult run = Analyze(audio, format.piped, dir.PathOf("levels"));
    ASSERT_EQ(run.status, 0) << run.err;
    const test::Bytes expected = test::ReadFile(dir.Path() / "wav.levels");
    const test::Bytes levels = test::ReadFile(dir.Path() / "levels");
    if (format.lossless) {
        EXPECT_EQ(levels, expected);
    } else {
        // The codecs' priming and padding are cut, but for what the readers
        // cannot know (below); each band's mean level over the song stays near
        // (of 255: AAC at 192 kbit/s moves bands near 10 kHz by up to 9).
        ASSERT_NEAR(static_cast<double>(levels.size()), static_cast<double>(expected.size()), 72.0);
        const std::vector<double> means = BandMeans(levels);
        const std::vector<double> expectedMeans = BandMeans(expected);
        for (size_t band = 0; band < means.size(); ++band)
            EXPECT_NEAR(means[band], expectedMeans[band], 12.0) << "band " << band;
    }
    if (format.piped) return;
    const std::string video = dir.PathOf("video.mp4");
    const test::ProgramResult render =
        test::RunProgram({kProgram, "render", audio, "--settings-dir", dir.Path().string(), "-o", video});
    ASSERT_EQ(render.status, 0) << render.err;
    const test::VideoProbe probe = test::ProbeVideo(video);
    ASSERT_TRUE(probe.ok) << probe.error;
    EXPECT_EQ(probe.audioCodec, "aac");
    EXPECT_NEAR(probe.audioDuration, kSongMicros / 1e6, 0.03);
}

const std::vector<std::string> kPictures = {"-f",        "lavfi", "-i",      "testsrc=size=64x48:rate=25",
                                            "-shortest", "-map",  "1:v",     "-map",
                                            "0:a",       "-c:v",  "libx264", "-preset",
                                            "ultrafast"};

std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, InputFormats,
    ::testing::Values(InputFormat{"M4aAac", "song.m4a", {"-c:a", "aac", "-b:a", "192k"}, false},
                      InputFormat{"Wma", "song.wma", {"-c:a", "wmav2", "-b:a", "192k"}, false},
                      InputFormat{"Alac", "song-alac.m4a", {"-c:a", "alac"}, true},
                      InputFormat{"VideoWithSound", "song.mkv", Joined(kPictures, {"-c:a", "flac"}), true},
                      InputFormat{"FlacOnStandardInput", "song.flac", {"-c:a", "flac"}, true, true},
                      InputFormat{"Mp3OnStandardInput", "song.mp3", {"-c:a", "libmp3lame"}, false, true}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
