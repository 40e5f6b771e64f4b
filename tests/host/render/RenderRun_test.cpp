// `pyrewick render` run as a program, as users and scripts run it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "tests/support/TempDir.h"

namespace {

// PYREWICK_BINARY_DIR must be a string literal defined by the build, as it is joined to the
// program's name at compile time.
const std::string kProgram = PYREWICK_BINARY_DIR "/pyrewick";
// A dumped frame is 280 by 120 pixels of 4 bytes, 134,400 bytes; a window frame is 276 by 116,
// 128,064 bytes. Dump sizes are compared with exact multiples of these, so a frame cut short fails
// too.
constexpr size_t kFrameBytes = 280 * 120 * 4;
constexpr size_t kWindowBytes = 276 * 116 * 4;

struct Outcome {
    int status;
    std::string output;  // standard error and standard output together
};

// The command goes through the shell, so callers must quote their paths. The loop reads to the end
// of the pipe before pclose waits, because a child blocked on a full pipe would never exit. A run
// that could not start, or that did not end by exiting, gets status -1, which no test accepts.
Outcome Execute(const std::string& arguments) {
    const std::string command = kProgram + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {-1, "popen failed"};
    std::string output;
    std::array<char, 4096> buffer;
    for (size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        output.append(buffer.data(), got);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// One record of 72 bytes feeds one pulse. Besides the step of 37 per byte, each record is shifted
// by 11: byte 72 is 72 * 37 + 11 = 2675, kept as 115, where byte 0 is 0. Extra bytes below 72 make
// a tail too short to be a record.
test::Bytes Levels(size_t records, size_t extraBytes = 0) {
    test::Bytes bytes(records * 72 + extraBytes);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((i * 37 + i / 72 * 11) & 0xFF);
    return bytes;
}

class Render : public ::testing::Test {
protected:
    // Settings, input and dump all stay in the test's own directory. The fixed clock start makes
    // runs repeatable, and -y is needed because most tests render to the same dump more than once.
    std::string Common() const {
        return "--settings-dir '" + dir.Path().string() + "' --clock-start 123456789 --levels '" +
               dir.PathOf("levels") + "' -y --dump-bitmaps '" + dir.PathOf("dump") + "'";
    }
    test::TempDir dir;
};

TEST_F(Render, WritesOneWholeBitmapPerPulse) {
    dir.WriteFile("levels", Levels(20));
    Outcome run = Execute("render " + Common());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(test::ReadFile(dir.Path() / "dump").size(), 20 * kFrameBytes);

    // The input still has 20 records, so the last 13 of these 33 frames come from pulses without
    // data.
    run = Execute("render " + Common() + " --frames 33 --no-mmx --upside-down -o '" + dir.PathOf("last.png") +
                  "' --dump-window '" + dir.PathOf("window") + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(test::ReadFile(dir.Path() / "dump").size(), 33 * kFrameBytes)
        << "pulses past the end get no data";
    EXPECT_EQ(test::ReadFile(dir.Path() / "window").size(), 33 * kWindowBytes);
    const test::Bytes png = test::ReadFile(dir.Path() / "last.png");
    // The header fields read below end at byte 23. In a PNG the signature holds the letters at
    // bytes 1 to 3, and the big-endian width and height stand at bytes 16 and 20.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    const auto be32 = [&](size_t at) {
        return png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    };
    EXPECT_EQ(be32(16), 276);
    EXPECT_EQ(be32(20), 116);
    EXPECT_EQ(test::ReadFile(dir.Path() / "vis_Pyrewick Preferences").size(), 181u);
}

TEST_F(Render, SecondsAndFramesAskForTheSameLengthWhateverTheInput) {
    dir.WriteFile("levels", Levels(10));
    ASSERT_EQ(Execute("render " + Common() + " --seconds 1").status, 0);
    const test::Bytes bySeconds = test::ReadFile(dir.Path() / "dump");
    EXPECT_EQ(bySeconds.size(), 60 * kFrameBytes) << "1 s is 60 pulses, past the 10 records too";
    ASSERT_EQ(Execute("render " + Common() + " --frames 60").status, 0);
    EXPECT_EQ(test::ReadFile(dir.Path() / "dump"), bySeconds);
    ASSERT_EQ(Execute("render " + Common() + " --seconds 0.1").status, 0);
    EXPECT_EQ(test::ReadFile(dir.Path() / "dump").size(), 6 * kFrameBytes) << "fewer than the input has";
}

TEST_F(Render, TheSameClockStartGivesTheSameFrames) {
    dir.WriteFile("levels", Levels(40));
    ASSERT_EQ(Execute("render " + Common()).status, 0);
    const test::Bytes first = test::ReadFile(dir.Path() / "dump");
    ASSERT_EQ(Execute("render " + Common()).status, 0);
    EXPECT_EQ(test::ReadFile(dir.Path() / "dump"), first);
    // Common() already gives a clock start, so this also relies on the later of two values
    // winning.
    ASSERT_EQ(Execute("render " + Common() + " --clock-start 987654321").status, 0);
    EXPECT_NE(test::ReadFile(dir.Path() / "dump"), first) << "the effects' tables follow the clock";
}

TEST_F(Render, APartialRecordIsIgnoredWithAWarning) {
    // 3 * 72 + 10 = 226 bytes: three whole records are rendered and the last 10 bytes only
    // reported.
    dir.WriteFile("levels", Levels(3, 10));
    const Outcome run = Execute("render " + Common());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("partial record of 10 bytes"), std::string::npos) << run.output;
    EXPECT_EQ(test::ReadFile(dir.Path() / "dump").size(), 3 * kFrameBytes);
}

TEST_F(Render, BadInputGivesOneLineAndStatusTwo) {
    dir.WriteFile("levels", Levels(1));
    // The levels file itself is good, so each refusal comes from the arguments: an unknown option,
    // bad or absent values, a missing input, an unsupported picture type, a plugin that is not
    // one, no output at all, and two dumps both sent to standard output.
    const std::string cases[] = {
        "--bogus",
        "--frames -3 " + Common(),
        "--frames many " + Common(),
        "--clock-start",
        "--levels '" + dir.PathOf("missing") + "'",
        Common() + " -o '" + dir.PathOf("picture.jpg") + "'",
        Common() + " --plugin '" + dir.PathOf("levels") + "'",
        "--settings-dir '" + dir.Path().string() + "' --levels '" + dir.PathOf("levels") + "'",
        "--levels '" + dir.PathOf("levels") + "' --dump-bitmaps - --dump-window -",
    };
    for (const std::string& arguments : cases) {
        const Outcome run = Execute("render " + arguments);
        EXPECT_EQ(run.status, 2) << arguments << "\n" << run.output;
        // Both streams are counted together, so usage text or a second message on either would
        // fail here.
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << arguments << "\n"
                                                                             << run.output;
    }
}

TEST(Program, HelpVersionAndUnknownCommands) {
    EXPECT_EQ(Execute("--version").status, 0);
    EXPECT_EQ(Execute("--help").status, 0);
    EXPECT_EQ(Execute("render --help").status, 0);
    EXPECT_EQ(Execute("frobnicate").status, 2);
    EXPECT_EQ(Execute("").status, 2);
}

}  // namespace
