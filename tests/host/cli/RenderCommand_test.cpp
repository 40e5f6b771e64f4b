// `pyrewick render` on audio, run as a program: real files written by
// libsndfile, videos made by the real ffmpeg and checked with ffprobe.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <numbers>
#include <ostream>
#include <thread>

#include "tests/host/VideoProbe.h"
#include "tests/support/AudioWriter.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

const std::string kProgram = PYREWICK_BINARY_DIR "/pyrewick";
// The length of one pulse, and so of one video frame: about 59.6 frames a second.
constexpr double kPulseSeconds = 16777e-6;

// A chord with a beat, so the picture moves.
host::AudioClip Music(int rate, int channels, double seconds) {
    // Four sines of 0.15 reach 0.6 at most, and the beat scales them between 0 and 1 twice a
    // second, so no sample clips. Every channel gets the same value, interleaved. A length of 0
    // gives a clip with no samples, which the empty file below is made from.
    host::AudioClip clip{"music", rate, channels, {}};
    const auto frames = static_cast<int64_t>(rate * seconds);
    for (int64_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        double value = 0;
        for (double hz : {110.0, 440.0, 1320.0, 5000.0})
            value += 0.15 * std::sin(2 * std::numbers::pi * hz * t);
        value *= 0.5 + 0.5 * std::cos(2 * std::numbers::pi * 2 * t);
        for (int channel = 0; channel < channels; ++channel)
            clip.samples.push_back(static_cast<float>(value));
    }
    return clip;
}

// The number of frames a sound needs, the last one begun counted whole: 2 s are 119.2 pulses, so
// 120. The 1e-9 keeps a length that is an exact number of pulses from gaining a frame through
// rounding in the division.
int64_t PulsesFor(double seconds) {
    return static_cast<int64_t>(std::ceil(seconds / kPulseSeconds - 1e-9));
}

// Each test gets a folder of its own, which holds the inputs, the outputs and the plug-in's
// settings together.
class RenderAudio : public ::testing::Test {
protected:
    test::ProgramResult Render(std::vector<std::string> arguments,
                               const std::vector<std::string>& environment = {}) {
        // The fixed clock start gives every render of a test the same beginning, which the test
        // that compares two pictures pixel by pixel depends on.
        arguments.insert(arguments.begin(), {kProgram, "render", "--settings-dir", dir.Path().string(),
                                             "--clock-start", "1000000"});
        return test::RunProgram(arguments, environment);
    }
    std::string WriteMusic(const std::string& name, int format, int rate, double seconds) {
        const std::string path = dir.PathOf(name);
        std::string error;
        // EXPECT and not ASSERT, as a fatal check cannot be used in a function that returns a
        // value. After a failure the path is still returned, and the test goes on to fail where it
        // reads the file.
        EXPECT_TRUE(test::WriteAudioFile(path, Music(rate, 2, seconds), format, -1, &error)) << error;
        return path;
    }
    // Files in the directory but the settings the plug-in keeps there.
    std::vector<std::string> Outputs() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            if (entry.path().filename().string().find("Preferences") == std::string::npos)
                names.push_back(entry.path().filename().string());
        // A directory is listed in no particular order; sorting lets the tests compare the names
        // with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
    test::TempDir dir;
};

