// `pyrewick play` and `pyrewick listen` end to end: the real SDL window on a
// private Xvfb, driven by real X input (xdotool) and checked from
// screenshots of the X server and from the settings file it leaves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "host/audio/DemoSong.h"
#include "tests/host/PeakMemory.h"
#include "tests/host/ProgramRun.h"
#include "tests/host/live_x11.h"
#include "tests/support/AudioWriter.h"
#include "tests/support/TempDir.h"

namespace {

// Starts the real program on a private X server, drives it with xdotool, signals, terminal keys or
// a FIFO, and checks window geometry, screenshots, exit status and the saved settings. The display
// is shared by the whole LiveTest suite, while each test has a directory of its own. A typical
// test calls WriteSettings() with a position, then Start(), which waits for the window there, then
// sends input, ends the program and reads SavedPosition(). The order matters, as the position is
// saved when the program ends. Windows, input and sound are asynchronous, so checks poll until a
// condition holds instead of looking once.
constexpr const char* kProgram = PYREWICK_BINARY_DIR "/pyrewick";
// The tests find windows on the X server by these titles.
constexpr const char* kTitle = "Pyre Wick";
constexpr const char* kMenuTitle = "SpectrumMenu";
constexpr const char* kPrefsTitle = "Pyre Wick Preferences";
// The display window's size at zoom 1, in pixels. The picture and geometry checks are built on it.
constexpr int kWidth = 276;
constexpr int kHeight = 116;

using live::Point;

// The display is static because starting an X server for each test would be slow; a null
// `display_` means that none could be started, and the tests are then skipped. Programs started in
// a test use that test's `dir` for settings, so positions do not leak between tests.
class LiveTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        display_ = new live::VirtualDisplay;
        if (!display_->Start()) {
            // Back to null, which SetUp() takes as the sign to skip. Deleting null in
            // TearDownTestSuite() is harmless.
            delete display_;
            display_ = nullptr;
            return;
        }
        // SDL asks for no decorations through this atom only when it exists,
        // as it does wherever a window manager runs.
        live::Tool(*display_,
                   {"xprop", "-root", "-f", "_MOTIF_WM_HINTS", "32c", "-set", "_MOTIF_WM_HINTS", "0"});
    }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }

    void SetUp() override {
        if (!display_) GTEST_SKIP() << "no Xvfb to run the live window on";
    }

    // Writes a default settings file with the display window at `at`.
    void WriteSettings(Point at) {
        // The program writes the file itself: a short render on 72 zero bytes of levels leaves a
        // settings file behind, and only the position in it is then patched. So the tests need no
        // copy of the whole layout.
        const std::string levels = dir.PathOf("one.levels");
        dir.WriteFile("one.levels", test::Bytes(72, 0));
        const test::ProgramResult made =
            test::RunProgram({kProgram, "render", "--levels", levels, "--settings-dir", dir.Path().string(),
                              "-y", "-o", dir.PathOf("one.png")});
        ASSERT_EQ(made.status, 0) << made.err;
        test::Bytes image = test::ReadFile(dir.Path() / "vis_Pyrewick Preferences");
        ASSERT_EQ(image.size(), 181u);
        const float position[2] = {static_cast<float>(at.x), static_cast<float>(at.y)};
        // The position is two floats right after the first byte, x in bytes 1 to 4 and y in 5 to
        // 8. They are not aligned there, hence memcpy and not a cast pointer.
        std::memcpy(image.data() + 1, position, sizeof position);
        dir.WriteFile("vis_Pyrewick Preferences", image);
    }

    // The display window's position as the settings file has it.
    Point SavedPosition() {
        const test::Bytes image = test::ReadFile(dir.Path() / "vis_Pyrewick Preferences");
        // A file of the wrong size gives (-1, -1), which no test expects, so the comparison fails
        // instead of reading past the end.
        float position[2] = {-1, -1};
        if (image.size() == 181u) std::memcpy(position, image.data() + 1, sizeof position);
        return {static_cast<int>(position[0]), static_cast<int>(position[1])};
    }

    // SDL's dummy driver needs no sound hardware. A test that wants the output to fail passes a
    // name SDL does not know.
    std::vector<std::string> Environment(const char* audioDriver = "dummy") const {
        std::vector<std::string> environment = display_->Environment();
        environment.push_back(std::string("SDL_AUDIODRIVER=") + audioDriver);
        return environment;
    }

    // Starts `pyrewick COMMAND` with the test's settings and waits for its
    // window, 276 x 116 times the zoom at the saved position (screen pixels
    // at every zoom).
    std::unique_ptr<live::Program> Start(const std::vector<std::string>& arguments, Point at, int zoom = 1,
                                         const char* audioDriver = "dummy", bool terminal = false) {
        std::vector<std::string> argv = {kProgram};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        argv.insert(argv.end(), {"--settings-dir", dir.Path().string(), "--zoom", std::to_string(zoom)});
        auto program = std::make_unique<live::Program>(argv, Environment(audioDriver), terminal);
        // EXPECT, because ASSERT cannot be used in a function that returns a value. The program is
        // handed back even when its window did not come up, so the caller should expect follow-on
        // failures.
        EXPECT_TRUE(WindowAt(at, zoom)) << program->Errors();
        return program;
    }

    // xdotool with these commands, as one run.
    void Xdo(const std::vector<std::string>& commands) {
        // One run keeps the commands in order, with no second process between a button press and
        // its release. A failing ASSERT leaves only this helper; the test goes on.
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), commands.begin(), commands.end());
        ASSERT_TRUE(live::Tool(*display_, argv)) << "xdotool failed";
    }

    // Presses `button` at `from`, moves the pointer in steps to `to` and
    // lets go.
    void Drag(Point from, Point to, const char* button = "1") {
        std::vector<std::string> commands = {"mousemove", std::to_string(from.x), std::to_string(from.y),
                                             "mousedown", button};
        // Several motions, as from a hand, and not one jump. Integer division may cut the steps
        // short, but the last lands exactly on `to`: from 150 to 273 the first is 150 + 123 / 8 =
        // 165 and the eighth 150 + 123 = 273.
        for (int step = 1; step <= 8; ++step) {
            commands.insert(commands.end(), {"mousemove", std::to_string(from.x + (to.x - from.x) * step / 8),
                                             std::to_string(from.y + (to.y - from.y) * step / 8)});
        }
        commands.insert(commands.end(), {"mouseup", button});
        Xdo(commands);
    }

    // Clicks the middle of row 0 or 1 of the two-row menu shown at `menu`.
    void ClickMenuRow(const live::Geometry& menu, int row) {
        // The rows' middles lie at one and three quarters of the height: (2 * 0 + 1) / 4 and (2 *
        // 1 + 1) / 4.
        Xdo({"mousemove", std::to_string(menu.x + menu.width / 2),
             std::to_string(menu.y + (2 * row + 1) * menu.height / 4), "click", "1"});
    }

    ::testing::AssertionResult WindowAt(Point at, int zoom = 1) {
        // Returns an AssertionResult so that a failure prints the geometry last seen beside the
        // one wanted.
        live::Geometry seen;
        const live::Geometry wanted{at.x, at.y, kWidth * zoom, kHeight * zoom};
        if (live::WaitForGeometry(*display_, kTitle, wanted, &seen)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the window is " << seen << ", not " << wanted;
    }

    std::optional<live::Geometry> Shown(const std::string& title) {
        std::optional<live::Geometry> geometry;
        live::WaitUntil([&] {
            // A window can go away between being found and being measured. Both steps are repeated
            // until one pass gets a geometry; if time runs out the result is empty.
            auto window = live::FindWindow(*display_, title);
            geometry = window ? live::WindowGeometry(*display_, *window) : std::nullopt;
            return geometry.has_value();
        });
        return geometry;
    }

    // The mean row of the lit pixels of the window at `at`, from 0 (top) to
    // 1 (bottom); -1 while it shows nothing.
    double PictureWeight(Point at) {
        const live::Screenshot shot = live::Grab(*display_);
        if (!shot.Valid()) return -1;
        double rows = 0;
        int lit = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (shot.At(at.x + x, at.y + y) != 0) {
                    rows += y;
                    ++lit;
                }
        // Fewer than 200 lit pixels count as no picture, so a few stray ones give no weight. Lit
        // pixels all in the bottom row, 115, give 1; an even spread gives 0.5. Callers looking for
        // a low weight must rule out -1 themselves.
        return lit < 200 ? -1 : rows / lit / (kHeight - 1);
    }

    static live::VirtualDisplay* display_;
    test::TempDir dir;
};

