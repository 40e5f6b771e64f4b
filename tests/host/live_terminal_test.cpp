// `pyrewick play` and `listen` in a real terminal: an interactive bash in a
// tmux window of its own, typed at with tmux's send-keys and read back from
// its screen, the program's window on a private Xvfb.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/host/ProgramRun.h"
#include "tests/host/live_x11.h"
#include "tests/support/TempDir.h"

namespace {

constexpr const char* kProgram = PYREWICK_BINARY_DIR "/pyrewick";

std::string ReadText(const std::string& path) {
    const test::Bytes bytes = test::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// A tmux server of its own (its socket in `dir`) with one detached 120 x 30
// window running an interactive bash with the prompt "$ ".
class TmuxShell {
public:
    TmuxShell(const test::TempDir& dir, const std::vector<std::string>& environment)
        : socket_(dir.PathOf("tmux.socket")) {
        std::vector<std::string> argv = {"new-session", "-d", "-x", "120", "-y", "30", "env", "PS1=$ "};
        argv.insert(argv.end(), environment.begin(), environment.end());
        argv.insert(argv.end(), {"bash", "--norc", "--noprofile", "-i"});
        started_ = Run(argv) && WaitFor("\\$");
    }
    ~TmuxShell() { Run({"kill-server"}); }
    TmuxShell(const TmuxShell&) = delete;
    TmuxShell& operator=(const TmuxShell&) = delete;

    bool Started() const { return started_; }

    // Types `line` and Return.
    bool Enter(const std::string& line) {
        return Run({"send-keys", "-l", line}) && Run({"send-keys", "Enter"});
    }
    // Presses keys by tmux's names ("C-z", "Right", "q").
    bool Press(const std::string& keys) { return Run({"send-keys", keys}); }

    // What the window shows now, its blank lines dropped.
    std::string Screen() {
        const test::ProgramResult shown = Tmux({"capture-pane", "-p"});
        return std::regex_replace(shown.out, std::regex("\n+"), "\n");
    }
    // Waits until the screen shows `pattern` (a regular expression).
    bool WaitFor(const std::string& pattern, int timeoutMs = 8000) {
        const std::regex wanted(pattern);
        return live::WaitUntil([&] { return std::regex_search(Screen(), wanted); }, timeoutMs, 50);
    }

private:
    test::ProgramResult Tmux(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {"tmux", "-S", socket_, "-f", "/dev/null"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return test::RunProgram(argv);
    }
    bool Run(const std::vector<std::string>& arguments) { return Tmux(arguments).status == 0; }

    std::string socket_;
    bool started_ = false;
};

class LiveTerminalTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (test::RunProgram({"tmux", "-V"}).out.starts_with("tmux")) display_ = live::StartVirtualDisplay();
    }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }

    void SetUp() override {
        if (!display_) GTEST_SKIP() << "no tmux or no Xvfb to run the live window on";
        std::vector<std::string> environment = display_->Environment();
        environment.push_back("SDL_AUDIODRIVER=dummy");
        shell_ = std::make_unique<TmuxShell>(dir, environment);
        ASSERT_TRUE(shell_->Started()) << "tmux did not start";
    }

    // The command line of `pyrewick ARGUMENTS` with the test's settings,
    // which prints "exit=STATUS" when it ends.
    std::string Command(const std::string& arguments) const {
        return std::string(kProgram) + " " + arguments + " --settings-dir " + dir.Path().string() +
               "; echo exit=$?";
    }

    // `pyrewick play` for 30 s with the test's settings, alone.
    std::string PlayLine() const {
        return std::string(kProgram) + " play --seconds 30 --settings-dir " + dir.Path().string();
    }

    bool WindowShown() {
        return live::WaitUntil([&] { return live::FindWindow(*display_, "Pyre Wick").has_value(); });
    }

    // The modes of the terminal as the shell's `stty -a` reports them now.
    bool TerminalIsCooked() {
        shell_->Enter("clear; stty -a | grep -c ' icanon .* echo '");
        return shell_->WaitFor("(^|\n)1\n\\$", 3000);
    }

    static live::VirtualDisplay* display_;
    test::TempDir dir;
    std::unique_ptr<TmuxShell> shell_;
};

live::VirtualDisplay* LiveTerminalTest::display_ = nullptr;

