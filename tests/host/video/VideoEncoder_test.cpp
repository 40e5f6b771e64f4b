/*
 * Encodes short generated clips and examines the files that result, by probing them or reading
 * their bytes. Most tests go through one helper that connects an optional sound track, starts the
 * encoder, writes the pictures and finishes. The others drive the encoder directly to stop it at a
 * chosen point. Throughout, each test has its own directory, so a leftover temporary file shows up
 * as an extra entry there.
 */
#include "host/video/VideoEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <numbers>
#include <ostream>

#include "host/video/Interrupt.h"
#include "host/video/SoundTrack.h"
#include "tests/host/VideoProbe.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 276;
constexpr int kHeight = 116;
constexpr int kFrames = 60;
constexpr double kFramesPerSecond = 1e6 / 16777;

// A bar that moves across a gradient, so the codecs have work to do.
std::vector<uint32_t> Picture(int index) {
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth * kHeight));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // The bar is 11 pixels wide and moves 4 pixels a frame: in picture 10 its centre is at
            // 40 and it covers 35 to 45.
            const bool bar = std::abs(x - index * 4 % kWidth) < 6;
            // From x = 256 on, the ninth bit falls into the alpha byte, which is 0xFF already, so
            // the pixel stays opaque and red starts again from 0. Green reaches 230 at most and
            // fits its byte.
            pixels[static_cast<size_t>(y * kWidth + x)] =
                bar ? 0xFFFFFFFF
                    : 0xFF000000 | static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y * 2) << 8;
        }
    return pixels;
}

// A 440 Hz tone as long as kFrames frames, interleaved stereo at 44.1 kHz.
std::vector<float> Tone() {
    std::vector<float> samples;
    // 1.00662 s at 44,100 a second rounds to 44,392 sample frames, each stored as two equal
    // floats.
    const int frames = static_cast<int>(std::llround(kFrames / kFramesPerSecond * 44100));
    for (int i = 0; i < frames; ++i) {
        const auto value = static_cast<float>(0.3 * std::sin(2.0 * std::numbers::pi * 440.0 * i / 44100));
        samples.insert(samples.end(), {value, value});
    }
    return samples;
}

// Encodes `frames` pictures, with the tone as the sound track when `sound`
// is set (and `settings` has not said otherwise).
bool Encode(host::VideoSettings settings, const std::string& path, int frames, std::string* error,
            bool sound = false) {
    host::SoundTrack track;
    const std::vector<float> tone = Tone();
    // The track has to be open before the encoder starts, because its descriptor, rate and channel
    // count are part of the settings passed to Start. Its length is given in sample frames, half
    // the number of interleaved floats.
    if (sound) {
        if (!track.Open(44100, 2, static_cast<int64_t>(tone.size() / 2), error)) return false;
        settings.soundDescriptor = track.EncoderEnd();
        // A rate of 0 means that the caller has not chosen one. Any other value is kept, which
        // lets a test pass a bad rate through to the encoder.
        if (settings.soundRate == 0) settings.soundRate = track.SampleRate();
        settings.soundChannels = track.Channels();
    }
    host::VideoEncoder encoder;
    const bool started = encoder.Start(settings, path, false, error);
    // Called before the result is checked, so the track is told on both paths, whether or not the
    // encoder started.
    track.EncoderStarted();
    if (!started) return false;
    track.Push(tone);
    track.End();
    for (int i = 0; i < frames; ++i)
        if (!encoder.WriteFrame(Picture(i), error)) return false;
    return encoder.Finish(error);
}

std::vector<std::string> Entries(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before tests compare them
    // with a list.
    std::sort(names.begin(), names.end());
    return names;
}

host::VideoSettings Settings(host::VideoFormat format) {
    host::VideoSettings settings;
    settings.format = format;
    settings.width = kWidth;
    settings.height = kHeight;
    // Zoom 1 keeps the picture at its own size. The sound fields stay at their defaults until
    // Encode fills them in.
    settings.layout = host::ZoomLayout(kWidth, kHeight, 1);
    return settings;
}

