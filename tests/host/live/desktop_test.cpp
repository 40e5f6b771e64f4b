// `pyrewick play` on a 1280 x 1024 Xvfb as a desktop user meets it, once
// under openbox and once without a window manager: windows open where they
// were left (the content's position, not the decoration's) at every zoom,
// the display window zooms and goes full screen by its keys, and the
// settings file comes back byte for byte when nothing was moved.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/audio/DemoSong.h"
#include "tests/host/ProgramRun.h"
#include "tests/host/live_x11.h"
#include "tests/support/AudioWriter.h"
#include "tests/support/TempDir.h"

namespace {

constexpr const char* kProgram = PYREWICK_BINARY_DIR "/pyrewick";
constexpr const char* kSettings = "vis_Pyrewick Preferences";
constexpr const char* kTitle = "Pyre Wick";
constexpr const char* kPrefsTitle = "Pyre Wick Preferences";
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
constexpr int kWidth = 276;
constexpr int kHeight = 116;

using live::Point;

// True while the pointer the X server on `display` shows has a visible
// pixel; nullopt when the server cannot be asked. At the end of the file,
// away from the names Xlib's headers define.
std::optional<bool> PointerShown(const std::string& display);

enum class Desktop { Bare, Openbox };

void PrintTo(Desktop desktop, std::ostream* out) {
    *out << (desktop == Desktop::Openbox ? "under openbox" : "with no window manager");
}

std::string DesktopName(const ::testing::TestParamInfo<Desktop>& info) {
    return info.param == Desktop::Openbox ? "Openbox" : "NoWindowManager";
}

class DesktopTest : public ::testing::TestWithParam<Desktop> {
protected:
    static void TearDownTestSuite() { displays_.clear(); }

    void SetUp() override {
        auto& display = displays_[GetParam()];
        if (!display) {
            display = std::make_unique<live::VirtualDisplay>();
            if (!display->Start(kScreenWidth, kScreenHeight) ||
                (GetParam() == Desktop::Openbox && !display->StartWindowManager()))
                display.reset();
        }
        if (!display) GTEST_SKIP() << "no Xvfb (or openbox) to run the desktop on";
        display_ = display.get();
    }

    bool Managed() const { return GetParam() == Desktop::Openbox; }

    // A whole settings file (the defaults, as `render` writes them) with
    // the display window at `meter` and the preferences window at `prefs`.
    void WriteSettings(Point meter, Point prefs) {
        dir.WriteFile("one.levels", test::Bytes(72, 0));
        const test::ProgramResult made =
            test::RunProgram({kProgram, "render", "--levels", dir.PathOf("one.levels"), "--settings-dir",
                              dir.Path().string(), "-y", "-o", dir.PathOf("one.png")});
        ASSERT_EQ(made.status, 0) << made.err;
        test::Bytes image = test::ReadFile(dir.Path() / kSettings);
        ASSERT_EQ(image.size(), 181u);
        const float positions[4] = {static_cast<float>(meter.x), static_cast<float>(meter.y),
                                    static_cast<float>(prefs.x), static_cast<float>(prefs.y)};
        std::memcpy(image.data() + 1, positions, sizeof positions);
        dir.WriteFile(kSettings, image);
    }

    test::Bytes Settings() const { return test::ReadFile(dir.Path() / kSettings); }

    // Window 0 (display) or 1 (preferences) as the settings file has it.
    Point SavedPosition(int window) const {
        const test::Bytes image = Settings();
        float position[2] = {-1, -1};
        if (image.size() == 181u) std::memcpy(position, image.data() + 1 + 8 * window, sizeof position);
        return {static_cast<int>(position[0]), static_cast<int>(position[1])};
    }

    // Plays a minute of the demo song, longer than any test here.
    std::unique_ptr<live::Program> Start(int zoom, bool terminal = false) {
        const std::string song = dir.PathOf("song.wav");
        std::string error;
        if (!std::filesystem::exists(song)) {
            EXPECT_TRUE(test::WriteAudioFile(song, host::MakeDemoSong(60'000'000),
                                             SF_FORMAT_WAV | SF_FORMAT_PCM_16, -1, &error))
                << error;
        }
        std::vector<std::string> environment = display_->Environment();
        environment.push_back("SDL_AUDIODRIVER=dummy");
        return std::make_unique<live::Program>(
            std::vector<std::string>{kProgram, "play", song, "--settings-dir", dir.Path().string(), "--zoom",
                                     std::to_string(zoom)},
            environment, terminal);
    }