live::VirtualDisplay* LiveTest::display_ = nullptr;

TEST_F(LiveTest, ItsBorderlessWindowOpensAtTheSavedPositionAndShowsThePicture) {
    const Point at{120, 80};
    WriteSettings(at);
    auto player = Start({"play"}, at);
    auto window = live::FindWindow(*display_, kTitle);
    ASSERT_TRUE(window);
    // Decorations asked off through the Motif hints: flags 0x2, decorations 0.
    auto hints = live::Tool(*display_, {"xprop", "-id", *window, "_MOTIF_WM_HINTS"});
    ASSERT_TRUE(hints);
    EXPECT_NE(hints->find("= 0x2, 0x0, 0x0"), std::string::npos) << *hints;

    live::Screenshot shot;
    // The window can be up before its first frame is drawn, so the grab is repeated. `shot` keeps
    // the one that passed, and the checks beside the window use that same picture.
    ASSERT_TRUE(live::WaitUntil([&] {
        shot = live::Grab(*display_);
        return shot.Valid() && shot.LitPixels({at.x, at.y, kWidth, kHeight}) > 1000;
    })) << "the window shows no picture";
    // Nothing is drawn beside the window.
    EXPECT_EQ(shot.LitPixels({0, 0, live::kRootWidth, at.y}), 0);
    // The rectangles are x, y, width and height: here the full-width strip below the window, next
    // the part to its right.
    EXPECT_EQ(shot.LitPixels({0, at.y + kHeight, live::kRootWidth, live::kRootHeight - at.y - kHeight}), 0);
    EXPECT_EQ(shot.LitPixels({at.x + kWidth, at.y, live::kRootWidth - at.x - kWidth, kHeight}), 0);
    player->Signal(SIGTERM);
    EXPECT_EQ(player->WaitForExit(), 0);
}

