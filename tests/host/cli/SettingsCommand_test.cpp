// `pyrewick settings` run as a program, on a settings directory of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/settings/SettingsImage.h"
#include "host/settings/SettingsLock.h"
#include "tests/host/ProgramRun.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Runs the built program as a child process on a temporary settings directory and judges it by its
// exit status, its two output streams and the bytes of the file it saves. Settings() puts the
// subcommand and the directory before a test's own arguments; Saved() then reads the file afresh,
// to be compared with DefaultImage() or with an image encoded in this process. The fixture keeps
// two directories, one the program treats as its own and one for imports, exports and links.
// GoogleTest builds a new fixture for each test, so none depends on files that another left.
const std::string kProgram = PYREWICK_BINARY_DIR "/pyrewick";
const std::string kSettingsName = "vis_Pyrewick Preferences";

// Adds neither a newline nor a terminator, so the line numbers in the program's messages can be
// counted off the literal passed here.
void WriteText(const test::TempDir& dir, const std::string& name, const std::string& text) {
    dir.WriteFile(name, test::Bytes(text.begin(), text.end()));
}

// Encoded in this process by the host library instead of being kept as a fixture file, so it
// follows the defaults if they change. It serves both as a starting file and as the proof that
// nothing was altered.
test::Bytes DefaultImage() {
    const host::SettingsImage image = host::EncodeSettings(host::DefaultSettings());
    return test::Bytes(image.begin(), image.end());
}