    void Xdo(const std::vector<std::string>& commands) {
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), commands.begin(), commands.end());
        ASSERT_TRUE(live::Tool(*display_, argv)) << "xdotool failed";
    }

    // A click that moves nothing: it gives the window under it the keyboard.
    void ClickAt(Point at) {
        Xdo({"mousemove", "--sync", std::to_string(at.x), std::to_string(at.y), "click", "1"});
    }

    // Keys to the window with the keyboard focus, at a typist's pace.
    void Keys(const std::vector<std::string>& keys) {
        std::vector<std::string> commands = {"key", "--delay", "60"};
        commands.insert(commands.end(), keys.begin(), keys.end());
        Xdo(commands);
    }

    // Gives the window at `at` the keyboard and types `key` there.
    void KeyAt(Point at, const std::string& key) {
        ClickAt(at);
        Keys({key});
    }

    // Command+X in the display window at `at`: the player saves and ends.
    ::testing::AssertionResult CloseAt(live::Program& player, Point at) {
        KeyAt(at, "ctrl+x");
        const int status = player.WaitForExit();
        if (status == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "exit status " << status << ": " << player.Errors();
    }

    // Command+P in the display window at `at`; the preferences window's
    // geometry once it shows.
    std::optional<live::Geometry> OpenPreferences(Point at) {
        KeyAt(at, "ctrl+p");
        std::optional<live::Geometry> geometry;
        live::WaitUntil([&] {
            const auto window = live::FindWindow(*display_, kPrefsTitle);
            geometry = window ? live::WindowGeometry(*display_, *window) : std::nullopt;
            return geometry && geometry->width > 0;
        });
        return geometry;
    }

    // The player at zoom 1 with the display window at `meter`, and the
    // preferences window opened from it (its geometry in *prefs).
    std::unique_ptr<live::Program> StartWithPreferences(Point meter, std::optional<live::Geometry>* prefs) {
        WriteSettings(meter, {101, 120});
        auto player = Start(1);
        EXPECT_TRUE(ShownAs(kTitle, {meter.x, meter.y, kWidth, kHeight})) << player->Errors();
        *prefs = OpenPreferences({meter.x + 30, meter.y + 30});
        return player;
    }

    // "Low Color" takes the preferences window's focus fifteenth; its
    // picker opens.
    ::testing::AssertionResult OpenLowColorPicker(const live::Geometry& prefs) {
        ClickAt({prefs.x + prefs.width - 4, prefs.y + prefs.height - 4});
        Keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab",
              "Tab", "Tab", "space"});
        if (live::WaitUntil([&] { return live::FindWindow(*display_, "Low Color").has_value(); }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no picker";
    }

    ::testing::AssertionResult ShownAs(const std::string& title, const live::Geometry& wanted) {
        live::Geometry seen;
        if (live::WaitForGeometry(*display_, title, wanted, &seen)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << title << " is " << seen << ", not " << wanted;
    }

    ::testing::AssertionResult Gone(const std::string& title) {
        if (live::WaitUntil([&] { return !live::FindWindow(*display_, title); }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << title << " is still shown";
    }

    // Closes the window that has the keyboard as its close box would: by
    // the window manager's key where there is one. Without a manager the
    // preferences window has no close box; it goes with the plug-in.
    void CloseFocused() {
        if (Managed()) Keys({"alt+F4"});
    }

    live::VirtualDisplay* display_ = nullptr;
    test::TempDir dir;

private:
    static std::map<Desktop, std::unique_ptr<live::VirtualDisplay>> displays_;
};

std::map<Desktop, std::unique_ptr<live::VirtualDisplay>> DesktopTest::displays_;

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopTest, ::testing::Values(Desktop::Bare, Desktop::Openbox),
                         DesktopName);

TEST_P(DesktopTest, EveryWindowOpenedAndClosedLeavesTheSettingsByteForByteAtEveryZoom) {
    // Left of the preferences window, so that it stays in reach at zoom 3
    // where there is no window manager to close that window.
    const Point meter{20, 676};
    const Point prefs{101, 120};
    WriteSettings(meter, prefs);
    const test::Bytes before = Settings();
    for (const int zoom : {1, 2, 3}) {
        SCOPED_TRACE("zoom " + std::to_string(zoom));
        auto player = Start(zoom);
        ASSERT_TRUE(ShownAs(kTitle, {meter.x, meter.y, kWidth * zoom, kHeight * zoom})) << player->Errors();
        const Point inReach{meter.x + 10, meter.y + kHeight * zoom - 10};
        const auto geometry = OpenPreferences(inReach);
        ASSERT_TRUE(geometry);
        EXPECT_TRUE(ShownAs(kPrefsTitle, {prefs.x, prefs.y, geometry->width, geometry->height}))
            << "the content where it was left, whatever the decoration";
        EXPECT_TRUE(OpenLowColorPicker(*geometry));
        Keys({"Escape"});
        EXPECT_TRUE(Gone("Low Color"));
        ClickAt({prefs.x + geometry->width - 4, prefs.y + geometry->height - 4});
        CloseFocused();
        if (Managed()) {
            EXPECT_TRUE(Gone(kPrefsTitle));
        }
        ASSERT_TRUE(CloseAt(*player, inReach));
        EXPECT_EQ(Settings(), before);
    }
}

TEST_P(DesktopTest, ThePreferencesWindowReopensWhereItWasClosed) {
    const Point meter{700, 700};
    const Point inside{meter.x + 30, meter.y + 30};
    const Point prefs{101, 120};
    WriteSettings(meter, prefs);
    auto player = Start(1);
    ASSERT_TRUE(ShownAs(kTitle, {meter.x, meter.y, kWidth, kHeight})) << player->Errors();
    for (int opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE("opening " + std::to_string(opening));
        const auto geometry = OpenPreferences(inside);
        ASSERT_TRUE(geometry);
        EXPECT_TRUE(ShownAs(kPrefsTitle, {prefs.x, prefs.y, geometry->width, geometry->height}));
        if (!Managed()) break;  // no close box without a window manager
        ClickAt({prefs.x + geometry->width - 4, prefs.y + geometry->height - 4});
        CloseFocused();
        ASSERT_TRUE(Gone(kPrefsTitle));
    }
    ASSERT_TRUE(CloseAt(*player, inside));
    EXPECT_EQ(SavedPosition(1), prefs);
}

TEST_P(DesktopTest, ASavedPositionOffTheDesktopOpensWhollyOnItAndIsSaved) {
    const struct {
        Point saved;
        Point shown;
    } cases[] = {
        {{2000, -700}, {kScreenWidth - kWidth, 0}},
        {{1200, 500}, {kScreenWidth - kWidth, 500}},  // partly off the right edge
    };
    for (const auto& c : cases) {
        WriteSettings(c.saved, {101, 120});
        auto player = Start(1);
        ASSERT_TRUE(ShownAs(kTitle, {c.shown.x, c.shown.y, kWidth, kHeight})) << player->Errors();
        ASSERT_TRUE(CloseAt(*player, {c.shown.x + 30, c.shown.y + 30}));
        EXPECT_EQ(SavedPosition(0), c.shown);
    }
}

TEST_P(DesktopTest, PlusAndMinusZoomAboutTheCentreAndF11FillsTheScreenWithoutChangingTheSettings) {
    const Point meter{350, 350};
    WriteSettings(meter, {101, 120});
    const test::Bytes before = Settings();
    auto player = Start(1);
    ASSERT_TRUE(ShownAs(kTitle, {meter.x, meter.y, kWidth, kHeight})) << player->Errors();
    // The centre (488, 408) stays.
    KeyAt({meter.x + 30, meter.y + 30}, "plus");
    EXPECT_TRUE(ShownAs(kTitle, {212, 292, 2 * kWidth, 2 * kHeight})) << player->Errors();
    Keys({"KP_Add"});
    EXPECT_TRUE(ShownAs(kTitle, {74, 234, 3 * kWidth, 3 * kHeight}));
    Keys({"minus", "KP_Subtract", "minus"});
    EXPECT_TRUE(ShownAs(kTitle, {meter.x, meter.y, kWidth, kHeight})) << "not below 1";
    Keys({"equal"});
    EXPECT_TRUE(ShownAs(kTitle, {212, 292, 2 * kWidth, 2 * kHeight}));
    Keys({"minus"});
    EXPECT_TRUE(ShownAs(kTitle, {meter.x, meter.y, kWidth, kHeight}));

    // Four times larger fits 1280 x 1024: 1104 x 464, centred on black.
    Keys({"F11"});
    EXPECT_TRUE(ShownAs(kTitle, {0, 0, kScreenWidth, kScreenHeight}));
    const live::Geometry picture{88, 280, 4 * kWidth, 4 * kHeight};
    live::Screenshot shot;
    EXPECT_TRUE(live::WaitUntil([&] {
        shot = live::Grab(*display_);
        return shot.Valid() && shot.LitPixels(picture) > 4000;
    })) << "no picture in full screen";
    EXPECT_EQ(shot.LitPixels({0, 0, kScreenWidth, picture.y}), 0);
    EXPECT_EQ(shot.LitPixels({0, picture.y + picture.height, kScreenWidth, kScreenHeight - 744}), 0);
    EXPECT_EQ(shot.LitPixels({0, picture.y, picture.x, picture.height}), 0);
    // The menu still opens at the pointer; Escape closes it.
    Xdo({"mousemove", "--sync", "600", "500", "click", "3"});
    std::optional<live::Geometry> menu;
    EXPECT_TRUE(live::WaitUntil([&] {
        const auto window = live::FindWindow(*display_, "SpectrumMenu");
        menu = window ? live::WindowGeometry(*display_, *window) : std::nullopt;
        return menu && menu->x == 600 && menu->y == 500;
    }));
    Keys({"Escape"});
    EXPECT_TRUE(Gone("SpectrumMenu"));
    Keys({"F11"});
    EXPECT_TRUE(ShownAs(kTitle, {meter.x, meter.y, kWidth, kHeight}));

    // In full screen the pointer hides once it has rested two seconds, and
    // comes back when it moves.
    Keys({"F11"});
    Xdo({"mousemove", "--sync", "640", "600"});
    EXPECT_TRUE(live::WaitUntil([&] { return PointerShown(display_->Name()) == false; }, 4000));
    Xdo({"mousemove", "--sync", "650", "610"});
    EXPECT_TRUE(live::WaitUntil([&] { return PointerShown(display_->Name()) == true; }));
    Keys({"F11"});
    EXPECT_TRUE(ShownAs(kTitle, {meter.x, meter.y, kWidth, kHeight}));

    // A double-click goes full screen too; its second press drags nothing,
    // and closing there saves the windowed position.
    Xdo({"mousemove", "--sync", std::to_string(meter.x + 30), std::to_string(meter.y + 30), "click",
         "--repeat", "2", "--delay", "80", "1"});
    EXPECT_TRUE(ShownAs(kTitle, {0, 0, kScreenWidth, kScreenHeight}));
    ASSERT_TRUE(CloseAt(*player, {meter.x + 30, meter.y + 30}));
    EXPECT_EQ(Settings(), before);
}

TEST_P(DesktopTest, ALiveZoomIsAMoveThatIsSavedWhileTheZoomItselfIsNot) {
    const Point meter{350, 350};
    WriteSettings(meter, {101, 120});
    auto player = Start(1);
    ASSERT_TRUE(ShownAs(kTitle, {meter.x, meter.y, kWidth, kHeight})) << player->Errors();
    KeyAt({meter.x + 30, meter.y + 30}, "plus");
    ASSERT_TRUE(ShownAs(kTitle, {212, 292, 2 * kWidth, 2 * kHeight}));
    ASSERT_TRUE(CloseAt(*player, {212 + 30, 292 + 30}));
    EXPECT_EQ(SavedPosition(0), (Point{212, 292}));
    player = Start(1);
    EXPECT_TRUE(ShownAs(kTitle, {212, 292, kWidth, kHeight})) << "opens at zoom 1 where it was left";
    EXPECT_TRUE(CloseAt(*player, {212 + 30, 292 + 30}));
}

TEST_P(DesktopTest, DigitsTypedIntoAPickersFieldReachTheSavedColour) {
    const Point meter{700, 700};
    const Point inside{meter.x + 30, meter.y + 30};
    std::optional<live::Geometry> prefs;
    auto player = StartWithPreferences(meter, &prefs);
    ASSERT_TRUE(prefs);
    ASSERT_TRUE(OpenLowColorPicker(*prefs));
    // Tab gives the "Red:" field the keyboard with its text selected.
    Keys({"Tab"});
    Xdo({"type", "--delay", "60", "200"});
    Keys({"Return", "Escape"});
    EXPECT_TRUE(Gone("Low Color"));
    ASSERT_TRUE(CloseAt(*player, inside));
    // The selected mode's record: its low colour, blue, green, red, alpha.
    const test::Bytes saved = Settings();
    ASSERT_EQ(saved.size(), 181u);
    int32_t mode = 0;
    std::memcpy(&mode, saved.data() + 17, sizeof mode);
    ASSERT_TRUE(mode >= 0 && mode < 4);
    const size_t lowColor = 21 + 40 * static_cast<size_t>(mode) + 20;
    EXPECT_EQ(saved[lowColor + 2], 200);
}

TEST_P(DesktopTest, ThePreferencesWindowResizesWithItsControlsInPlaceButNotBelowItsPreferredSize) {
    const Point meter{700, 700};
    const Point inside{meter.x + 30, meter.y + 30};
    std::optional<live::Geometry> opened;
    auto player = StartWithPreferences(meter, &opened);
    ASSERT_TRUE(opened);
    const live::Geometry panel = *opened;
    const auto window = live::FindWindow(*display_, kPrefsTitle);
    ASSERT_TRUE(window);
    const auto pixels = [&](const live::Geometry& area) {
        const live::Screenshot shot = live::Grab(*display_);
        std::vector<uint32_t> words;
        for (int y = area.y; y < area.y + area.height; ++y)
            for (int x = area.x; x < area.x + area.width; ++x) words.push_back(shot.At(x, y));
        return words;
    };
    const std::vector<uint32_t> before = pixels(panel);

    Xdo({"windowsize", *window, std::to_string(panel.width + 200), std::to_string(panel.height + 150)});
    EXPECT_TRUE(ShownAs(kPrefsTitle, {panel.x, panel.y, panel.width + 200, panel.height + 150}));
    // The controls where they were; the panel's colour in the new part.
    std::vector<uint32_t> grown;
    EXPECT_TRUE(live::WaitUntil([&] {
        grown = pixels(panel);
        return grown == before;
    })) << "the controls moved";
    const std::vector<uint32_t> beside = pixels({panel.x + panel.width, panel.y, 200, panel.height + 150});
    EXPECT_EQ(std::count(beside.begin(), beside.end(), before.back()), static_cast<long>(beside.size()));

    Xdo({"windowsize", *window, "100", "80"});
    EXPECT_TRUE(ShownAs(kPrefsTitle, panel)) << "never below its preferred size";
    EXPECT_TRUE(CloseAt(*player, inside));
}

TEST_P(DesktopTest, TheAboutBoxIsAWindowLikeTheOthersThatItsOKButtonCloses) {
    const Point meter{700, 700};
    WriteSettings(meter, {101, 120});
    auto player = Start(1, true);
    ASSERT_TRUE(ShownAs(kTitle, {meter.x, meter.y, kWidth, kHeight})) << player->Errors();
    // The terminal takes single keys before the window opens.
    ASSERT_EQ(write(player->Terminal(), "a", 1), 1);
    std::optional<live::Geometry> about;
    ASSERT_TRUE(live::WaitUntil([&] {
        const auto window = live::FindWindow(*display_, "Pyrewick About");
        about = window ? live::WindowGeometry(*display_, *window) : std::nullopt;
        return about.has_value() && about->width > 0;
    }));
    // Centred on the screen; the panel's light grey with dark text.
    EXPECT_NEAR(about->x + about->width / 2, kScreenWidth / 2, 2);
    EXPECT_NEAR(about->y + about->height / 2, kScreenHeight / 2, 2);
    const live::Screenshot shot = live::Grab(*display_);
    ASSERT_TRUE(shot.Valid());
    int light = 0;
    int dark = 0;
    for (int y = about->y; y < about->y + about->height; ++y) {
        for (int x = about->x; x < about->x + about->width; ++x) {
            const uint32_t green = (shot.At(x, y) >> 8) & 0xFF;
            light += green > 180;
            dark += green < 80;
        }
    }
    EXPECT_GT(light, about->width * about->height / 2);
    EXPECT_GT(dark, 100) << "no text";
    // OK sits at the bottom right, inside the margin.
    ClickAt({about->x + about->width - 30, about->y + about->height - 20});
    EXPECT_TRUE(Gone("Pyrewick About"));
    ASSERT_EQ(write(player->Terminal(), "q", 1), 1);
    EXPECT_EQ(player->WaitForExit(), 0) << player->Errors();
}

}  // namespace

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace {

std::optional<bool> PointerShown(const std::string& display) {
    Display* connection = XOpenDisplay(display.c_str());
    if (!connection) return std::nullopt;
    std::optional<bool> shown;
    if (XFixesCursorImage* image = XFixesGetCursorImage(connection)) {
        const size_t count = static_cast<size_t>(image->width) * image->height;
        shown = false;
        for (size_t i = 0; i < count && !*shown; ++i) shown = (image->pixels[i] >> 24) != 0;
        XFree(image);
    }
    XCloseDisplay(connection);
    return shown;
}

}  // namespace