TEST_F(LiveTest, ASavedPositionOffTheScreenIsBroughtBackOntoIt) {
    // Off the screen both ways: x comes back from 2000 to 800 - 276 = 524, y from -700 to 0.
    WriteSettings({2000, -700});
    // As far as it must go to lie on the 800 x 600 screen, and saved there.
    auto player = Start({"play"}, {live::kRootWidth - kWidth, 0});
    Xdo({"key", "ctrl+x"});
    EXPECT_EQ(player->WaitForExit(), 0) << player->Errors();
    EXPECT_EQ(SavedPosition(), (Point{live::kRootWidth - kWidth, 0}));
}

TEST_F(LiveTest, APrimaryDragMovesTheWindowByThePointersMotionAndCleanupSavesIt) {
    const Point at{100, 100};
    WriteSettings(at);
    auto player = Start({"play"}, at);
    // The pointer moves by (123, -59), so the window goes from (100, 100) to (223, 41). Where
    // inside the window it was grabbed makes no difference.
    Drag({150, 150}, {273, 91});
    EXPECT_TRUE(WindowAt({223, 41}));
    Xdo({"key", "ctrl+x"});
    EXPECT_EQ(player->WaitForExit(), 0) << player->Errors();
    EXPECT_EQ(SavedPosition(), (Point{223, 41}));
}

