// The preferences window of the real plug-in: the built add-on loaded as a
// host loads it, its display window and its preferences window on the test
// screen, driven by injected clicks. What the user sets shows in the
// display's next frame and reaches the settings file at Cleanup.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/addon/PluginHost.h"
#include "kit/interface/Window.h"
#include "kit/screen/Input.h"
#include "settings/ColorWin.h"
#include "tests/settings/PrefsFixture.h"
#include "tests/support/AddOn.h"

namespace {

constexpr bigtime_t kPulse = 16777;
// In the 0x00RRGGBB form that NextFrame returns, with the top byte clear.
constexpr uint32 kBlue = 0x0000FF;

// Each test gets its own directory and a newly loaded add-on, so switches toggled in one test are
// back at their defaults in the next.
class PrefsLive : public ::testing::Test {
protected:
    void SetUp() override {
        test::Screen().ClearAlerts();
        std::string error;
        ASSERT_TRUE(host.Load(test::kAddOnPath, dir.Path().string(), &error)) << error;
        plugin = host.Plugin();
        ASSERT_TRUE(plugin->Init());
        // The display window is looked up after Init and the preferences window after Prefs, the
        // calls that bring them up.
        display = test::Screen().FindWindow("Pyre Wick");
        ASSERT_NE(display, nullptr);
        ASSERT_TRUE(plugin->Prefs(false));
        window = test::Screen().FindWindow("Pyre Wick Preferences");
        ASSERT_NE(window, nullptr);
        prefs_test::Idle(window);
    }
    void TearDown() override {
        // `plugin` is null when loading failed or when a test has closed the host itself, and then
        // there is nothing left to close here.
        if (plugin) host.Close();
    }

    // The display's picture after one more frame of loud levels, as
    // 0x00RRGGBB words.
    std::vector<uint32> NextFrame() {
        // One level for each of the 72 elements that the width slider allows at most. The array
        // stays alive until the pulse below has drawn the frame.
        uint8 levels[72];
        std::memset(levels, 255, sizeof levels);
        VisAudioInfoStruct info{};
        info.spectrum = levels;
        EXPECT_TRUE(plugin->Render(&info));
        // Render hands over the levels and the pulse makes the display draw them, so the picture
        // is read after both.
        test::Screen().StepPulse(kPulse);
        std::vector<uint32> pixels;
        EXPECT_TRUE(kit::HeadlessScreen::ReadContent(display, &pixels, nullptr, nullptr));
        // Clears the top byte, so that pixels compare equal to plain colour words such as kBlue
        // and 0.
        for (uint32& pixel : pixels) pixel &= 0xFFFFFF;
        return pixels;
    }

    static int32 Count(const std::vector<uint32>& pixels, uint32 color) {
        int32 count = 0;
        for (uint32 pixel : pixels) count += pixel == color;
        return count;
    }

    // Opens a colour's picker, moves it off the preferences window and sets
    // red, green and blue by clicking their ramps, as a user would.
    void PickColor(const char* button, const char* title, int32 red, int32 green, int32 blue) {
        prefs_test::ClickControl(window, button);
        auto* picker = dynamic_cast<ColorWin*>(test::Screen().FindWindow(title));
        ASSERT_NE(picker, nullptr) << title;
        // Out of the way of the preferences window, whose buttons are clicked at screen points and
        // must not be covered by the picker.
        prefs_test::Locked(picker, [&] { picker->MoveTo(700, 600); });
        const int32 levels[] = {red, green, blue};
        // Ramp 0 is the gray one, so red, green and blue are ramps 1 to 3 and their levels sit one
        // index lower.
        for (int32 ramp = 1; ramp <= 3; ++ramp) {
            prefs_test::ClickAt(prefs_test::RampPoint(picker, picker->colorControl, ramp, levels[ramp - 1]));
            // The picker settles first and the preferences window second, so a colour passed from
            // one to the other has arrived before the next click.
            prefs_test::Idle(picker);
            prefs_test::Idle(window);
        }
    }