class SettingsCommand : public ::testing::Test {
protected:
    // With an empty list the program gets no action and shows the settings, which is how the tests
    // read them back as text.
    test::ProgramResult Settings(const std::vector<std::string>& arguments) const {
        std::vector<std::string> argv = {kProgram, "settings", "--settings-dir", settings.Path().string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return test::RunProgram(argv);
    }
    fs::path SavedPath() const { return settings.Path() / kSettingsName; }
    test::Bytes Saved() const { return test::ReadFile(SavedPath()); }
    // The names in the settings directory.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(settings.Path()))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no specified order, and the caller compares whole vectors.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Holds what the program itself puts there and what a test plants as the saved file. Inputs
    // and exports go to `work`, or Entries() would count them as leftovers.
    test::TempDir settings;
    test::TempDir work;
};

TEST_F(SettingsCommand, SetExportResetAndImportRoundTripTheFileByteForByte) {
    // No file exists yet, so this also shows that `set` starts from nothing. The keys mix
    // top-level and per-mode ones, and values that are words, numbers, a negative fraction in a
    // pair, a colour and a switch.
    test::ProgramResult run =
        Settings({"set", "mode=bars", "bars.effect=wind", "bars.elements=72", "display-position=-12.5,1080",
                  "wave.low-color=#0a141e", "rings.peaks=off"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    const test::Bytes changed = Saved();
    ASSERT_EQ(changed.size(), 181u);

    run = Settings({});
    ASSERT_EQ(run.status, 0) << run.err;
    // The newline before and the space after tie each match to a whole key and value: `elements =
    // 720` would not pass for 72. The colour was given with six hex digits and is shown with
    // eight, 00 added.
    for (const char* line : {"\nmode = bars ", "\ndisplay-position = -12.5, 1080 ", "\n[bars] ",
                             "\neffect = wind ", "\nelements = 72 ", "\nlow-color = #0a141e00 "})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << " in\n" << run.out;

    const std::string text = work.PathOf("look.txt");
    ASSERT_EQ(Settings({"export", text}).status, 0);
    const test::Bytes exported = test::ReadFile(text);
    // `run` still holds the output of the plain `settings` call, since the export's result was not
    // stored in it. The exported text must equal that output exactly.
    EXPECT_EQ(std::string(exported.begin(), exported.end()), run.out);

    // Without a reset before each import the file would already hold `changed`, and an import that
    // did nothing would pass.
    ASSERT_EQ(Settings({"reset"}).status, 0);
    EXPECT_EQ(Saved(), DefaultImage());
    ASSERT_EQ(Settings({"import", text}).status, 0);
    EXPECT_EQ(Saved(), changed);

    // A 181-byte file imports whole.
    ASSERT_EQ(Settings({"reset"}).status, 0);
    work.WriteFile("saved.bin", changed);
    ASSERT_EQ(Settings({"import", work.PathOf("saved.bin")}).status, 0);
    EXPECT_EQ(Saved(), changed);
    EXPECT_EQ(Entries(), (std::vector<std::string>{kSettingsName, kSettingsName + ".lock"}))
        << "nothing left beside the file";
}

TEST_F(SettingsCommand, ExportWritesStraightIntoADevice) {
    // The path exists and no -y is given, yet this succeeds, whereas an existing regular file is
    // refused in RefusalsLeaveTheSavedFileAlone.
    const test::ProgramResult run = Settings({"export", "/dev/null"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The exit status alone would not tell a write into the device from a new file renamed over
    // it, which would leave a regular file at this path.
    struct stat info {};
    ASSERT_EQ(stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << "/dev/null is still the device";
}

TEST_F(SettingsCommand, ImportKeepsTheKeysTheFileLeavesOut) {
    // One value lies in the group that the imported file names, the others outside it; all three
    // must survive the import.
    ASSERT_EQ(Settings({"set", "mode=rings", "rings.elements=9", "flames.peak-offset=0"}).status, 0);
    WriteText(work, "part.txt", "[rings]\npeaks=off\n");
    ASSERT_EQ(Settings({"import", work.PathOf("part.txt")}).status, 0);
    // Index 0 is rings and index 2 is flames. The mode, elements and peakOffset come from the
    // `set`, showPeaks from the import, and the rest stays at the defaults.
    host::Settings expected = host::DefaultSettings();
    expected.mode = 0;
    expected.modes[0].elements = 9;
    expected.modes[0].showPeaks = 0;
    expected.modes[2].peakOffset = 0;
    const host::SettingsImage image = host::EncodeSettings(expected);
    EXPECT_EQ(Saved(), test::Bytes(image.begin(), image.end()));
}

TEST_F(SettingsCommand, AChangeReplacesTheFileAndNeverWritesIntoIt) {
    settings.WriteFile(kSettingsName, DefaultImage());
    // Mode 0640. A replacement is a new file with permissions of its own, so the old ones last
    // only if the program carries them over.
    fs::permissions(SavedPath(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A second name for the same inode. Writing in place would show through `old`, while a rename
    // over the first name leaves `old` with the former bytes. Hard links need both directories on
    // one filesystem.
    fs::create_hard_link(SavedPath(), work.Path() / "old");
    ASSERT_EQ(Settings({"set", "mode=wave"}).status, 0);
    EXPECT_EQ(test::ReadFile(work.Path() / "old"), DefaultImage()) << "the old file was written in place";
    EXPECT_NE(Saved(), DefaultImage());
    EXPECT_EQ(fs::status(SavedPath()).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(SettingsCommand, RefusalsLeaveTheSavedFileAlone) {
    settings.WriteFile(kSettingsName, DefaultImage());
    WriteText(work, "bad.txt", "mode=bars\n[bars]\nelements=99\n");
    work.WriteFile("short.bin", {'A', 0, 0});
    test::Bytes foreign = DefaultImage();
    // Full length with only the first byte wrong, where short.bin has too few bytes: two separate
    // grounds for the same refusal.
    foreign[0] = 'B';
    work.WriteFile("foreign.bin", foreign);
    WriteText(work, "look.txt", "");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string mention;
    };
    // Status 2 goes with bad input or usage, 1 with the export that would overwrite a file. In the
    // case with two effects the first is valid, and it must not be saved either.
    const std::vector<Case> cases = {
        {{"import", work.PathOf("bad.txt")},
         2,
         work.PathOf("bad.txt") + ":3: bars.elements: '99' is out of the range"},
        {{"import", work.PathOf("short.bin")}, 2, "not a settings file"},
        {{"import", work.PathOf("foreign.bin")}, 2, work.PathOf("foreign.bin") + ": not a settings file"},
        {{"import", work.PathOf("absent.txt")}, 2, "cannot read"},
        {{"set", "bars.effect=wind", "bars.effect=blur"}, 2, "bars.effect: 'blur' is not an effect"},
        {{"set"}, 2, "'set' takes KEY=VALUE"},
        {{"reset", "now"}, 2, "'reset' takes nothing more"},
        {{"frobnicate"}, 2, "unknown action"},
        {{"export", work.PathOf("look.txt")}, 1, "exists already (use -y to replace it)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        const test::ProgramResult run = Settings(c.arguments);
        EXPECT_EQ(run.status, c.status);
        // Counting newlines holds each refusal to exactly one line.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(c.mention), std::string::npos) << run.err;
        EXPECT_EQ(Saved(), DefaultImage());
    }
    EXPECT_EQ(test::ReadFile(work.Path() / "look.txt"), test::Bytes{});
}

TEST_F(SettingsCommand, ALinkedSettingsFileIsNeitherFollowedNorReplaced) {
    work.WriteFile("target", DefaultImage());
    fs::create_symlink(work.Path() / "target", SavedPath());
    const test::ProgramResult change = Settings({"set", "mode=bars"});
    EXPECT_EQ(change.status, 1);
    EXPECT_EQ(change.err, "pyrewick settings: " + SavedPath().string() +
                              " is a symbolic link: it is left alone and the settings will not be saved\n");
    EXPECT_TRUE(fs::is_symlink(SavedPath()));
    EXPECT_EQ(test::ReadFile(work.Path() / "target"), DefaultImage());

    // Showing still succeeds with the link in place and only warns, while the change above failed
    // with status 1.
    const test::ProgramResult show = Settings({});
    EXPECT_EQ(show.status, 0);
    EXPECT_NE(show.err.find("warning: " + SavedPath().string() + " is a symbolic link"), std::string::npos);
    EXPECT_NE(show.out.find("\nmode = flames "), std::string::npos) << "the defaults, as the visualiser runs";
}

TEST_F(SettingsCommand, RefusesWhileALiveCommandHoldsTheDirectory) {
    settings.WriteFile(kSettingsName, DefaultImage());
    {
        // The lock is taken in this process and must be seen by the child. The inner braces
        // matter: `held` is released at their end, and the last `set` relies on that.
        const host::SettingsLock held = host::SettingsLock::WhileRunning(settings.Path().string());
        ASSERT_TRUE(held.Held());
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"set", "mode=bars"}, {"reset"}, {"import", "/dev/null"}}) {
            const test::ProgramResult run = Settings(arguments);
            EXPECT_EQ(run.status, 1) << arguments[0];
            EXPECT_NE(run.err.find("'pyrewick play' or 'listen' is running"), std::string::npos) << run.err;
        }
        EXPECT_EQ(Saved(), DefaultImage());
        EXPECT_EQ(Settings({}).status, 0) << "showing is no change";
    }
    EXPECT_EQ(Settings({"set", "mode=bars"}).status, 0) << "the lock went with its holder";
}

// A render's plug-in saves the settings it loaded when it closes, into the
// file it opened; a change renames a new file over that one, so the change
// outlives the render. The render's frame dump goes to a FIFO: its first
// frame shows the plug-in running, and the render waits on the FIFO until
// the test reads the rest.
TEST_F(SettingsCommand, AChangeDuringARenderOutlivesIt) {
    settings.WriteFile(kSettingsName, DefaultImage());
    const std::string fifo = work.PathOf("frames");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opened before the render starts, and without blocking: a blocking open would wait here for a
    // writer that does not exist yet. With a reader in place, the render's own open for writing
    // need not wait.
    const int frames = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(frames, 0);
    // Files, not pipes, take the render's output, so it cannot stall on a full pipe while the test
    // is busy with the FIFO.
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    const pid_t render = test::StartProgram({kProgram, "render", "--settings-dir", settings.Path().string(),
                                             "--frames", "3", "--clock-start", "1", "--dump-bitmaps", fifo},
                                            out, err);
    pollfd started{frames, POLLIN, 0};
    // Kept in a flag and not asserted at once: a failing ASSERT would leave the test here, with
    // the render still running and unreaped.
    const bool underWay = poll(&started, 1, 60'000) == 1 && (started.revents & POLLIN) != 0;

    const test::ProgramResult change = Settings({"set", "mode=bars"});

    // Clears O_NONBLOCK. Otherwise a read on an empty FIFO would fail with EAGAIN and end the loop
    // early, and the close would break the pipe under the render. Now the loop runs until the
    // render closes its end.
    fcntl(frames, F_SETFL, 0);
    char buffer[65536];
    while (read(frames, buffer, sizeof buffer) > 0) {
    }
    close(frames);
    const test::ProgramResult rendered = test::FinishProgram(render, out, err);
    ASSERT_TRUE(underWay) << rendered.err;
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    ASSERT_EQ(change.status, 0) << change.err;
    // Read only after the render has ended, since it is the save at its close that could undo the
    // change.
    EXPECT_NE(Settings({}).out.find("\nmode = bars "), std::string::npos);
}

}  // namespace