TEST_F(LiveTest, BothButtonsDragWithoutOpeningTheMenu) {
    const Point at{100, 100};
    WriteSettings(at);
    auto player = Start({"play"}, at);
    // The right button would open the menu if pressed alone. Pressed during a primary drag it must
    // not, and the drag goes on: (120, 120) to (180, 150) is (60, 30), which puts the window at
    // (160, 130).
    Xdo({"mousemove", "120", "120", "mousedown", "1", "mousedown", "3", "mousemove", "160", "130",
         "mousemove", "180", "150", "mouseup", "3", "mouseup", "1"});
    EXPECT_TRUE(WindowAt({160, 130}));
    // Looked for only after the window has arrived, when the press that might have opened a menu
    // has been handled.
    EXPECT_FALSE(live::FindWindow(*display_, kMenuTitle));
}

TEST_F(LiveTest, TheMenuOpensAtThePointerAndPreferencesOpensThePreferences) {
    const Point at{300, 300};
    WriteSettings(at);
    auto player = Start({"play"}, at);
    Xdo({"mousemove", "340", "320", "click", "3"});
    auto menu = Shown(kMenuTitle);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->x, 340);
    EXPECT_EQ(menu->y, 320);
    // Light rows with dark text: most of the menu is bright.
    const live::Screenshot shot = live::Grab(*display_);
    ASSERT_TRUE(shot.Valid());
    int bright = 0;
    // One byte of each pixel is enough to tell a light background from dark text, and more than
    // half of the pixels must pass.
    for (int y = menu->y; y < menu->y + menu->height; ++y)
        for (int x = menu->x; x < menu->x + menu->width; ++x) bright += (shot.At(x, y) & 0xFF) > 200;
    EXPECT_GT(bright, menu->width * menu->height / 2);

    ClickMenuRow(*menu, 0);
    EXPECT_TRUE(Shown(kPrefsTitle)) << "Preferences opens the preferences window";
    EXPECT_TRUE(live::WaitUntil([&] { return !live::FindWindow(*display_, kMenuTitle); }));
    // -1 means still running when the short wait ran out, so choosing Preferences did not end the
    // player.
    EXPECT_EQ(player->WaitForExit(100), -1) << "the player goes on";
}

TEST_F(LiveTest, CloseInTheMenuEndsThePlayerWithThePositionSaved) {
    const Point at{200, 150};
    WriteSettings(at);
    auto player = Start({"play"}, at);
    // Moves the window by (-20, 60) to (180, 210). The right click that follows must fall inside
    // it at its new place, which is why the position is asserted first.
    Drag({250, 200}, {230, 260});
    ASSERT_TRUE(WindowAt({180, 210}));
    Xdo({"mousemove", "260", "250", "click", "3"});
    auto menu = Shown(kMenuTitle);
    ASSERT_TRUE(menu);
    // Row 1 is Close. The position is checked after the exit, so it shows that this way out saves
    // as Ctrl+X does.
    ClickMenuRow(*menu, 1);
    EXPECT_EQ(player->WaitForExit(), 0) << player->Errors();
    EXPECT_FALSE(live::FindWindow(*display_, kTitle));
    EXPECT_EQ(SavedPosition(), (Point{180, 210}));
}

TEST_F(LiveTest, TheFourShortcutsWork) {
    // Clear of where the preferences window opens.
    const Point at{500, 420};
    WriteSettings(at);
    auto player = Start({"play"}, at);
    // The default mode is the flames, rising from the bottom; Ctrl+U hangs
    // them from the top.
    ASSERT_TRUE(live::WaitUntil([&] { return PictureWeight(at) > 0.5; })) << "no flames rising";
    Xdo({"key", "ctrl+u"});
    // The test for at least 0 is needed: an empty picture gives -1, which would pass for flames
    // hanging from the top.
    EXPECT_TRUE(live::WaitUntil([&] { return PictureWeight(at) >= 0 && PictureWeight(at) < 0.5; }))
        << "the flames did not turn upside down";
    // Ctrl+M switches the effects' MMX paths; the picture goes on.
    Xdo({"key", "ctrl+m"});
    EXPECT_TRUE(live::WaitUntil([&] { return PictureWeight(at) >= 0; }));
    Xdo({"key", "ctrl+p"});
    EXPECT_TRUE(Shown(kPrefsTitle));
    // The preferences window has the keyboard now; a click gives it back.
    Xdo({"mousemove", "600", "470", "click", "1"});
    // The pause lets the keyboard focus follow the click; sent at once, Ctrl+X could still go to
    // the preferences window.
    Xdo({"sleep", "0.2", "key", "ctrl+x"});
    EXPECT_EQ(player->WaitForExit(), 0) << player->Errors();
}