TEST_F(RenderAudio, TurnsTheDemoIntoAnMp4WithItsSound) {
    const std::string out = dir.PathOf("demo.mp4");
    const test::ProgramResult run = Render({"--seconds", "2", "-o", out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "") << "no progress bar when standard error is not a terminal";
    const test::VideoProbe probe = test::ProbeVideo(out);
    ASSERT_TRUE(probe.ok) << probe.error;
    EXPECT_EQ(probe.videoCodec, "h264");
    EXPECT_EQ(probe.profile, "High") << "what browsers and phones play";
    EXPECT_EQ(probe.pixelFormat, "yuv420p");
    EXPECT_EQ(probe.width, 2 * 276) << "twice the window, so 4:2:0 keeps one-pixel lines";
    EXPECT_EQ(probe.height, 2 * 116);
    EXPECT_EQ(probe.frameRate, "1000000/16777");
    EXPECT_EQ(probe.frames, PulsesFor(2.0));
    EXPECT_EQ(probe.audioCodec, "aac");
    EXPECT_NEAR(probe.audioDuration, 2.0, 0.03);
    // The picture outlasts the sound a little: 120 frames last 2.013 s, while the sound ends at
    // 2.0 s.
    EXPECT_NEAR(probe.duration, PulsesFor(2.0) * kPulseSeconds, 0.03);
}

// One input and the video to make from it. The name is the input's file extension and the test's
// name as well, and the output is the video's extension. The audio codec is an empty string, not
// null, for a format without sound.
struct InputCase {
    const char* name;
    int format;
    int rate;
    const char* output;
    const char* videoCodec;
    const char* audioCodec;
};

void PrintTo(const InputCase& c, std::ostream* out) {
    *out << c.name << " at " << c.rate << " Hz into " << c.output << " (" << c.videoCodec;
    // This reads the first character, so the pointer must not be null.
    if (*c.audioCodec) *out << " + " << c.audioCodec;
    *out << ")";
}

// Deriving from the fixture gives these tests its helpers, while the parameter stays out of the
// plain RenderAudio tests.
class RenderFormats : public RenderAudio, public ::testing::WithParamInterface<InputCase> {};

TEST_P(RenderFormats, DecodesTheFileAndMakesAPlayableVideo) {
    const InputCase& input = GetParam();
    const std::string audio = WriteMusic(std::string("music.") + input.name, input.format, input.rate, 1.5);
    const std::string out = dir.PathOf(std::string("video.") + input.output);
    const test::ProgramResult run = Render({audio, "-o", out});
    ASSERT_EQ(run.status, 0) << run.err;
    const test::VideoProbe probe = test::ProbeVideo(out);
    ASSERT_TRUE(probe.ok) << probe.error;
    EXPECT_EQ(probe.videoCodec, input.videoCodec);
    EXPECT_EQ(probe.audioCodec, input.audioCodec);
    // The default zoom: 2 where 4:2:0 halves the colour, 1 for a GIF.
    const int zoom = std::string(input.output) == "gif" ? 1 : 2;
    EXPECT_EQ(probe.width, zoom * 276);
    EXPECT_EQ(probe.height, zoom * 116);
    // 1.5 s are 89.4 pulses, so 90 frames lasting 1.51 s.
    const double seconds = PulsesFor(1.5) * kPulseSeconds;
    if (std::string(input.output) == "gif") {
        // A GIF counts its frame delays in hundredths of a second, so it cannot keep the pulse
        // rate and runs at 50 frames a second. 1.51 s are 75.5 such frames; the tolerance of 1
        // admits 75 or 76.
        EXPECT_NEAR(probe.frames, seconds * 50, 1);
    } else {
        EXPECT_EQ(probe.frames, PulsesFor(1.5));
    }
    EXPECT_NEAR(probe.duration, seconds, 0.05);
    // Only the input and the video may be left, so a temporary file that stayed behind fails here.
    // The expected names are in sorted order already, as "music" comes before "video".
    EXPECT_EQ(Outputs(), (std::vector<std::string>{fs::path(audio).filename().string(),
                                                   fs::path(out).filename().string()}));
}

// The rates run from 22,050 to 96,000 Hz, so the sound is not always at a rate its encoder takes:
// Opus, for one, has no 96,000 Hz and needs it converted. The names must be unique and without
// punctuation, as they end up in the test names.
INSTANTIATE_TEST_SUITE_P(
    Inputs, RenderFormats,
    ::testing::Values(InputCase{"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, "mp4", "h264", "aac"},
                      InputCase{"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 22050, "mkv", "h264", "aac"},
                      InputCase{"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 96000, "webm", "vp9", "opus"},
                      InputCase{"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, "gif", "gif", ""},
                      InputCase{"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, "mp4", "h264", "aac"},
                      InputCase{"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, "mkv", "h264",
                                "aac"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(RenderAudio, WritesTheLastPictureEnlargedAsPng) {
    const std::string out = dir.PathOf("last.png");
    const test::ProgramResult run = Render({"--seconds", "0.5", "--zoom", "3", "-o", out});
    ASSERT_EQ(run.status, 0) << run.err;
    const test::Bytes png = test::ReadFile(out);
    // The bytes up to 23 are read below, so a shorter file has to stop the test here.
    ASSERT_GT(png.size(), 24u);
    // PNG stores its numbers with the high byte first. After the 8-byte signature and the 8 bytes
    // of length and type that open the header chunk come the width, at 16, and the height, at 20.
    const auto be32 = [&](size_t at) {
        return png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    };
    EXPECT_EQ(be32(16), 3 * 276);
    EXPECT_EQ(be32(20), 3 * 116);
}

// The frame's pixels, read back by ffmpeg as 0xRRGGBB words.
std::vector<uint32_t> DecodedPixels(const std::string& path) {
    // ffmpeg writes the raw picture to its standard output, three bytes a pixel and row after row
    // without padding. Its status is not passed on: a failure shows as too few pixels, so callers
    // must check the size before they index.
    const test::ProgramResult run = test::RunProgram({"ffmpeg", "-v", "error", "-i", path, "-frames:v", "1",
                                                      "-f", "rawvideo", "-pix_fmt", "rgb24", "pipe:1"});
    std::vector<uint32_t> pixels;
    for (size_t i = 0; i + 2 < run.out.size(); i += 3) {
        // The byte goes through uint8_t first: where char is signed, 0xFF would otherwise widen to
        // 0xFFFFFFFF and spill into the other channels.
        const auto byte = [&](size_t at) { return static_cast<uint32_t>(static_cast<uint8_t>(run.out[at])); };
        pixels.push_back(byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2));
    }
    return pixels;
}

TEST_F(RenderAudio, SizedFramesCentreThePictureOnTheBackground) {
    // The last picture shows exactly what a sized video frame holds.
    const std::string colour = dir.PathOf("colour.png");
    ASSERT_EQ(
        Render({"--seconds", "0.5", "--size", "640x360", "--background", "#336699", "-o", colour}).status, 0);
    std::vector<uint32_t> pixels = DecodedPixels(colour);
    ASSERT_EQ(pixels.size(), 640u * 360u);
    // Zoom 2: 552 x 232 at (44, 64).
    const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y * 640 + x)]; };
    // The points lie just outside each edge: column 43 before the picture starts at 44, column 596
    // = 44 + 552 after it, rows 63 and 296 = 64 + 232 likewise, and two corners of the frame. A
    // picture off by one pixel towards any side covers one of them.
    for (const auto& [x, y] : {std::pair{0, 0}, {43, 200}, {596, 200}, {300, 63}, {300, 296}, {639, 359}})
        EXPECT_EQ(at(x, y), 0x336699u) << x << ", " << y;
    const std::string plain = dir.PathOf("plain.png");
    // The same length and zoom without a frame give the bare window, which must reappear unchanged
    // inside the sized picture.
    ASSERT_EQ(Render({"--seconds", "0.5", "--zoom", "2", "-o", plain}).status, 0);
    const std::vector<uint32_t> window = DecodedPixels(plain);
    ASSERT_EQ(window.size(), 552u * 232u);
    // ASSERT ends the test at the first wrong pixel; with EXPECT a shifted picture could report up
    // to 128,064 of them.
    for (int y = 0; y < 232; ++y)
        for (int x = 0; x < 552; ++x)
            ASSERT_EQ(at(44 + x, 64 + y), window[static_cast<size_t>(y * 552 + x)]) << x << ", " << y;

    // An image background covers the frame: a 2 x 1 image of two colours,
    // scaled to cover a square, shows its left and right halves' middle.
    const std::string image = dir.PathOf("halves.png");
    // Two areas of 64 x 32 side by side make 128 x 32. Scaled to a height of 1,080 that is 4,320
    // wide, so a square frame shows only the part around the seam.
    ASSERT_EQ(
        test::RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=c=red:s=64x32", "-f", "lavfi",
                          "-i", "color=c=blue:s=64x32", "-filter_complex", "hstack", "-frames:v", "1", image})
            .status,
        0);
    const std::string covered = dir.PathOf("covered.png");
    ASSERT_EQ(Render({"--seconds", "0.5", "--size", "square", "--background", image, "-o", covered}).status,
              0);
    // The vector now holds a frame 1,080 pixels wide. The lambda above refers to the same vector
    // but counts 640 to a row, so from here on only the one below gives the right pixel.
    pixels = DecodedPixels(covered);
    ASSERT_EQ(pixels.size(), 1080u * 1080u);
    // ffmpeg's colour sources pass through YUV: a channel may be off by a few.
    const auto near = [](uint32_t got, uint32_t want) {
        // Blue, green and red are compared one by one, as int so that a difference below zero does
        // not wrap: 0xFE0000 is near 0xFF0000, while 0xFA0000 is 5 off and is not.
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>(got >> shift & 0xFF) - static_cast<int>(want >> shift & 0xFF)) > 4)
                return false;
        return true;
    };
    const auto square = [&](int x, int y) { return pixels[static_cast<size_t>(y * 1080 + x)]; };
    // Both points are close to a corner, clear of the picture in the middle.
    EXPECT_TRUE(near(square(10, 10), 0xFF0000u)) << std::hex << square(10, 10) << ": the left half, cut";
    EXPECT_TRUE(near(square(1070, 1070), 0x0000FFu)) << std::hex << square(1070, 1070);
}

TEST_F(RenderAudio, MakesA1080pVideoOfTheSizeAsked) {
    const std::string out = dir.PathOf("clip.mp4");
    ASSERT_EQ(Render({"--seconds", "0.5", "--size", "1080p", "-o", out}).status, 0);
    const test::VideoProbe probe = test::ProbeVideo(out);
    ASSERT_TRUE(probe.ok) << probe.error;
    EXPECT_EQ(probe.width, 1920);
    EXPECT_EQ(probe.height, 1080);
    // Half a second is 29.8 pulses, so 30 frames.
    EXPECT_EQ(probe.frames, PulsesFor(0.5));
}

TEST_F(RenderAudio, ReplacesAnExistingOutputOnlyWithY) {
    const std::string out = dir.PathOf("again.gif");
    dir.WriteFile("again.gif", {'o', 'l', 'd'});
    test::ProgramResult run = Render({"--seconds", "0.3", "-o", out});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "pyrewick render: " + out + ": exists already (use -y to replace it)\n");
    // The three old bytes are still there, so the refusal came before anything was written over
    // them.
    EXPECT_EQ(test::ReadFile(out).size(), 3u);
    run = Render({"--seconds", "0.3", "-o", out, "-y"});
    ASSERT_EQ(run.status, 0) << run.err;
    // That ffprobe can read the file shows that a real video took the place of the three bytes.
    EXPECT_TRUE(test::ProbeVideo(out).ok);
}

