// The element in GStreamer's own programs, as users meet it: gst-inspect-1.0
// and gst-launch-1.0, playbin included.
#include <sndfile.h>

#include <algorithm>
#include <string>

#include "tests/gst/GstFixture.h"
#include "tests/host/ProgramRun.h"

namespace {

// Runs GStreamer's command-line tools as child processes and judges them by exit status, printed
// text and what is left in a few temporary directories. Each test goes through Run, which builds
// the child's environment on every call, so a test that needs xdgConfig has to set it first. The
// directories are members of the fixture, so each test starts with its own.
class Programs : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef PYREWICK_SANITIZED
        GTEST_SKIP() << "GStreamer's programs are built without the sanitizers and cannot load an element "
                        "built with them";
#endif
    }

    test::ProgramResult Run(const std::vector<std::string>& argv) {
        std::vector<std::string> environment = test::GstEnvironment(scratch);
        // Leftovers of the private settings would show up here.
        environment.push_back("TMPDIR=" + temporary.Path().string());
        if (!xdgConfig.empty()) environment.push_back(xdgConfig);
        return test::RunProgram(argv, environment);
    }

    std::string xdgConfig;
    test::TempDir scratch;
    test::TempDir temporary;
    test::TempDir settings;
};

TEST_F(Programs, InspectShowsTheClassAndEveryPropertyWithItsBlurb) {
    const test::ProgramResult run = Run({"gst-inspect-1.0", "pyrewick"});
    // Stops here on a failed run, since searching its output would only add one more failure for
    // each expected string.
    ASSERT_EQ(run.status, 0) << run.err;
    // The column padding is part of each string, so a change of spacing in the listing fails the
    // test as well.
    const char* expected[] = {"Klass                    Visualization",
                              "settings-dir        : Directory whose settings file is used",
                              "settings            : Settings file as text",
                              "mode                : Display mode",
                              "(-1): saved",
                              "clock-start         : First reading of the visualiser's clock",
                              "width: 276",
                              "height: 116",
                              "framerate: 1000000/16777"};
    for (const char* text : expected)
        EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
}

TEST_F(Programs, LaunchRunsAFixedNumberOfBuffersAndWritesNothing) {
    settings.WriteFile("vis_Pyrewick Preferences", test::Bytes(181, 'A'));
    // Taken after the settings file is written, so the comparison below sees only what the run
    // itself changes.
    const auto before = test::DirectoryTree(settings.Path());
    // The source ends the stream after 40 buffers, which lets the program exit by itself;
    // sync=false takes them without waiting for the clock.
    const test::ProgramResult run =
        Run({"gst-launch-1.0", "-q", "audiotestsrc", "num-buffers=40", "!", "pyrewick",
             "settings-dir=" + settings.Path().string(), "!", "fakesink", "sync=false"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::DirectoryTree(settings.Path()), before) << "the settings are read, never written";
    EXPECT_TRUE(test::DirectoryTree(temporary.Path()).empty()) << "the private copy is removed";
}

TEST_F(Programs, PlaybinShowsTheVisualiserForARealFile) {
    const std::string song = scratch.PathOf("song.flac");
    test::WriteSong(song, 2.0, SF_FORMAT_FLAC);
    // The element's default settings directory, as in Totem.
    xdgConfig = "XDG_CONFIG_HOME=" + settings.Path().string();
    // The sink and its property stay one argument because no shell splits them. With silent=false,
    // -v prints a message for each buffer.
    const test::ProgramResult run =
        Run({"gst-launch-1.0", "-v", "playbin", "uri=file://" + song, "flags=audio+video+vis",
             "vis-plugin=pyrewick", "video-sink=fakesink silent=false", "audio-sink=fakesink"});
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    // fakesink reports each frame it took, with its size.
    size_t frames = 0;
    // One frame is 276 x 116 pixels of 4 bytes, 128064 bytes.
    for (size_t at = run.out.find("128064 bytes"); at != std::string::npos;
         at = run.out.find("128064 bytes", at + 1))
        ++frames;
    // Two seconds at 1000000/16777, about 59.6 frames a second, make roughly 119 frames, so about
    // half must arrive.
    EXPECT_GT(frames, 60u) << run.out.substr(0, 4000);
}

}  // namespace