TEST_F(LiveTest, ZoomDrawsItLargerAtTheSavedPositionAndDragsByThePointersMotion) {
    const Point at{100, 60};
    WriteSettings(at);
    auto player = Start({"play"}, at, 2);
    // At zoom 2 the window is 552 x 232, but it still moves by the pointer's own (41, 59), neither
    // doubled nor halved: (100, 60) becomes (141, 119).
    Drag({300, 200}, {341, 259});
    EXPECT_TRUE(WindowAt({141, 119}, 2));
    // The menu, twice as large too, opens at the pointer.
    Xdo({"mousemove", "400", "300", "click", "3"});
    const auto menu = Shown(kMenuTitle);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->x, 400);
    EXPECT_EQ(menu->y, 300);
    // The menu has to be gone before Ctrl+X is sent, so that the shortcut reaches the display
    // window.
    Xdo({"key", "Escape"});
    EXPECT_TRUE(live::WaitUntil([&] { return !live::FindWindow(*display_, kMenuTitle); }));
    Xdo({"key", "ctrl+x"});
    EXPECT_EQ(player->WaitForExit(), 0);
    EXPECT_EQ(SavedPosition(), (Point{141, 119}));
}

TEST_F(LiveTest, AStopSignalEndsItLikeClose) {
    // Both rounds share one directory. WriteSettings() puts the window back at (100, 100), or the
    // second round would start where the first one saved it.
    for (const int signal : {SIGINT, SIGHUP}) {
        const Point at{100, 100};
        WriteSettings(at);
        auto player = Start({"play"}, at);
        Drag({110, 110}, {140, 150});
        ASSERT_TRUE(WindowAt({130, 140}));
        player->Signal(signal);
        EXPECT_EQ(player->WaitForExit(), 0) << strsignal(signal);
        EXPECT_EQ(SavedPosition(), (Point{130, 140})) << strsignal(signal);
    }
}

TEST_F(LiveTest, PlayHoldsTheSavedSettingsButNotWhenItsSettingsAreForThisRunOnly) {
    const Point at{100, 100};
    WriteSettings(at);
    // The same command is run twice, so only the way the player was started can explain why it is
    // refused first and accepted later.
    const std::vector<std::string> change = {kProgram, "settings", "--settings-dir", dir.Path().string(),
                                             "set",    "mode=bars"};
    auto player = Start({"play"}, at);
    const test::ProgramResult refused = test::RunProgram(change);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("is running"), std::string::npos) << refused.err;
    player->Signal(SIGTERM);
    ASSERT_EQ(player->WaitForExit(), 0) << player->Errors();

    // A run on settings of its own opens where they say, leaves the saved
    // settings free to change meanwhile, and saves nothing over them.
    player = Start({"play", "--set", "display-position=300,200"}, {300, 200});
    const test::ProgramResult changed = test::RunProgram(change);
    EXPECT_EQ(changed.status, 0) << changed.err;
    // Taken after the change and before the drag. The player then moves its window and exits, and
    // the file must still hold these bytes.
    const test::Bytes saved = test::ReadFile(dir.Path() / "vis_Pyrewick Preferences");
    Drag({310, 210}, {340, 250});
    ASSERT_TRUE(WindowAt({330, 240}));
    player->Signal(SIGTERM);
    EXPECT_EQ(player->WaitForExit(), 0) << player->Errors();
    EXPECT_EQ(test::ReadFile(dir.Path() / "vis_Pyrewick Preferences"), saved);
    // Neither the 300,200 given for this run nor the 330,240 it was dragged to.
    EXPECT_EQ(SavedPosition(), at);
}