TEST(VideoFormatForPath, KnowsTheFourContainersByExtension) {
    EXPECT_EQ(host::VideoFormatForPath("a/b.mp4"), host::VideoFormat::Mp4);
    EXPECT_EQ(host::VideoFormatForPath("b.MKV"), host::VideoFormat::Matroska);
    EXPECT_EQ(host::VideoFormatForPath("c.webm"), host::VideoFormat::WebM);
    EXPECT_EQ(host::VideoFormatForPath("d.Gif"), host::VideoFormat::Gif);
    // Only the last extension counts, so g.mp4.part is not taken for MP4, and a bare mp4 has no
    // extension at all.
    for (const char* other : {"e.png", "f.avi", "mp4", "g.mp4.part", ""})
        EXPECT_EQ(host::VideoFormatForPath(other), std::nullopt) << other;
    EXPECT_FALSE(host::CarriesSound(host::VideoFormat::Gif));
    EXPECT_TRUE(host::CarriesSound(host::VideoFormat::WebM));
}

struct Expected {
    host::VideoFormat format;
    // Used as the test's name, so it must be unique and hold only letters, digits and underscores.
    // Except for GIF it is also the file's extension.
    const char* name;
    int zoom;
    host::FrameSize size;  // a frame with margins, when not empty
    const char* videoCodec;
    const char* pixelFormat;
    double frameRate;
    // Empty when the file is to have no sound stream.
    const char* audioCodec;
};

// GoogleTest finds this function through the namespace of Expected and uses it to print the
// parameter; without it a failure would show raw bytes.
void PrintTo(const Expected& e, std::ostream* out) {
    *out << e.name << " at zoom " << e.zoom;
    if (e.size.width > 0) *out << " in " << e.size.width << "x" << e.size.height;
    *out << ": " << e.videoCodec << " " << e.pixelFormat << " at " << e.frameRate << " fps";
    if (*e.audioCodec) *out << " + " << e.audioCodec;
}

// Turns the probe's fraction into a number: 1000000/16777 gives about 59.605. Text without a slash
// gives 0, which no expected rate comes near.
double Rational(const std::string& text) {
    const size_t slash = text.find('/');
    if (slash == std::string::npos) return 0;
    return std::stod(text.substr(0, slash)) / std::stod(text.substr(slash + 1));
}

class VideoEncoderFormats : public ::testing::TestWithParam<Expected> {};

