// Every kind of file the host writes, run as a program, against the cases
// that used to clobber or lie: an existing file, a symbolic link, a link to
// something other than a file, a full disk and a signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <thread>

#include "tests/host/FullDisk.h"
#include "tests/host/ProgramRun.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

const std::string kProgram = PYREWICK_BINARY_DIR "/pyrewick";

struct OutputKind {
    const char* name;
    const char* file;    // the output's name
    bool analyze;        // `analyze -o`, else `render`
    const char* option;  // how render names it: -o or --dump-bitmaps
    bool reportsCause;   // written by the host itself, so the line ends with errno's text
    int signal;          // the signal its interrupted run gets
};

void PrintTo(const OutputKind& kind, std::ostream* out) {
    *out << kind.name;
}

// An hour of silence at 8 kHz that takes no room: a WAV header and a hole.
void WriteLongSilence(const fs::path& path) {
    constexpr uint32_t kRate = 8000;
    constexpr uint32_t kDataBytes = kRate * 2 * 3600;
    std::ofstream file(path, std::ios::binary);
    const auto put32 = [&](uint32_t v) { file.write(reinterpret_cast<const char*>(&v), 4); };
    const auto put16 = [&](uint16_t v) { file.write(reinterpret_cast<const char*>(&v), 2); };
    file.write("RIFF", 4);
    put32(36 + kDataBytes);
    file.write("WAVEfmt ", 8);
    put32(16);
    put16(1);
    put16(1);
    put32(kRate);
    put32(kRate * 2);
    put16(2);
    put16(16);
    file.write("data", 4);
    put32(kDataBytes);
    file.close();
    fs::resize_file(path, 44 + kDataBytes);
}

class OutputRules : public ::testing::TestWithParam<OutputKind> {
protected:
    void SetUp() override {
        fs::create_directory(settings());
        fs::create_directory(out());
        // The programs' temporary directory, so that a test sees every
        // file they make anywhere.
        fs::create_directory(scratch());
        if (const char* old = std::getenv("TMPDIR")) savedTmpdir = old;
        setenv("TMPDIR", scratch().c_str(), 1);
        // Levels rather than audio: the job writes nothing but its output.
        test::Bytes levels(30 * 72);
        for (size_t i = 0; i < levels.size(); ++i) levels[i] = static_cast<uint8_t>(i * 7);
        dir.WriteFile("levels", levels);
    }
    void TearDown() override {
        if (savedTmpdir.empty()) {
            unsetenv("TMPDIR");
        } else {
            setenv("TMPDIR", savedTmpdir.c_str(), 1);
        }
    }
    fs::path settings() const { return dir.Path() / "settings"; }
    fs::path scratch() const { return dir.Path() / "tmp"; }
    fs::path out() const { return dir.Path() / "out"; }

    // The command that writes this kind to `path`: a short job, or one that
    // runs until it is stopped.
    std::vector<std::string> Command(const std::string& path, bool endless, bool yes = false) const {
        const OutputKind& kind = GetParam();
        std::vector<std::string> argv{kProgram};
        if (kind.analyze) {
            argv.insert(argv.end(), {"analyze", "-o", path});
            if (endless) argv.push_back(LongInput());
            if (!endless) argv.insert(argv.end(), {"--frames", "100"});
        } else {
            argv.insert(argv.end(), {"render", "--settings-dir", settings().string(), "--clock-start",
                                     "1000000", "--levels", dir.PathOf("levels"), kind.option, path,
                                     "--frames", endless ? "100000" : "30"});
        }
        if (yes) argv.push_back("-y");
        return argv;
    }
    std::string LongInput() const {
        const fs::path input = dir.Path() / "silence.wav";
        if (!fs::exists(input)) WriteLongSilence(input);
        return input.string();
    }
    std::string Target() const { return (out() / GetParam().file).string(); }

    // Names in `where` that are the host's temporary files.
    static std::vector<std::string> Temporaries(const fs::path& where) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(where)) {
            const std::string name = entry.path().filename().string();
            if (name.ends_with(".partial")) names.push_back(name);
        }
        return names;
    }

    test::TempDir dir;
    std::string savedTmpdir;
};