TEST_F(LiveTest, TheTracksEndEndsIt) {
    const Point at{100, 100};
    WriteSettings(at);
    std::string error;
    const std::string song = dir.PathOf("short.wav");
    ASSERT_TRUE(test::WriteAudioFile(song, host::MakeDemoSong(1'000'000), SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                                     -1, &error))
        << error;
    auto player = Start({"play", song}, at);
    // No key or signal is sent: the player has to end by itself when the track does.
    EXPECT_EQ(player->WaitForExit(8000), 0) << player->Errors();
}

// The decoder reads ahead a second, whatever the length of the input.
TEST_F(LiveTest, PlayingALongFileOrPipeTakesLittleMemory) {
    const std::string wav = dir.PathOf("two-hours.wav");
    // 7200 seconds of audio as a sparse file, which takes up little disk space for its length.
    test::WriteSparseWav(wav, 2 * 60 * 60);
    const std::string settings = dir.Path().string();
    // The paths are passed as arguments to the shell and quoted there, so spaces in them do no
    // harm. The pipeline's status is that of its last command, the player, whatever happens to
    // `cat` when the player stops after two seconds.
    const std::string fromPipe = "cat \"$1\" | \"$0\" play - --seconds 2 --settings-dir \"$2\"";
    test::ExpectEachSucceedsInLittleMemory(
        {
            {"a two-hour WAV", {kProgram, "play", wav, "--seconds", "2", "--settings-dir", settings}},
            {"the same through a pipe", {"/bin/sh", "-c", fromPipe, kProgram, wav, settings}},
        },
        {Environment(), 0});
}

// Whichever thread cannot start first (the host's looper, the display
// window's, the decoder's, the audio output's), play ends in one line.
TEST_F(LiveTest, UnderACapOnItsAddressSpacePlaySucceedsOrFailsInOneLine) {
#ifdef PYREWICK_SANITIZED
    GTEST_SKIP() << "a sanitizer's shadow memory needs the whole address space";
#endif
    // Below this cap the program cannot start at all and could print no message of its own, so the
    // runs begin here.
    const rlim_t base = test::SmallestCapThatStarts(kProgram);
    ASSERT_GT(base, 0u) << "the program does not start under 1 GB";
    const std::vector<std::string> argv = {kProgram, "play",           "--seconds",
                                           "1",      "--settings-dir", dir.Path().string()};
    int succeeded = 0;
    // Sixteen caps, from the base up to 120 MB above it in steps of 8, so that different
    // allocations or thread starts are the first to fail. The shift turns megabytes into bytes.
    for (rlim_t extraMb = 0; extraMb <= 120; extraMb += 8) {
        const test::Peak run = test::RunMeasured(argv, {Environment(), base + (extraMb << 20)});
        EXPECT_TRUE(test::SucceededOrFailedInOneLine(run, "play"))
            << "under " << ((base >> 20) + extraMb) << " MB";
        succeeded += run.status == 0;
    }
    // Without one success the loop would have seen only failures, and the range would not reach
    // the point where playing works.
    EXPECT_GT(succeeded, 0);
}

TEST_F(LiveTest, WithoutAnAudioOutputItPlaysByTheClock) {
    const Point at{100, 100};
    WriteSettings(at);
    // SDL has no driver of this name, so opening the audio output fails. The player must still
    // show its picture, and only warn.
    auto player = Start({"play"}, at, 1, "no-such-driver");
    EXPECT_TRUE(live::WaitUntil([&] { return PictureWeight(at) >= 0; }));
    player->Signal(SIGTERM);
    EXPECT_EQ(player->WaitForExit(), 0);
    EXPECT_NE(player->Errors().find("warning: no audio output"), std::string::npos) << player->Errors();
}