    // Declared before `host`, so it is destroyed after it and the settings directory outlasts the
    // loaded add-on.
    test::TempDir dir;
    host::PluginHost host;
    VisualizationPlugin* plugin = nullptr;
    BWindow* display = nullptr;
    BWindow* window = nullptr;
};

TEST_F(PrefsLive, ColoursPickedWithTheMouseShowInTheNextFrame) {
    prefs_test::ClickControl(window, "BarRadio");
    prefs_test::ClickControl(window, "BlurBox");   // no smear from the last frame
    prefs_test::ClickControl(window, "PeaksBox");  // bars only
    const std::vector<uint32> before = NextFrame();
    EXPECT_EQ(Count(before, kBlue), 0) << "the bars start red to yellow";
    EXPECT_LT(Count(before, 0), static_cast<int32>(before.size()));
    PickColor("LowColorSelectButton", "Low Color", 0, 0, 255);
    PickColor("HighColorSelectButton", "High Color", 0, 0, 255);
    const std::vector<uint32> frame = NextFrame();
    EXPECT_GT(Count(frame, kBlue), 1000);
    // With both ends of the colour range blue, each step between them is blue too, so blue and
    // black pixels must add up to the whole picture.
    EXPECT_EQ(Count(frame, kBlue) + Count(frame, 0), static_cast<int32>(frame.size()))
        << "every drawn pixel takes the picked colour";
}

TEST_F(PrefsLive, TheSwitchesShowInTheNextFrame) {
    prefs_test::ClickControl(window, "BarRadio");
    prefs_test::ClickControl(window, "BlurBox");
    std::vector<uint32> frame = NextFrame();
    EXPECT_LT(Count(frame, 0), static_cast<int32>(frame.size())) << "bars and peaks drawn";
    prefs_test::ClickControl(window, "BarsBox");
    prefs_test::ClickControl(window, "PeaksBox");
    frame = NextFrame();
    // This relies on the effects being switched off above; otherwise traces of the previous frame
    // could remain.
    EXPECT_EQ(Count(frame, 0), static_cast<int32>(frame.size())) << "nothing drawn, nothing smeared";
    prefs_test::ClickControl(window, "BarsBox");
    frame = NextFrame();
    EXPECT_LT(Count(frame, 0), static_cast<int32>(frame.size())) << "the bars are back";
}

TEST_F(PrefsLive, CleanupSavesWhatTheWindowEditedAndWhereItWas) {
    // Chosen first, because the slider and the effect radio edit the record of the current mode.
    prefs_test::ClickControl(window, "BarRadio");
    prefs_test::DragSlider(window, "WidthSlider", 72);
    prefs_test::ClickControl(window, "SmokeRadio");
    prefs_test::Locked(window, [&] { window->MoveTo(420, 240); });
    kit::DeliverCloseRequest(window);
    // The window quits in its own time after the request, so the test waits for it before closing
    // the host.
    ASSERT_TRUE(prefs_test::WaitFor([&] { return prefs_test::Gone(window); }));
    host.Close();
    // Keeps TearDown from closing the host a second time.
    plugin = nullptr;

    const test::Bytes image = test::ReadFile(dir.Path() / kSettingsFileName);
    ASSERT_EQ(image.size(), kSettingsFileSize);
    // Copied with memcpy because the fields follow a one-byte marker and lie at odd offsets, where
    // a direct 32-bit read would be misaligned.
    auto word = [&](size_t offset) {
        uint32 value;
        std::memcpy(&value, image.data() + offset, 4);
        return value;
    };
    auto real = [&](size_t offset) {
        float value;
        std::memcpy(&value, image.data() + offset, 4);
        return value;
    };
    EXPECT_EQ(real(9), 420.0f);
    EXPECT_EQ(real(13), 240.0f);
    EXPECT_EQ(word(17), 1u) << "the bars mode";
    // The records start at 21 and take 40 bytes each, so the bars record is at 21 + 40 = 61 and
    // the flames record at 101. The effect comes first in a record and the element count 4 bytes
    // later.
    EXPECT_EQ(word(61), 0u) << "bars effect: smoke";
    EXPECT_EQ(word(61 + 4), 72u) << "bars elements";
    // The slider was dragged to 72 in the bars mode, so a different value here shows that the
    // other record was left alone.
    EXPECT_EQ(word(101 + 4), 67u) << "the flames record keeps its default";
}

}  // namespace