// A single line on standard error, "pyrewick COMMAND: PATH...".
::testing::AssertionResult OneLineNaming(const test::ProgramResult& run, const std::string& path) {
    const bool oneLine = std::count(run.err.begin(), run.err.end(), '\n') == 1 && run.err.back() == '\n';
    if (oneLine && run.err.find(": " + path + ": ") != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "standard error: " << run.err;
}

TEST_P(OutputRules, AnExistingFileIsReplacedOnlyWithY) {
    const std::string target = Target();
    std::ofstream(target) << "old";
    test::ProgramResult run = test::RunProgram(Command(target, false));
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(OneLineNaming(run, target));
    EXPECT_NE(run.err.find("exists already"), std::string::npos) << run.err;
    EXPECT_EQ(fs::file_size(target), 3u);

    run = test::RunProgram(Command(target, false, true));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_GT(fs::file_size(target), 3u);
    EXPECT_TRUE(Temporaries(out()).empty());
}

TEST_P(OutputRules, ALinkIsNeverWrittenThroughAndWithYItIsReplacedItself) {
    const std::string target = Target();
    const fs::path theirs = dir.Path() / "theirs";
    std::ofstream(theirs) << "theirs";
    fs::create_symlink(theirs, target);
    test::ProgramResult run = test::RunProgram(Command(target, false));
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(OneLineNaming(run, target));
    EXPECT_NE(run.err.find("symbolic link"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_symlink(target));

    run = test::RunProgram(Command(target, false, true));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_GT(fs::file_size(target), 0u);
    EXPECT_EQ(test::ReadFile(theirs), (test::Bytes{'t', 'h', 'e', 'i', 'r', 's'}));
}

TEST_P(OutputRules, ALinkToADeviceIsWrittenThrough) {
    const std::string target = Target();
    fs::create_symlink("/dev/null", target);
    const test::ProgramResult run = test::RunProgram(Command(target, false));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(target));
    EXPECT_TRUE(Temporaries(out()).empty());
}

TEST_P(OutputRules, AFullDiskFailsInOneLineAndLeavesNothing) {
    const test::FullDisk disk(out());
    if (disk.means() == test::FullDisk::Means::None)
        GTEST_SKIP() << "neither a tmpfs of our own nor a file-size limit can be set up here";
    const std::string target = Target();
    const test::ProgramResult run = disk.Run(Command(target, false));
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(OneLineNaming(run, target));
    EXPECT_EQ(run.err.find("Success"), std::string::npos) << run.err;
    if (GetParam().reportsCause) {
        EXPECT_TRUE(run.err.ends_with(disk.Cause() + "\n")) << run.err;
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    EXPECT_TRUE(Temporaries(out()).empty());
    EXPECT_TRUE(fs::is_empty(scratch()));
}

TEST_P(OutputRules, ASignalLeavesNothingUnderAnyName) {
    const std::string target = Target();
    FILE* stdoutFile = std::tmpfile();
    FILE* stderrFile = std::tmpfile();
    const pid_t pid = test::StartProgram(Command(target, true), stdoutFile, stderrFile);
    ASSERT_GT(pid, 0);
    // Once a temporary file exists the job is writing (a GIF's first pass
    // writes its palette in the temporary directory); the analysis makes its
    // file only at the end, so it is stopped while it works.
    const auto deadline = std::chrono::steady_clock::now() +
                          (GetParam().analyze ? std::chrono::milliseconds(300) : std::chrono::seconds(60));
    while (Temporaries(out()).empty() && fs::is_empty(scratch()) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(pid, GetParam().signal);
    const test::ProgramResult run = test::FinishProgram(pid, stdoutFile, stderrFile);
    EXPECT_EQ(run.status, 128 + GetParam().signal) << run.err;
    EXPECT_TRUE(run.err.ends_with("interrupted; nothing written\n")) << run.err;
    EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    EXPECT_TRUE(Temporaries(out()).empty());
    EXPECT_TRUE(fs::is_empty(scratch()));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OutputRules,
    ::testing::Values(OutputKind{"png", "last.png", false, "-o", true, SIGINT},
                      OutputKind{"gif", "video.gif", false, "-o", false, SIGTERM},
                      OutputKind{"mp4", "video.mp4", false, "-o", false, SIGHUP},
                      OutputKind{"mkv", "video.mkv", false, "-o", false, SIGINT},
                      OutputKind{"webm", "video.webm", false, "-o", false, SIGTERM},
                      OutputKind{"frame_dump", "frames.raw", false, "--dump-bitmaps", true, SIGHUP},
                      OutputKind{"window_dump", "window.raw", false, "--dump-window", true, SIGTERM},
                      OutputKind{"levels", "song.levels", true, "-o", true, SIGINT}),
    [](const auto& test) { return std::string(test.param.name); });

class Output : public OutputRules {};

// The encoder's process, a child of `pid`; 0 when there is none.
pid_t ChildOf(pid_t pid) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == pid) return static_cast<pid_t>(std::stol(entry.path().filename().string()));
    }
    return 0;
}