TEST_F(LiveTest, InATerminalSingleKeysWorkAndCtrlCPutsTheTerminalBack) {
    const Point at{500, 420};
    WriteSettings(at);
    auto player = Start({"play"}, at, 1, "dummy", true);
    ASSERT_GE(player->Terminal(), 0);
    // The terminal is in single-key mode before the window opens.
    termios before{};
    ASSERT_EQ(tcgetattr(player->Terminal(), &before), 0);
    // ICANON clear means that keys arrive without waiting for Return. The same two flags must be
    // set again at the end.
    EXPECT_EQ(before.c_lflag & (ICANON | ECHO), 0u) << "single keys, no echo";

    // Bytes written to this side of the terminal reach the program as typed keys.
    ASSERT_EQ(write(player->Terminal(), "p", 1), 1);
    EXPECT_TRUE(Shown(kPrefsTitle)) << "p opens the preferences";
    // a shows the About box, a kit window of its own; Return presses OK.
    ASSERT_EQ(write(player->Terminal(), "a", 1), 1);
    std::optional<std::string> about;
    // The lambda stores what it finds in `about` as well as testing it, so the window's id is at
    // hand for the focus command.
    ASSERT_TRUE(
        live::WaitUntil([&] { return (about = live::FindInTree(*display_, "Pyrewick About")).has_value(); }));
    // --sync waits until the focus has really moved; otherwise Return could go to another window
    // and the box would stay open.
    Xdo({"windowfocus", "--sync", *about, "key", "Return"});
    EXPECT_TRUE(live::WaitUntil([&] { return !live::FindInTree(*display_, "Pyrewick About"); }));
    // Ctrl+C, as the terminal sends it: SIGINT to the program.
    ASSERT_EQ(write(player->Terminal(), "\x03", 1), 1);
    EXPECT_EQ(player->WaitForExit(), 0) << player->Errors();
    termios after{};
    // The test holds its own descriptor for the terminal, so the modes can still be read after the
    // program has exited.
    ASSERT_EQ(tcgetattr(player->Terminal(), &after), 0);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
}

TEST_F(LiveTest, ListenOpensTheWindowOnACaptureDevice) {
    const Point at{100, 100};
    WriteSettings(at);
    // Without --device or --fifo it opens a capture device, which the dummy driver supplies.
    auto listener = Start({"listen"}, at);
    Xdo({"key", "ctrl+x"});
    EXPECT_EQ(listener->WaitForExit(), 0) << listener->Errors();

    // A name that matches no device is bad input, status 2, and the message must repeat it.
    const test::ProgramResult unknown = test::RunProgram(
        {kProgram, "listen", "--device", "No Such Device", "--settings-dir", dir.Path().string()},
        Environment());
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("No Such Device"), std::string::npos) << unknown.err;
}

// Writes `seconds` of a loud chord to the FIFO at `path` as 44.1 kHz 16-bit
// stereo, in real time, as MPD does, then closes it.
void WriteToFifo(const std::string& path, double seconds) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    constexpr int kRate = 44100;
    // 882 frames, 20 ms of sound. As 16-bit stereo that is 3528 bytes.
    constexpr int kChunk = kRate / 50;
    std::vector<int16_t> chunk(2 * kChunk);
    const auto start = std::chrono::steady_clock::now();
    for (int64_t frame = 0; frame < static_cast<int64_t>(seconds * kRate); frame += kChunk) {
        for (int i = 0; i < kChunk; ++i) {
            // Counted from the first frame and not from the chunk's start, so the sines run on
            // across chunks without clicks.
            const double t = static_cast<double>(frame + i) / kRate;
            // Three sines at 0.3 each stay within 0.9, so the product with 32767 fits in 16 bits.
            const double v = 0.3 * (std::sin(2 * M_PI * 110 * t) + std::sin(2 * M_PI * 880 * t) +
                                    std::sin(2 * M_PI * 3520 * t));
            chunk[2 * i] = chunk[2 * i + 1] = static_cast<int16_t>(v * 32767);
        }
        ASSERT_EQ(write(fd, chunk.data(), chunk.size() * 2), static_cast<ssize_t>(chunk.size() * 2));
        // Each deadline is counted from the start, so a late wake-up does not add to later ones:
        // the first is 882 * 1000000 / 44100 = 20000 microseconds. The 64-bit `frame` keeps the
        // product from overflowing; two seconds already reach 88200000000.
        std::this_thread::sleep_until(start +
                                      std::chrono::microseconds((frame + kChunk) * 1'000'000 / kRate));
    }
    close(fd);
}

