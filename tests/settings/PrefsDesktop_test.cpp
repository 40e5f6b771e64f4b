// The preferences window of `pyrewick play` on a private Xvfb, driven with
// real X input (xdotool): opened from the display window's context menu, it
// shows the same pixels as on the test screen, and colours picked by
// clicking the pickers' ramps reach the display window's picture.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/audio/DemoSong.h"
#include "host/render/PngFile.h"
#include "tests/support/AudioWriter.h"
// GCC 12 reports a false -Wrestrict inside std::string concatenation once
// the display's start-up is inlined here (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
#include "tests/host/live_x11.h"
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include "tests/settings/PrefsFixture.h"

namespace {

constexpr const char* kProgram = PYREWICK_BINARY_DIR "/pyrewick";
constexpr const char* kShots = PYREWICK_BINARY_DIR "/desktop";
// Away from the preferences window, which opens at (100, 100).
constexpr int kDisplayX = 480;
constexpr int kDisplayY = 440;

class LivePrefsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display_ = live::StartVirtualDisplay(); }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }

    void SetUp() override {
        if (!display_) GTEST_SKIP() << "no Xvfb to run the preferences window on";
        // The settings' marker and the display window's position; the rest
        // of a short file keeps the defaults.
        test::Bytes settings = {'A'};
        const float position[2] = {kDisplayX, kDisplayY};
        settings.resize(1 + sizeof position);
        std::memcpy(settings.data() + 1, position, sizeof position);
        dir.WriteFile(kSettingsFileName, settings);
        // A minute of the demo song keeps every band busy for the whole test.
        std::string error;
        ASSERT_TRUE(test::WriteAudioFile(dir.PathOf("song.wav"), host::MakeDemoSong(60'000'000),
                                         SF_FORMAT_WAV | SF_FORMAT_PCM_16, -1, &error))
            << error;
        std::vector<std::string> environment = display_->Environment();
        environment.push_back("SDL_AUDIODRIVER=dummy");
        player =
            std::make_unique<live::Program>(std::vector<std::string>{kProgram, "play", dir.PathOf("song.wav"),
                                                                     "--settings-dir", dir.Path().string()},
                                            environment);
        ASSERT_TRUE(Shown("Pyre Wick")) << player->Errors();
    }

    void Xdo(const std::vector<std::string>& commands) {
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), commands.begin(), commands.end());
        ASSERT_TRUE(live::Tool(*display_, argv)) << "xdotool failed";
    }

    void Click(int x, int y, const char* button = "1") {
        Xdo({"mousemove", "--sync", std::to_string(x), std::to_string(y), "click", button});
    }

    // Keys to the window with the keyboard focus, at a typist's pace.
    void Keys(const std::vector<std::string>& keys) {
        std::vector<std::string> commands = {"key", "--delay", "60"};
        commands.insert(commands.end(), keys.begin(), keys.end());
        Xdo(commands);
    }

    // Gives the keyboard focus to the window titled `title`.
    void Focus(const std::string& title) {
        const auto window = live::FindWindow(*display_, title);
        ASSERT_TRUE(window) << title;
        Xdo({"windowfocus", "--sync", *window});
    }

    std::optional<live::Geometry> Shown(const std::string& title) {
        std::optional<live::Geometry> geometry;
        live::WaitUntil([&] {
            const auto window = live::FindWindow(*display_, title);
            geometry = window ? live::WindowGeometry(*display_, *window) : std::nullopt;
            return geometry.has_value();
        });
        return geometry;
    }

    // The screen's pixels inside `area`, as 0x00RRGGBB words.
    static std::vector<uint32> Pixels(const live::Screenshot& shot, const live::Geometry& area) {
        std::vector<uint32> pixels;
        for (int y = area.y; y < area.y + area.height; ++y)
            for (int x = area.x; x < area.x + area.width; ++x) pixels.push_back(shot.At(x, y));
        return pixels;
    }

    static void Save(const char* name, const std::vector<uint32>& pixels, const live::Geometry& area) {
        std::filesystem::create_directories(kShots);
        std::string error;
        EXPECT_TRUE(host::WritePng(std::string(kShots) + "/" + name, pixels, area.width, area.height, &error))
            << error;
    }

    // Pixels of the display window that are exactly `color`.
    int32 DisplayPixels(uint32 color) {
        const live::Screenshot shot = live::Grab(*display_);
        EXPECT_TRUE(shot.Valid());
        if (!shot.Valid()) return -1;
        const live::Geometry area{kDisplayX, kDisplayY, 276, 116};
        const std::vector<uint32> pixels = Pixels(shot, area);
        Save("display.png", pixels, area);
        int32 count = 0;
        for (uint32 pixel : pixels) count += pixel == color;
        return count;
    }

    // Sets red, green and blue of an open picker by clicking its ramps:
    // gray, red, green and blue, ten rows each, over 160 columns.
    void Pick(const live::Geometry& picker, int red, int green, int blue) {
        const int levels[3] = {red, green, blue};
        for (int ramp = 1; ramp <= 3; ++ramp)
            Click(picker.x + (levels[ramp - 1] * 159 + 127) / 255, picker.y + 10 * ramp + 5);
    }

    static live::VirtualDisplay* display_;
    test::TempDir dir;
    std::unique_ptr<live::Program> player;
};