TEST_P(VideoEncoderFormats, WritesAPlayableVideoWithTheCodecsPlayersExpect) {
    const Expected& expected = GetParam();
    test::TempDir dir;
    // The name sized_gif is not an extension, so both GIF cases take theirs from the format.
    const std::string path =
        dir.PathOf(std::string("out.") + (expected.format == host::VideoFormat::Gif ? "gif" : expected.name));
    host::VideoSettings settings = Settings(expected.format);
    settings.layout = expected.size.width > 0
                          ? host::SizedLayout(kWidth, kHeight, expected.size, 0xFF336699, {})
                          : host::ZoomLayout(kWidth, kHeight, expected.zoom);
    // Confirms the zoom that a sized layout picks for itself. In 640x360 the picture fits twice,
    // at 552x232, while three times would be 828 wide.
    ASSERT_EQ(settings.layout.placement.zoom, expected.zoom);
    std::string error;
    // Sound is offered to GIF as well, to show that it is left out there and does not make the
    // encoding fail.
    ASSERT_TRUE(Encode(settings, path, kFrames, &error, true)) << error;

    const test::VideoProbe probe = test::ProbeVideo(path);
    ASSERT_TRUE(probe.ok) << probe.error;
    EXPECT_EQ(probe.videoCodec, expected.videoCodec);
    EXPECT_EQ(probe.pixelFormat, expected.pixelFormat);
    if (expected.format != host::VideoFormat::Gif) {
        // Tagged with the matrix the frames were made with, whatever the
        // size, where players would guess BT.709 for large frames.
        EXPECT_EQ(probe.colourMatrix, "smpte170m");
        EXPECT_EQ(probe.colourRange, "tv");
    }
    EXPECT_EQ(probe.width, settings.layout.width);
    EXPECT_EQ(probe.height, settings.layout.height);
    // Matroska keeps time in milliseconds, so only MP4 holds the exact rate.
    EXPECT_NEAR(Rational(probe.frameRate), expected.frameRate, 0.01) << probe.frameRate;
    EXPECT_EQ(probe.audioCodec, expected.audioCodec);
    const double seconds = kFrames / kFramesPerSecond;
    if (expected.format == host::VideoFormat::Gif) {
        // GIF has its own frame rate, so its count follows from the duration: 1.00662 s at 50 a
        // second is about 50 frames, not 60. One frame either way is allowed for the resampling.
        EXPECT_NEAR(probe.frames, std::lround(seconds * host::kGifFramesPerSecond), 1);
    } else {
        EXPECT_EQ(probe.frames, kFrames);
    }
    EXPECT_NEAR(probe.duration, seconds, 0.05) << "the sound track does not outlast the picture";
    // The finished video must be the only entry, so the temporary file has to be gone by now.
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{fs::path(path).filename().string()}));
}