TEST_F(LiveTest, ListenOnAFifoFallsSilentWhileNoOneWritesAndGoesOnWhenAWriterComes) {
    const Point at{100, 100};
    WriteSettings(at);
    const std::string fifo = dir.PathOf("mpd.fifo");
    // The FIFO must exist before the listener starts, which opens it but does not create it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto listener = Start({"listen", "--fifo", fifo}, at);
    const live::Geometry window{at.x, at.y, kWidth, kHeight};
    const auto lit = [&] { return live::Grab(*display_).LitPixels(window); };
    for (int writer = 0; writer < 2; ++writer) {
        SCOPED_TRACE(writer == 0 ? "first writer" : "after the pause");
        // The writer paces itself in real time, so it needs a thread of its own while this one
        // takes screenshots. The checks until the join are EXPECTs: leaving early would destroy a
        // running std::thread and end the test program.
        std::thread sound([&] { WriteToFifo(fifo, 2.0); });
        EXPECT_TRUE(live::WaitUntil([&] { return lit() > 3000; }, 2000)) << lit();
        // Silence can be expected only once the writer has closed the FIFO, and the join makes
        // sure of that.
        sound.join();
        // Silent, waiting, and still there.
        EXPECT_TRUE(live::WaitUntil([&] { return lit() < 300; }, 3000)) << lit();
        EXPECT_TRUE(live::FindWindow(*display_, kTitle));
    }
    Xdo({"key", "ctrl+x"});
    EXPECT_EQ(listener->WaitForExit(), 0) << listener->Errors();
}

TEST(LiveWithoutDisplay, PointsToRenderAndExitsWithTwo) {
    test::TempDir dir;
    for (const char* command : {"play", "listen"}) {
        // Empty values override any display in the caller's environment, so that SDL finds none
        // even on a desktop.
        const test::ProgramResult result =
            test::RunProgram({kProgram, command, "--settings-dir", dir.Path().string()},
                             {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=dummy"});
        EXPECT_EQ(result.status, 2) << command;
        EXPECT_NE(result.err.find("pyrewick render"), std::string::npos) << result.err;
        // The first newline is also the last character, so the message is one line and is properly
        // ended.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
    }
}

TEST(LiveOptions, BadOptionsAreOneLineErrors) {
    // Values out of range or no number, one file too many, an unknown option, a missing value,
    // paths that are no FIFO, a format lacking a field, and a well-formed format given without
    // --fifo.
    const std::vector<std::vector<std::string>> cases = {
        {"play", "--zoom", "0"},
        {"play", "--zoom", "x"},
        {"play", "a.wav", "b.wav"},
        {"listen", "--frobnicate"},
        {"listen", "--device"},
        {"listen", "--fifo", "/nonexistent/fifo"},
        {"listen", "--fifo", PYREWICK_BINARY_DIR},
        {"listen", "--fifo", "/dev/null", "--format", "44100:16"},
        {"listen", "--format", "48000:f:2"}};
    for (const auto& arguments : cases) {
        std::vector<std::string> argv = {kProgram};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const test::ProgramResult result = test::RunProgram(argv);
        // Status 2 throughout, as for bad usage of `settings`. The last argument labels the case
        // in a failure.
        EXPECT_EQ(result.status, 2) << arguments.back();
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    }
}

}  // namespace