TEST_F(LiveTerminalTest, TheStatusLineFollowsPlayAndIsErasedAtTheEnd) {
    ASSERT_TRUE(shell_->Enter(Command("play --seconds 30")));
    EXPECT_TRUE(shell_->WaitFor("q quits\\)\n0:0[0-9] / 0:30")) << shell_->Screen();
    shell_->Press("Right");
    EXPECT_TRUE(shell_->WaitFor("/ 0:30  seeking to 0:[01][0-9]")) << shell_->Screen();
    shell_->Press("Space");
    EXPECT_TRUE(shell_->WaitFor("/ 0:30  paused")) << shell_->Screen();
    shell_->Press("q");
    ASSERT_TRUE(shell_->WaitFor("exit=0")) << shell_->Screen();
    EXPECT_EQ(shell_->Screen().find("/ 0:30"), std::string::npos) << shell_->Screen();
    EXPECT_TRUE(TerminalIsCooked()) << shell_->Screen();
}

TEST_F(LiveTerminalTest, InTheBackgroundItRunsWithItsWindowAndLeavesTheTerminalAlone) {
    ASSERT_TRUE(shell_->Enter(PlayLine() + " &"));
    ASSERT_TRUE(WindowShown()) << shell_->Screen();
    shell_->Enter("jobs");
    EXPECT_TRUE(shell_->WaitFor("Running +.*play --seconds 30")) << shell_->Screen();
    EXPECT_TRUE(TerminalIsCooked()) << shell_->Screen();
    EXPECT_EQ(shell_->Screen().find("/ 0:30"), std::string::npos) << "no status line from the background";
    // The window's own shortcut, Close.
    ASSERT_TRUE(live::Tool(*display_, {"xdotool", "key", "ctrl+x"}));
    shell_->Enter("wait; echo exit=$?");
    EXPECT_TRUE(shell_->WaitFor("exit=0")) << shell_->Screen();
}

TEST_F(LiveTerminalTest, CtrlZGivesTheTerminalBackAndFgTakesItAgain) {
    // Alone on its line: bash drops the rest of a list whose command stopped.
    ASSERT_TRUE(shell_->Enter(PlayLine()));
    ASSERT_TRUE(shell_->WaitFor("/ 0:30")) << shell_->Screen();
    shell_->Press("C-z");
    ASSERT_TRUE(shell_->WaitFor("Stopped +.*play --seconds 30")) << shell_->Screen();
    EXPECT_TRUE(TerminalIsCooked()) << shell_->Screen();
    shell_->Enter("fg");
    EXPECT_TRUE(shell_->WaitFor("/ 0:30")) << shell_->Screen();
    // A single key, with no Return, is read again.
    shell_->Press("q");
    EXPECT_TRUE(shell_->WaitFor("\n\\$\\s*$"))
        << "the prompt, on the status line's row: " << shell_->Screen();
    shell_->Enter("echo exit=$?");
    EXPECT_TRUE(shell_->WaitFor("exit=0")) << shell_->Screen();
    EXPECT_TRUE(TerminalIsCooked()) << shell_->Screen();
}

TEST_F(LiveTerminalTest, KeysTypedBeforeTheWindowOpensAreKept) {
    ASSERT_TRUE(shell_->Enter(Command("play --seconds 30")));
    shell_->Press("q");
    EXPECT_TRUE(shell_->WaitFor("exit=0", 10000)) << shell_->Screen();
}

// ALSA with a configuration that has no sound card in it: what it says of
// that goes to the terminal only with --verbose.
TEST_F(LiveTerminalTest, WithoutASoundCardStandardErrorHasOurOneLine) {
    dir.WriteFile("asound.conf", {});
    const std::string noCard = "SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH=" + dir.PathOf("asound.conf") + " ";
    const std::string errors = dir.PathOf("errors.txt");
    ASSERT_TRUE(shell_->Enter(noCard + Command("play --seconds 1 2>" + errors)));
    ASSERT_TRUE(shell_->WaitFor("exit=0")) << shell_->Screen();
    const std::string played = ReadText(errors);
    EXPECT_TRUE(std::regex_match(played, std::regex("pyrewick play: warning: no audio output [^\n]*\n")))
        << played;

    ASSERT_TRUE(shell_->Enter("clear; " + noCard + Command("listen 2>" + errors)));
    ASSERT_TRUE(shell_->WaitFor("exit=2")) << shell_->Screen();
    const std::string listened = ReadText(errors);
    EXPECT_TRUE(
        std::regex_match(listened, std::regex("pyrewick listen: [^\n]*sound server[^\n]*--list-devices'\n")))
        << listened;

    ASSERT_TRUE(shell_->Enter("clear; " + noCard + Command("play --seconds 1 --verbose 2>" + errors)));
    ASSERT_TRUE(shell_->WaitFor("exit=0")) << shell_->Screen();
    EXPECT_NE(ReadText(errors).find("pyrewick: ALSA: "), std::string::npos) << ReadText(errors);
}

}  // namespace
