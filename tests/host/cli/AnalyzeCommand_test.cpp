// `pyrewick analyze` run as a program: the records it writes are what
// `render` hands the plug-in.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <numbers>

#include "tests/host/ProgramRun.h"
#include "tests/support/AudioWriter.h"
#include "tests/support/TempDir.h"

namespace {

const std::string kProgram = PYREWICK_BINARY_DIR "/pyrewick";

class Analyze : public ::testing::Test {
protected:
    // The arguments come by value, so the program and its command can be put in front without
    // touching the caller's list.
    test::ProgramResult Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {kProgram, "analyze"});
        return test::RunProgram(arguments);
    }
    // Every call gets the same clock start and settings folder, so two renders within a test
    // differ only in the arguments the test gives.
    test::ProgramResult Render(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {kProgram, "render", "--settings-dir", dir.Path().string(),
                                             "--clock-start", "5000000"});
        return test::RunProgram(arguments);
    }
    test::TempDir dir;
};

TEST_F(Analyze, WritesOneRecordPerPulseOfTheDemo) {
    const test::ProgramResult full = Run({"-o", dir.PathOf("demo.levels")});
    ASSERT_EQ(full.status, 0) << full.err;
    // 15,000,000 / 16,777 is 894.08, and a pulse begun counts whole: 895 records of 72 bytes, one
    // byte for each band.
    EXPECT_EQ(test::ReadFile(dir.Path() / "demo.levels").size(), 895u * 72) << "15 s in 16,777 us pulses";

    // With "-" as the output the records arrive on standard output, in part.out. Two seconds are
    // 119.2 pulses, so 120 records.
    const test::ProgramResult part = Run({"--seconds", "2", "-o", "-"});
    ASSERT_EQ(part.status, 0) << part.err;
    ASSERT_EQ(part.out.size(), 120u * 72);
    // The same levels on every run, whatever the length, but for the last
    // pulses, whose windows reach past the cut.
    const test::Bytes whole = test::ReadFile(dir.Path() / "demo.levels");
    const size_t unaffected = (120 - 3) * 72;
    // The output is held as char, which may be signed: a level of 200 would read as -56 and never
    // equal the file's byte without the cast.
    EXPECT_TRUE(std::equal(part.out.begin(), part.out.begin() + unaffected, whole.begin(),
                           [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));
    // The last three records must differ somewhere, as the full song goes on where the short one
    // stops. Were they equal, the margin of three above would no longer be needed.
    EXPECT_FALSE(std::equal(part.out.begin() + unaffected, part.out.end(), whole.begin() + unaffected,
                            [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));
}

TEST_F(Analyze, GivesRenderTheLevelsItComputesItself) {
    const std::string audio = dir.PathOf("tone.flac");
    // One second of a 3,000 Hz tone in mono, at a rate other than the demo's 44,100 Hz, so the
    // comparison does not rest on the demo's format.
    host::AudioClip clip{"tone", 32000, 1, {}};
    for (int i = 0; i < 32000; ++i)
        clip.samples.push_back(static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * 3000.0 * i / 32000)));
    std::string error;
    ASSERT_TRUE(test::WriteAudioFile(audio, clip, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, -1, &error)) << error;

    // This run must come first and succeed: the third one reads the levels file it writes.
    ASSERT_EQ(Run({audio, "-o", dir.PathOf("tone.levels")}).status, 0);
    ASSERT_EQ(Render({audio, "-o", dir.PathOf("from-audio.png")}).status, 0);
    ASSERT_EQ(Render({"--levels", dir.PathOf("tone.levels"), "-o", dir.PathOf("from-levels.png")}).status, 0);
    // The PNG files are compared byte for byte, so one level that changed a pixel of the last
    // picture would show.
    EXPECT_EQ(test::ReadFile(dir.Path() / "from-audio.png"), test::ReadFile(dir.Path() / "from-levels.png"));
}

TEST_F(Analyze, FramesAndSecondsAskForTheSameLength) {
    const test::ProgramResult frames = Run({"--frames", "30", "-o", "-"});
    ASSERT_EQ(frames.status, 0) << frames.err;
    EXPECT_EQ(frames.out.size(), 30u * 72);
    // 30 * 0.016777 is 0.50331, which to_string writes as 0.503310. Its six decimals hold whole
    // microseconds, so the 30 pulses survive the trip through text without a 31st being begun.
    const test::ProgramResult seconds = Run({"--seconds", std::to_string(30 * 0.016777), "-o", "-"});
    ASSERT_EQ(seconds.status, 0) << seconds.err;
    EXPECT_EQ(seconds.out, frames.out);
}

TEST_F(Analyze, ReplacesAnExistingOutputOnlyWithY) {
    const std::string out = dir.PathOf("old.levels");
    dir.WriteFile("old.levels", {'o', 'l', 'd'});
    EXPECT_TRUE(test::FailedInOneLine(Run({"--frames", "2", "-o", out}), "analyze", "exists already"));
    // Still the three bytes of "old": the refusal must come before the output is opened for
    // writing.
    EXPECT_EQ(test::ReadFile(out).size(), 3u);
    ASSERT_EQ(Run({"--frames", "2", "-o", out, "-y"}).status, 0);
    EXPECT_EQ(test::ReadFile(out).size(), 2u * 72);
}

TEST_F(Analyze, RefusesBadInputInOneLine) {
    dir.WriteFile("noise.ogg", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    // Found cut only at its end, after most records were made.
    host::AudioClip tone{"tone", 32000, 1, std::vector<float>(64000, 0.25f)};
    std::string error;
    ASSERT_TRUE(
        test::WriteAudioFile(dir.PathOf("cut.flac"), tone, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, -1, &error));
    // The file is written whole and then cut to half its size, so its start is still a proper FLAC
    // file.
    std::filesystem::resize_file(dir.PathOf("cut.flac"),
                                 std::filesystem::file_size(dir.PathOf("cut.flac")) / 2);
    const struct {
        std::vector<std::string> arguments;
        std::string mention;
    } cases[] = {
        {{}, "analyze needs -o FILE"},
        {{dir.PathOf("noise.ogg"), "-o", dir.PathOf("out")}, dir.PathOf("noise.ogg") + ": "},
        {{dir.PathOf("gone.wav"), "-o", dir.PathOf("out")}, dir.PathOf("gone.wav") + ": cannot open"},
        {{dir.PathOf("cut.flac"), "-o", dir.PathOf("out")},
         dir.PathOf("cut.flac") + ": damaged or truncated"},
        {{"-o", dir.PathOf("out"), "--seconds", "soon"}, "--seconds"},
        {{"--levels", dir.PathOf("noise.ogg"), "-o", dir.PathOf("out")}, "option --levels is for render"},
    };
    for (const auto& c : cases) EXPECT_TRUE(test::FailedInOneLine(Run(c.arguments), "analyze", c.mention));
    // The cases that name an output share this one, so a single check after the loop covers them,
    // the file cut midway included.
    EXPECT_FALSE(std::filesystem::exists(dir.PathOf("out")));
}

}  // namespace
