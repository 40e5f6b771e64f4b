// A settings place the add-on cannot use, run as a program: the host says
// so in one warning line and the frames are those of the default settings,
// whether the directory was named or is the default one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <ostream>

#include "tests/host/PrivateMounts.h"
#include "tests/host/ProgramRun.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

const std::string kProgram = PYREWICK_BINARY_DIR "/pyrewick";
constexpr const char* kSettingsName = "vis_Pyrewick Preferences";
constexpr size_t kModeOffset = 17;

class SettingsPlace : public ::testing::Test {
protected:
    void SetUp() override {
        test::Bytes levels(72 * 20);
        for (size_t i = 0; i < levels.size(); ++i) levels[i] = static_cast<uint8_t>(i * 13);
        dir.WriteFile("levels", levels);
        fs::create_directory(dir.Path() / "fresh");
        defaults = Frames({"--settings-dir", (dir.Path() / "fresh").string()});
        EXPECT_TRUE(defaults.err.empty()) << defaults.err;
        // The bars mode saved: frames that differ from the defaults.
        bars = test::ReadFile(dir.Path() / "fresh" / kSettingsName);
        EXPECT_EQ(bars.size(), 181u);
        bars[kModeOffset] = 1;
    }

    test::ProgramResult Frames(std::vector<std::string> arguments,
                               const std::vector<std::string>& environment = {}) const {
        arguments.insert(arguments.begin(), {kProgram, "render", "--levels", dir.PathOf("levels"),
                                             "--clock-start", "5", "--dump-bitmaps", "-"});
        return test::RunProgram(arguments, environment);
    }

    // The run went on, on the defaults, after one warning line that says
    // `mention`.
    void ExpectDefaultsAfterAWarning(const test::ProgramResult& run, const std::string& mention) const {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.err.rfind("pyrewick render: warning: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(mention), std::string::npos) << run.err;
        EXPECT_TRUE(run.out == defaults.out) << "not the frames of the default settings";
    }

    test::TempDir dir;
    test::ProgramResult defaults;
    test::Bytes bars;
};

TEST_F(SettingsPlace, ANamedDirectoryThatCannotBeUsed) {
    dir.WriteFile("a file", {'x'});
    struct Case {
        const char* name;
        std::string directory;
        const char* mention;
    };
    const Case cases[] = {
        {"missing parent", dir.PathOf("none/pyrewick"), "No such file or directory"},
        {"a file in its place", dir.PathOf("a file"), "not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectDefaultsAfterAWarning(
            Frames({"--settings-dir", c.directory}),
            "the settings directory " + c.directory + " cannot be used: " + c.mention);
    }
}

// Saved bars settings in a directory that cannot be written: the add-on
// could read them, but as it could never save them the run takes the
// defaults, as it says.
TEST_F(SettingsPlace, ADirectoryThatCannotBeWritten) {
    const fs::path locked = dir.Path() / "locked";
    fs::create_directory(locked);
    const bool mounted = test::MountTmpfs(locked, "size=64k,mode=0755");
    if (!mounted && test::PermissionsIgnored())
        GTEST_SKIP() << "running as root without a mount namespace of its own: nothing is read-only here";
    dir.WriteFile("locked/" + std::string(kSettingsName), bars);
    ASSERT_TRUE(mounted ? test::RemountReadOnly(locked) : chmod(locked.c_str(), 0500) == 0);
    ExpectDefaultsAfterAWarning(Frames({"--settings-dir", locked.string()}),
                                mounted ? "Read-only file system" : "Permission denied");
    if (mounted) umount2(locked.c_str(), MNT_DETACH);
    if (!mounted) chmod(locked.c_str(), 0700);
}

TEST_F(SettingsPlace, TheDefaultDirectoryThatCannotBeMade) {
    dir.WriteFile("config", {'x'});
    ExpectDefaultsAfterAWarning(Frames({}, {"XDG_CONFIG_HOME=" + dir.PathOf("config")}),
                                "cannot create the settings directory " + dir.PathOf("config/pyrewick"));
    ExpectDefaultsAfterAWarning(Frames({}, {"XDG_CONFIG_HOME=", "HOME="}),
                                "neither XDG_CONFIG_HOME nor HOME");
}

// A settings file kept as a link (into a dotfiles repository, say) is never
// followed: the run says so, takes the defaults and leaves both alone.
TEST_F(SettingsPlace, ASettingsFileThatIsALink) {
    const fs::path settings = dir.Path() / "settings";
    fs::create_directory(settings);
    dir.WriteFile("dotfiles", bars);
    fs::create_symlink(dir.Path() / "dotfiles", settings / kSettingsName);
    const test::ProgramResult run = Frames({"--settings-dir", settings.string()});
    ExpectDefaultsAfterAWarning(
        run, (settings / kSettingsName).string() +
                 " is a symbolic link: it is left alone and the settings will not be saved");
    EXPECT_TRUE(fs::is_symlink(settings / kSettingsName));
    EXPECT_EQ(test::ReadFile(dir.Path() / "dotfiles"), bars);
}

}  // namespace