// The inputs are damaged in different ways, so that they fail at different moments: on opening, on
// reading the header, or midway through decoding. Each case must end in one line naming its
// reason, and the folder is checked once after all of them.
TEST_F(RenderAudio, RefusesBadInputInOneLineAndWritesNothing) {
    const std::string truncated = WriteMusic("cut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1.0);
    // Half the samples are gone, but the header still states the full length.
    fs::resize_file(truncated, fs::file_size(truncated) / 2);
    dir.WriteFile("text.flac", {'n', 'o', 't', ' ', 'f', 'l', 'a', 'c', '\n'});
    // Found cut or damaged only when the decoder reaches the spot, after
    // frames were made and the encoder started.
    const std::string cutFlac = WriteMusic("cut.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2.0);
    fs::resize_file(cutFlac, fs::file_size(cutFlac) * 6 / 10);
    const std::string damaged = WriteMusic("damaged.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2.0);
    test::Bytes bytes = test::ReadFile(damaged);
    // The bytes from a third to half of the file are overwritten and the size stays the same: of
    // 90,000 bytes, those from 30,000 up to 45,000. The start is intact, so the file opens as
    // FLAC.
    std::fill(bytes.begin() + static_cast<long>(bytes.size() / 3),
              bytes.begin() + static_cast<long>(bytes.size() / 2), 0x5A);
    dir.WriteFile("damaged.flac", bytes);
    std::string error;
    // A proper WAV file with no frames in it, which must be refused as having no audio and not as
    // damaged.
    ASSERT_TRUE(test::WriteAudioFile(dir.PathOf("empty.wav"), Music(44100, 2, 0),
                                     SF_FORMAT_WAV | SF_FORMAT_PCM_16, -1, &error))
        << error;
    const std::string out = dir.PathOf("out.mp4");
    struct Case {
        std::vector<std::string> arguments;
        std::string mention;
    };
    // A case without an audio file would render the demo, so only its options can be what is
    // refused. For the overwritten FLAC only the path is expected, which leaves the wording of the
    // reason open.
    const Case cases[] = {
        {{dir.PathOf("missing.wav"), "-o", out}, dir.PathOf("missing.wav") + ": cannot open"},
        {{truncated, "-o", out}, truncated + ": truncated"},
        {{dir.PathOf("text.flac"), "-o", out}, dir.PathOf("text.flac") + ": cannot decode"},
        {{cutFlac, "-o", out}, cutFlac + ": damaged or truncated"},
        {{cutFlac, "-o", dir.PathOf("out.png")}, cutFlac + ": damaged or truncated"},
        {{damaged, "-o", out}, damaged + ": "},
        {{dir.PathOf("empty.wav"), "-o", out}, dir.PathOf("empty.wav") + ": no audio in the file"},
        {{"-o", dir.PathOf("out.avi")}, "must end in .mp4, .mkv, .webm, .gif or .png"},
        {{"-o", out, "--zoom", "0"}, "--zoom"},
        {{"-o", out, "--size", "1080p", "--zoom", "2"}, "not both"},
        {{"-o", out, "--size", "641x360"}, "odd side"},
        {{"-o", out, "--size", "200x100"}, "outside 276x116"},
        {{"-o", out, "--background", "#102030"}, "--background needs --size"},
        {{"-o", out, "--size", "720p", "--background", dir.PathOf("text.flac")}, "not an image"},
        {{"-o", out, "--size", "720p", "--background", dir.PathOf("none.png")}, "cannot open"},
        {{"-o", dir.PathOf("out.gif"), "--size", "720p", "--background", dir.PathOf("text.flac")},
         "a GIF takes a colour"},
        {{"-o", out, "--seconds", "-1"}, "--seconds"},
        {{truncated, "--levels", truncated, "-o", out}, "not both"},
        {{"one.wav", "two.wav"}, "one audio file at most"},
    };
    for (const Case& c : cases) EXPECT_TRUE(test::FailedInOneLine(Render(c.arguments), "render", c.mention));
    // Just the five inputs remain: no video, no picture and no temporary file, even from the cases
    // where the encoder had started.
    EXPECT_EQ(Outputs(),
              (std::vector<std::string>{"cut.flac", "cut.wav", "damaged.flac", "empty.wav", "text.flac"}));
}

TEST_F(RenderAudio, SaysSoWhenFfmpegIsMissing) {
    // PATH names a folder that was never made, so no ffmpeg can be found. The program itself is
    // started by a path with a slash in it, which needs no search.
    const test::ProgramResult run = Render({"--seconds", "0.3", "-o", dir.PathOf("out.mp4")},
                                           {"PATH=" + (dir.Path() / "empty").string()});
    EXPECT_TRUE(test::FailedInOneLine(run, "render", "cannot find the ffmpeg program"));
    EXPECT_TRUE(Outputs().empty());
}

TEST_F(RenderAudio, StopsOnCtrlCAndLeavesNoPartialFile) {
    const std::string out = dir.PathOf("long.mkv");
    // The program is started and collected in two steps, as its process id is needed while it
    // runs. These files take its output until FinishProgram gets them back.
    FILE* stdoutFile = std::tmpfile();
    FILE* stderrFile = std::tmpfile();
    // 120 s are 7,153 frames, enough work for the signal to arrive before the end.
    const pid_t pid = test::StartProgram(
        {kProgram, "render", "--settings-dir", dir.Path().string(), "--seconds", "120", "-o", out},
        stdoutFile, stderrFile);
    // The id goes to kill() below, where 0 or -1 would signal the test's own process group or
    // every process it may reach.
    ASSERT_GT(pid, 0);
    // Wait until the encoder writes its temporary file, then interrupt.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool encoding = false;
    // Looks every 50 ms and gives up after a minute, so a program that never starts encoding fails
    // the test instead of hanging it.
    while (!encoding && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (const std::string& name : Outputs()) encoding = encoding || name.ends_with(".partial");
    }
    // Not fatal, so that the program is still interrupted and collected when no temporary file was
    // seen.
    EXPECT_TRUE(encoding);
    kill(pid, SIGINT);
    const test::ProgramResult run = test::FinishProgram(pid, stdoutFile, stderrFile);
    // The shell's convention for a program ended by a signal: 128 + 2 is 130.
    EXPECT_EQ(run.status, 128 + SIGINT);
    EXPECT_EQ(run.err, "pyrewick render: interrupted; nothing written\n");
    EXPECT_TRUE(Outputs().empty());
}

}  // namespace