// The cases cover plain zooms as well as frames with margins. GIF stores its delays in hundredths
// of a second and cannot hold 59.605 frames a second, so its cases expect 50, a delay of two
// hundredths.
INSTANTIATE_TEST_SUITE_P(
    Formats, VideoEncoderFormats,
    ::testing::Values(
        Expected{host::VideoFormat::Mp4, "mp4", 1, {}, "h264", "yuv420p", kFramesPerSecond, "aac"},
        Expected{host::VideoFormat::Matroska, "mkv", 2, {}, "h264", "yuv420p", kFramesPerSecond, "aac"},
        Expected{host::VideoFormat::WebM, "webm", 2, {640, 360}, "vp9", "yuv420p", kFramesPerSecond, "opus"},
        Expected{host::VideoFormat::Gif, "gif", 3, {}, "gif", "bgra", 50.0, ""},
        Expected{host::VideoFormat::Gif, "sized_gif", 2, {720, 480}, "gif", "bgra", 50.0, ""}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(VideoEncoder, GivesMp4TheExactFrameRateAndTheIndexAtTheFront) {
    test::TempDir dir;
    const std::string path = dir.PathOf("fast.mp4");
    std::string error;
    ASSERT_TRUE(Encode(Settings(host::VideoFormat::Mp4), path, 20, &error)) << error;
    EXPECT_EQ(test::ProbeVideo(path).frameRate, "1000000/16777");
    const test::Bytes bytes = test::ReadFile(path);
    const std::string text(bytes.begin(), bytes.end());
    // Needed before the comparison: a missing mdat would give npos, and any position of moov would
    // then pass as being in front. With moov first, a player can begin before it has the whole
    // file.
    ASSERT_NE(text.find("mdat"), std::string::npos);
    EXPECT_LT(text.find("moov"), text.find("mdat"));
}

TEST(VideoEncoder, ReportsTheEncodersComplaintAndLeavesNothing) {
    test::TempDir dir;
    const std::string path = dir.PathOf("out.mp4");
    std::string error;
    host::VideoSettings settings = Settings(host::VideoFormat::Mp4);
    // Encode replaces only a rate of 0, so this one reaches ffmpeg, which refuses it.
    settings.soundRate = -5;
    EXPECT_FALSE(Encode(settings, path, kFrames, &error, true));
    EXPECT_EQ(error.rfind(path + ": ffmpeg failed", 0), 0u) << error;
    // The prefix is used for its length alone: a longer message means that some of ffmpeg's own
    // words follow the exit status.
    EXPECT_GT(error.size(), (path + ": ffmpeg failed (exit status 1): ").size()) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_TRUE(Entries(dir.Path()).empty());
}

TEST(VideoEncoder, SaysSoWhenTheEncoderIsMissing) {
    test::TempDir dir;
    host::VideoSettings settings = Settings(host::VideoFormat::Mp4);
    settings.program = "pyrewick-no-such-encoder";
    std::string error;
    host::VideoEncoder encoder;
    // The missing program must be reported by Start itself, before any frame is written.
    EXPECT_FALSE(encoder.Start(settings, dir.PathOf("out.mp4"), false, &error));
    EXPECT_NE(error.find("cannot find the pyrewick-no-such-encoder program"), std::string::npos) << error;
    EXPECT_TRUE(Entries(dir.Path()).empty());
}

TEST(VideoEncoder, StopsOnAnInterruptAndLeavesNothing) {
    test::TempDir dir;
    std::string error;
    {
        // The guard must be in place before SIGINT is raised, as the signal would otherwise end
        // the test program.
        host::InterruptGuard guard;
        host::VideoEncoder encoder;
        ASSERT_TRUE(encoder.Start(Settings(host::VideoFormat::Mp4), dir.PathOf("out.mp4"), false, &error))
            << error;
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(encoder.WriteFrame(Picture(i), &error)) << error;
        std::raise(SIGINT);
        EXPECT_EQ(host::InterruptGuard::Caught(), SIGINT);
        EXPECT_FALSE(encoder.WriteFrame(Picture(5), &error));
        EXPECT_NE(error.find("interrupted"), std::string::npos) << error;
        // Checked while the encoder still exists, so the failed WriteFrame must have removed the
        // file itself and not left that to the destructor.
        EXPECT_TRUE(Entries(dir.Path()).empty());
    }
    // Forgets the caught signal, which would otherwise stop the encoders of later tests in the
    // same process.
    host::InterruptGuard::Reset();
}

TEST(VideoEncoder, LeavesNothingWhenDroppedUnfinished) {
    test::TempDir dir;
    std::string error;
    {
        // The inner scope ends without Finish, so only the destructor can remove the file. The
        // count of one inside it shows that there was something to remove.
        host::VideoEncoder encoder;
        ASSERT_TRUE(encoder.Start(Settings(host::VideoFormat::WebM), dir.PathOf("out.webm"), false, &error));
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(encoder.WriteFrame(Picture(i), &error)) << error;
        EXPECT_EQ(Entries(dir.Path()).size(), 1u) << "the temporary file";
    }
    EXPECT_TRUE(Entries(dir.Path()).empty());
}

TEST(VideoEncoder, ReplacesAnExistingFileOnlyWhenAllowed) {
    test::TempDir dir;
    const std::string path = dir.PathOf("out.gif");
    dir.WriteFile("out.gif", {'o', 'l', 'd'});
    std::string error;
    host::VideoEncoder refused;
    // The refusal comes from Start, and the three bytes of the old file must still be there
    // afterwards.
    EXPECT_FALSE(refused.Start(Settings(host::VideoFormat::Gif), path, false, &error));
    EXPECT_EQ(error, path + ": exists already (use -y to replace it)");
    EXPECT_EQ(test::ReadFile(path).size(), 3u);

    host::VideoEncoder replacing;
    // The third argument allows replacement. The old content is not a readable GIF, so a
    // successful probe after Finish shows that the new video took its place.
    ASSERT_TRUE(replacing.Start(Settings(host::VideoFormat::Gif), path, true, &error)) << error;
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(replacing.WriteFrame(Picture(i), &error)) << error;
    ASSERT_TRUE(replacing.Finish(&error)) << error;
    EXPECT_TRUE(test::ProbeVideo(path).ok);
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"out.gif"});
}

}  // namespace