// Gone, or a zombie that no one has reaped yet: it runs no more.
bool Ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    return !std::getline(stat, line) || line.substr(line.rfind(')') + 2, 1) == "Z";
}

// After a SIGKILL nothing of ours can run: the kernel ends the encoder, and
// the next run into the directory removes the temporary file; the settings
// file, created empty when the add-on started, still loads as the defaults.
// The encoder here is one that would run on for minutes: a real ffmpeg
// finishes soon after its input ends, and would hide an orphan.
TEST_P(Output, AfterASigkillTheEncoderDiesAndTheNextRunCleansUp) {
    const fs::path programs = dir.Path() / "bin";
    fs::create_directory(programs);
    std::ofstream(programs / "ffmpeg") << "#!/bin/sh\nexec sleep 300\n";
    fs::permissions(programs / "ffmpeg", fs::perms::owner_all);
    FILE* stdoutFile = std::tmpfile();
    FILE* stderrFile = std::tmpfile();
    const std::string video = (out() / "video.mkv").string();
    const pid_t pid =
        test::StartProgram({kProgram, "render", "--settings-dir", settings().string(), "--levels",
                            dir.PathOf("levels"), "--frames", "100000", "-o", video},
                           stdoutFile, stderrFile, {"PATH=" + programs.string() + ":/usr/bin:/bin"});
    ASSERT_GT(pid, 0);
    pid_t encoder = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((encoder = ChildOf(pid)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GT(encoder, 0);
    while (Temporaries(out()).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(pid, SIGKILL);
    EXPECT_EQ(test::FinishProgram(pid, stdoutFile, stderrFile).status, 128 + SIGKILL);
    while (!Ended(encoder) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(Ended(encoder)) << "the encoder outlived the host";
    EXPECT_EQ(Temporaries(out()).size(), 1u);
    EXPECT_EQ(fs::file_size(settings() / "vis_Pyrewick Preferences"), 0u);

    const auto picture = [&](const fs::path& settingsDir, const std::string& name) {
        const std::string path = (out() / name).string();
        const test::ProgramResult run =
            test::RunProgram({kProgram, "render", "--settings-dir", settingsDir.string(), "--clock-start",
                              "7", "--levels", dir.PathOf("levels"), "-o", path});
        EXPECT_EQ(run.status, 0) << run.err;
        return test::ReadFile(path);
    };
    const test::Bytes afterKill = picture(settings(), "after.png");
    EXPECT_TRUE(Temporaries(out()).empty());
    fs::create_directory(dir.Path() / "fresh");
    EXPECT_EQ(afterKill, picture(dir.Path() / "fresh", "fresh.png"))
        << "the empty settings file is the defaults";
}

TEST_P(Output, RefusesADirectoryBeforeRenderingAndTakesTheLongestNames) {
    fs::create_directory(out() / "taken.mp4");
    const test::ProgramResult refused = test::RunProgram(Command((out() / "taken.mp4").string(), true));
    EXPECT_TRUE(test::FailedInOneLine(refused, "render", "taken.mp4: is a directory"));
    EXPECT_FALSE(fs::exists(settings() / "vis_Pyrewick Preferences")) << "refused before the add-on started";

    const std::string longest = (out() / (std::string(245, 'v') + ".mp4")).string();
    const test::ProgramResult run = test::RunProgram(Command(longest, false));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_GT(fs::file_size(longest), 0u);
}

INSTANTIATE_TEST_SUITE_P(Video, Output,
                         ::testing::Values(OutputKind{"mp4", "video.mp4", false, "-o", false, SIGINT}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
