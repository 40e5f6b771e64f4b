// `render --settings FILE` and `--set KEY=VALUE`: the frames of the same
// settings saved and loaded, and the saved file never written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/host/ProgramRun.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

const std::string kProgram = PYREWICK_BINARY_DIR "/pyrewick";
const std::string kSettingsName = "vis_Pyrewick Preferences";

// One look, as assignments and as the text of a file.
const std::vector<std::string> kLook = {"mode=bars", "bars.effect=wind", "bars.elements=20",
                                        "bars.low-color=#2040ff", "bars.peak-offset=0"};
// Keep these five values in step with kLook: bars.effect there is effect under [bars] here, and a
// test expects both forms to give identical frames.
const std::string kLookText =
    "mode = bars\n[bars]\neffect = wind\nelements = 20\nlow-color = #2040ff\npeak-offset = 0\n";

class RunSettings : public ::testing::Test {
protected:
    void SetUp() override {
        // 90 records of 72 bytes, so a render without a length option gives 90 frames.
        test::Bytes levels(72 * 90);
        for (size_t i = 0; i < levels.size(); ++i)
            levels[i] = static_cast<uint8_t>((i * 37 + i / 72 * 11) & 0xFF);
        work.WriteFile("levels", levels);
    }

    // The frames of a render on settings directory `directory`.
    test::Bytes Frames(const fs::path& directory, const std::vector<std::string>& extra) const {
        // The clock start is fixed so that two renders can differ only through their settings.
        // That is what lets the tests compare whole dumps byte for byte.
        std::vector<std::string> argv = {kProgram,           "render",   "--settings-dir",
                                         directory.string(), "--levels", work.PathOf("levels"),
                                         "--clock-start",    "1000000",  "--dump-bitmaps",
                                         work.PathOf("dump")};
        argv.push_back("-y");  // each render replaces the last one's dump
        argv.insert(argv.end(), extra.begin(), extra.end());
        const test::ProgramResult run = test::RunProgram(argv);
        // An ASSERT_ macro returns without a value and so cannot be used in a function that
        // returns the frames. A failed run is recorded here and the caller goes on.
        EXPECT_EQ(run.status, 0) << run.err;
        return test::ReadFile(work.Path() / "dump");
    }

    test::ProgramResult SaveSettings(const fs::path& directory,
                                     const std::vector<std::string>& arguments) const {
        // Runs the program's settings command on the given directory; the first of the arguments
        // is the action, such as set.
        std::vector<std::string> argv = {kProgram, "settings", "--settings-dir", directory.string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return test::RunProgram(argv);
    }

    void WriteText(const std::string& name, const std::string& text) const {
        work.WriteFile(name, test::Bytes(text.begin(), text.end()));
    }

    // Three directories keep the roles apart: a change in one of the two settings directories
    // cannot be confused with the input, look files and dumps that go into work.
    test::TempDir saved;  // settings saved with the look
    test::TempDir other;  // saved settings a run with the look must not touch
    test::TempDir work;
};

TEST_F(RunSettings, OneRunsSettingsGiveTheFramesOfTheSameSettingsSaved) {
    std::vector<std::string> set = {"set"};
    set.insert(set.end(), kLook.begin(), kLook.end());
    ASSERT_EQ(SaveSettings(saved.Path(), set).status, 0);
    const test::Bytes expected = Frames(saved.Path(), {});
    ASSERT_EQ(expected.size(), 90u * 280 * 120 * 4);
    // Without this check the test would prove nothing: if the look drew the same frames as the
    // settings in the other directory, ignored options would pass as well.
    ASSERT_NE(expected, Frames(other.Path(), {})) << "the look must change the frames";

    std::vector<std::string> assignments;
    // Puts --set before each assignment, so the five assignments become ten arguments.
    for (const std::string& assignment : kLook) assignments.insert(assignments.end(), {"--set", assignment});
    // A copy of the saved preferences file itself, to show that --settings takes that form as well
    // as text.
    work.WriteFile("look.bin", test::ReadFile(saved.Path() / kSettingsName));
    WriteText("look.txt", kLookText);
    WriteText("almost.txt", "mode = wave\n[bars]\nelements = 5\neffect = fire\n");
    // The last run starts from a file with the wrong mode, element count and effect. Its --set
    // options must override those three and supply the two values the file lacks, and one of them
    // uses the --set=KEY=VALUE spelling.
    const std::vector<std::vector<std::string>> runs = {
        assignments,
        {"--settings", work.PathOf("look.txt")},
        {"--settings", work.PathOf("look.bin")},
        {"--settings", work.PathOf("almost.txt"), "--set", "mode=bars", "--set=bars.elements=20", "--set",
         "bars.effect=wind", "--set", "bars.low-color=#2040ff", "--set", "bars.peak-offset=0"},
    };
    // An empty preferences file replaces whatever the earlier render left. Any write by a later
    // run would then show as content, while the look must come from the options alone.
    other.WriteFile(kSettingsName, {});
    for (const std::vector<std::string>& run : runs) {
        SCOPED_TRACE(run[1]);
        EXPECT_EQ(Frames(other.Path(), run), expected);
        EXPECT_EQ(test::ReadFile(other.Path() / kSettingsName), test::Bytes{})
            << "the saved file was written";
    }
}

TEST_F(RunSettings, BadSettingsStopTheRunInOneLine) {
    WriteText("bad.txt", "[wave]\nspectrum = maybe\n");
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--set", "bars.elements=0"}, "--set bars.elements: '0' is out of the range"},
        {{"--set", "colour=red"}, "--set colour: no such key"},
        {{"--settings", work.PathOf("bad.txt")}, work.PathOf("bad.txt") + ":2: wave.spectrum: 'maybe'"},
        {{"--settings", work.PathOf("absent.txt")}, "cannot read"},
    };
    for (const auto& [arguments, mention] : cases) {
        std::vector<std::string> argv = {kProgram,         "render",
                                         "--settings-dir", other.Path().string(),
                                         "--levels",       work.PathOf("levels"),
                                         "--dump-bitmaps", work.PathOf("dump")};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const test::ProgramResult run = test::RunProgram(argv);
        EXPECT_TRUE(test::FailedInOneLine(run, "render", mention)) << mention;
    }
    // The dump is directed to work, so the settings directory stays empty only if the refused runs
    // saved no preferences either.
    EXPECT_TRUE(fs::is_empty(other.Path())) << "nothing written";
}

}  // namespace