live::VirtualDisplay* LivePrefsTest::display_ = nullptr;

// The preferences window as the test screen draws it, at its defaults.
std::vector<uint32> HeadlessPreferences(int* width, int* height) {
    test::TempDir settings;
    SpectrumPrefs prefs(BEntry(settings.PathOf(kSettingsFileName).c_str()));
    prefs.ShowWindow();
    std::vector<uint32> pixels;
    int32 w = 0, h = 0;
    EXPECT_TRUE(kit::HeadlessScreen::WaitUntilIdle(prefs.window));
    EXPECT_TRUE(kit::HeadlessScreen::ReadContent(prefs.window, &pixels, &w, &h));
    for (uint32& pixel : pixels) pixel &= 0xFFFFFF;
    *width = w;
    *height = h;
    return pixels;
}

TEST_F(LivePrefsTest, ColoursPickedWithTheMouseReachTheDisplaysPicture) {
    Click(kDisplayX + 20, kDisplayY + 20, "3");
    const auto menu = Shown("SpectrumMenu");
    ASSERT_TRUE(menu);
    Click(menu->x + menu->width / 2, menu->y + menu->height / 4);
    const auto prefs = Shown("Pyre Wick Preferences");
    ASSERT_TRUE(prefs) << player->Errors();
    EXPECT_EQ(prefs->x, 100);
    EXPECT_EQ(prefs->y, 100);

    // The real window shows what the test screen draws.
    int width = 0, height = 0;
    const std::vector<uint32> expected = HeadlessPreferences(&width, &height);
    EXPECT_EQ(prefs->width, width);
    EXPECT_EQ(prefs->height, height);
    std::vector<uint32> shown;
    EXPECT_TRUE(live::WaitUntil([&] {
        const live::Screenshot shot = live::Grab(*display_);
        if (shot.Valid()) shown = Pixels(shot, *prefs);
        return shown == expected;
    })) << "the screenshot differs from the headless picture";
    Save("preferences-window.png", shown, *prefs);
    EXPECT_EQ(DisplayPixels(0x0000FF), 0) << "no blue before a colour is picked";

    // Tab reaches "Effects" tenth, "Low Color" fifteenth, "High Color"
    // sixteenth; a picker takes the focus when it opens.
    Xdo({"mousemove", "--sync", std::to_string(prefs->x + 200), std::to_string(prefs->y + 200)});
    Focus("Pyre Wick Preferences");
    Keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "space"});
    Keys({"Tab", "Tab", "Tab", "Tab", "Tab", "space"});
    const auto low = Shown("Low Color");
    ASSERT_TRUE(low);
    EXPECT_EQ(low->x, prefs->x) << "over the preferences window's left-top";
    Pick(*low, 0, 0, 255);
    Focus("Pyre Wick Preferences");
    Keys({"Tab", "space"});
    const auto high = Shown("High Color");
    ASSERT_TRUE(high);
    Pick(*high, 0, 0, 255);

    // The effects are off, so the next frames show only the new colours.
    EXPECT_TRUE(live::WaitUntil([&] { return DisplayPixels(0x0000FF) > 500; }));
    EXPECT_EQ(DisplayPixels(0xFFA800), 0) << "the old low colour is gone";
    EXPECT_EQ(player->WaitForExit(100), -1) << "the player goes on";
}

}  // namespace
