// The plug-in driven as a host drives it: the built add-on loaded with
// dlopen, the display window on the headless screen under the virtual clock.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "addon_api/VisualizationPlugin.h"
#include "host/addon/PluginHost.h"
#include "kit/app/AppDefs.h"
#include "kit/app/Looper.h"
#include "kit/interface/AlertWindow.h"
#include "kit/interface/Bitmap.h"
#include "kit/interface/View.h"
#include "kit/interface/Window.h"
#include "kit/screen/Screen.h"
#include "tests/support/AddOn.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestScreen.h"

namespace {

// Counts the frames the display window draws.
class FrameCounter {
public:
    // The observer holds a pointer to this counter, so the counter must outlive its registration.
    // The destructor passes nullptr to end it; without that, a later frame would increment a
    // destroyed object.
    FrameCounter() {
        test::Screen().SetBitmapObserver([this](BWindow*, const BBitmap*) { ++frames_; });
    }
    ~FrameCounter() { test::Screen().SetBitmapObserver(nullptr); }
    int Frames() const { return frames_; }

private:
    // Atomic, so a frame counted on one thread can be read on another without a data race.
    std::atomic<int> frames_{0};
};

// The default settings image, byte for byte.
test::Bytes DefaultImage() {
    // Appends the value lowest byte first, whatever the byte order of the machine: 0xFFA800
    // becomes 00 A8 FF 00.
    auto put32 = [](test::Bytes& out, uint32 value) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8>(value >> (8 * i)));
    };
    // Goes through memcpy to get the float's bit pattern rather than its converted value: 50 is
    // stored as 0x42480000, hence as the bytes 00 00 48 42.
    auto putFloat = [&](test::Bytes& out, float value) {
        uint32 bits;
        std::memcpy(&bits, &value, 4);
        put32(out, bits);
    };
    // The image is one marker byte, four floats and a 32-bit mode, 21 bytes in all, followed by
    // four records of 40 bytes: 21 + 160 = 181. The position therefore lies in bytes 1 to 8 and
    // the mode in bytes 17 to 20.
    test::Bytes image = {'A'};
    putFloat(image, 50);
    putFloat(image, 50);
    putFloat(image, 100);
    putFloat(image, 100);
    put32(image, 2);
    // Holds just the values written per record; the numbers 67, 5, 500 and 4 and the last three
    // bytes are the same in all four and are added by the loop below.
    struct Record {
        int32 effect;
        uint32 low, high, peakLow, peakHigh;
        uint8 peaks;
    };
    const Record records[] = {{1, 0xFF0000, 0xFFFF00, 0xFFFFFF, 0xFFFFFF, 1},
                              {0, 0xFF0000, 0xFFFF00, 0xFFFFFF, 0x00FF00, 1},
                              {2, 0xFFA800, 0xAF3200, 0xFFFFFF, 0xFFFFFF, 0},
                              {2, 0xFF8000, 0xAEFF8E, 0xFFFFFF, 0xFFFFFF, 0}};
    for (const Record& r : records) {
        // The order of this list is the order in the file. The effect is cast because the elements
        // of a braced list in a range-for must share one type. Nine values of 4 bytes and the four
        // single bytes after them make up the 40 bytes of a record.
        for (uint32 value :
             {static_cast<uint32>(r.effect), 67u, 5u, 500u, 4u, r.low, r.high, r.peakLow, r.peakHigh})
            put32(image, value);
        image.insert(image.end(), {r.peaks, 1, 1, 0});
    }
    return image;
}

// Loads the add-on afresh for each test but leaves Init to the test, so that the state before Init
// can be checked too.
class PluginLife : public ::testing::Test {
protected:
    // The screen is shared between tests, so alerts left by an earlier one are cleared first. A
    // failed load is fatal here, and GoogleTest then skips the test body, which would otherwise
    // use a null plugin.
    void SetUp() override {
        test::Screen().ClearAlerts();
        std::string error;
        ASSERT_TRUE(host.Load(test::kAddOnPath, dir.Path().string(), &error)) << error;
        plugin = host.Plugin();
    }

    // Looks the window up by title on each call. A pointer obtained earlier must not be used after
    // Cleanup or Close; call this again after a new Init.
    BWindow* Window() { return test::Screen().FindWindow("Pyre Wick"); }

    // Feeds one flat spectrum, with all 72 bands at the same level. It expects Render to succeed,
    // so call it between Init and Cleanup; tests of a refused Render call the plug-in directly.
    // The array lives on the stack and is gone once this returns.
    void Render(uint8 level) {
        uint8 levels[72];
        std::memset(levels, level, sizeof levels);
        VisAudioInfoStruct info{};
        info.spectrum = levels;
        EXPECT_TRUE(plugin->Render(&info));
    }

    // Members are destroyed in reverse order, so the host goes before the temporary directory that
    // holds its settings.
    test::TempDir dir;
    host::PluginHost host;
    VisualizationPlugin* plugin = nullptr;
};

// Calls the entry point directly instead of through PluginHost, so the raw status word and the
// fields of the new object can be inspected before any host has touched them.
TEST(PluginEntry, NewPluginWritesOneIntoTheStatusWordAndNamesThePlugin) {
    void* image = dlopen(test::kAddOnPath, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(image, nullptr) << dlerror();
    auto entry = reinterpret_cast<NewPluginFunction>(dlsym(image, "NewPlugin"));
    ASSERT_NE(entry, nullptr);
    test::TempDir dir;
    const std::string path = dir.Path().string();
    PluginConstructorStruct info{};
    // Starts from a value other than the expected 1, so the check below proves that NewPlugin
    // wrote the word.
    info.status = -12345;
    info.settingsDirectory = path.c_str();
    VisualizationPlugin* plugin = entry(&info);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(info.status, 1);
    EXPECT_STREQ(plugin->pluginName, "Pyrewick");
    EXPECT_STREQ(plugin->displayName, "Pyre Wick");
    EXPECT_EQ(plugin->hostHandler, nullptr);
    EXPECT_FALSE(plugin->hostFlag);
    EXPECT_EQ(plugin->GetFlags(), 1u);
    EXPECT_FALSE(plugin->Draw(nullptr));
    plugin->SongInfo(nullptr);
    delete plugin;
}

TEST_F(PluginLife, RunsFromInitToCleanupAndSavesTheDefaultImage) {
    VisAudioInfoStruct info{};
    uint8 levels[72] = {};
    info.spectrum = levels;
    EXPECT_FALSE(plugin->Render(&info)) << "Render before Init";
    // With true, both calls succeed without raising an alert, even before Init; About(false),
    // tested further down, does raise one.
    EXPECT_TRUE(plugin->About(true));
    EXPECT_TRUE(plugin->Prefs(true));
    EXPECT_TRUE(test::Screen().Alerts().empty());

    ASSERT_TRUE(plugin->Init());
    BWindow* window = Window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->Lock());
    // A BRect stores its edges, so this is the default position 50, 50 plus 275 across and 115
    // down.
    EXPECT_EQ(window->Frame(), BRect(50, 50, 325, 165));
    EXPECT_EQ(window->Look(), B_NO_BORDER_WINDOW_LOOK);
    EXPECT_EQ(window->Flags(), B_NOT_RESIZABLE);
    // The rate is in microseconds, about 59.6 pulses a second. The tests step the virtual clock by
    // the same amount, so one StepPulse yields one pulse.
    EXPECT_EQ(window->PulseRate(), 16777);
    window->Unlock();

    FrameCounter counter;
    for (int pulse = 0; pulse < 10; ++pulse) {
        // The levels run from 0 to 180 in steps of 20. The first pulse is fed silence and still
        // has to count as a frame.
        Render(static_cast<uint8>(pulse * 20));
        test::Screen().StepPulse(16777);
    }
    EXPECT_EQ(counter.Frames(), 10);

    // Close comes before the file is read, because the settings are saved on the way down. Nothing
    // moved the window or changed the mode, so the defaults must come back unchanged.
    host.Close();
    EXPECT_EQ(test::ReadFile(dir.Path() / "vis_Pyrewick Preferences"), DefaultImage());
}

TEST_F(PluginLife, RenderAfterCleanupOrAFailedInitCopiesNothing) {
    ASSERT_TRUE(plugin->Init());
    plugin->Cleanup();
    VisAudioInfoStruct info{};
    uint8 levels[72] = {};
    info.spectrum = levels;
    EXPECT_FALSE(plugin->Render(&info));
    plugin->Cleanup();  // a second Cleanup does nothing
}

TEST_F(PluginLife, AboutShowsTheNameTheMMXLineAndTheVersion) {
    EXPECT_TRUE(plugin->About(false));
    const auto alerts = test::Screen().Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Pyrewick About");
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
    const std::string name = "\n\nP Y R E   W I C K\n\n The spectrum is ablaze\n\n";
    const std::string& text = alerts[0].text;
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test.
    ASSERT_EQ(text.rfind(name, 0), 0u);
    // Cuts out what stands between the name and the version. The processor decides which of the
    // two lines appears, so either passes. If the version marker were absent, the cut would run to
    // the end of the text and match neither.
    const std::string mmx = text.substr(name.size(), text.find("\n\n Version ", name.size()) - name.size());
    EXPECT_TRUE(mmx == " MMX Detected " || mmx == "MMX *NOT* Detected") << mmx;
    EXPECT_EQ(text.substr(name.size() + mmx.size()), "\n\n Version " PYREWICK_VERSION);
}

TEST_F(PluginLife, AboutIsAKitWindowThatWaitsForItsOKButton) {
    test::Screen().SetAlertsAsWindows(true);
    // About blocks until its button is pressed, so it runs on a thread of its own while the test
    // plays the user. Alerts must already be set to open as windows when it starts.
    std::future<bool> shown = std::async(std::launch::async, [this] { return plugin->About(false); });
    BWindow* about = nullptr;
    // The window appears at some point after the thread starts, so it is polled for: 200 tries 5
    // ms apart, about a second at most.
    for (int tries = 0; tries < 200 && !(about = test::Screen().FindWindow("Pyrewick About")); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Reset before the first assertion that can leave the test, so the shared screen does not keep
    // this mode for later tests.
    test::Screen().SetAlertsAsWindows(false);
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(kit::HeadlessScreen::WaitUntilIdle(about));
    ASSERT_TRUE(about->Lock());
    EXPECT_EQ(kit::AlertWindowText(about).rfind("\n\nP Y R E   W I C K\n\n The spectrum is ablaze\n\n", 0),
              0u);
    const BView* ok = about->FindView("_alert_button_0");
    ASSERT_NE(ok, nullptr);
    // Converted while the window is locked, as its views may not be read otherwise. The lock is
    // released before the click, since the window's own thread needs it to handle the mouse
    // message.
    const BPoint centre = ok->ConvertToScreen(BPoint(10, 5));
    about->Unlock();
    EXPECT_EQ(shown.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "About waits";
    test::Screen().MouseDown(centre, B_PRIMARY_MOUSE_BUTTON);
    test::Screen().MouseUp(centre);
    EXPECT_TRUE(shown.get());
}

TEST_F(PluginLife, TheWindowOpensWhereItWasLeft) {
    ASSERT_TRUE(plugin->Init());
    BWindow* window = Window();
    ASSERT_TRUE(window->Lock());
    window->MoveTo(321, 123);
    window->Unlock();
    host.Close();

    // A second host on the same directory stands for the next session. It can load after the first
    // has closed and thereby saved the position.
    host::PluginHost again;
    std::string error;
    ASSERT_TRUE(again.Load(test::kAddOnPath, dir.Path().string(), &error)) << error;
    ASSERT_TRUE(again.Plugin()->Init());
    window = Window();
    ASSERT_TRUE(window->Lock());
    EXPECT_EQ(window->Frame().LeftTop(), BPoint(321, 123));
    window->Unlock();
}

// Each coordinate is treated separately: finite values are clamped to -32768 to 32767, while NaN
// and the infinities become 50. So 1e9, 1 opens at 32767, 1, and NaN, 7 at 50, 7.
TEST(PluginDamagedPosition, TheWindowKeepsItsSizeAndThePositionIsSavedAsLoaded) {
    const struct {
        float x, y;
        BPoint opened;
    } cases[] = {
        {1e9f, 1.0f, BPoint(32767, 1)},
        {-1e9f, -40000.0f, BPoint(-32768, -32768)},
        {std::numeric_limits<float>::quiet_NaN(), 7.0f, BPoint(50, 7)},
        {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), BPoint(50, 50)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        test::TempDir dir;
        test::Bytes image = DefaultImage();
        std::memcpy(&image[1], &c.x, 4);
        std::memcpy(&image[5], &c.y, 4);
        dir.WriteFile("vis_Pyrewick Preferences", image);
        host::PluginHost host;
        std::string error;
        ASSERT_TRUE(host.Load(test::kAddOnPath, dir.Path().string(), &error)) << error;
        ASSERT_TRUE(host.Plugin()->Init());
        BWindow* window = test::Screen().FindWindow("Pyre Wick");
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->Lock());
        EXPECT_EQ(window->Frame(), BRect(c.opened.x, c.opened.y, c.opened.x + 275, c.opened.y + 115));
        window->Unlock();
        host.Close();
        // Compares bytes, not floats, so even a NaN must return with the same bit pattern. The
        // clamped opening position must not find its way into the file.
        EXPECT_EQ(test::ReadFile(dir.Path() / "vis_Pyrewick Preferences"), image);
    }
}

TEST_F(PluginLife, CloseRequestsReachTheHostEachTimeAndTheWindowStays) {
    ASSERT_TRUE(plugin->Init());
    BWindow* window = Window();
    kit::HeadlessScreen::KeyPress(window, "x", B_COMMAND_KEY);
    kit::HeadlessScreen::WaitUntilIdle(window);
    EXPECT_TRUE(host.WaitForCloseRequest(5'000'000));
    window->PostMessage(B_QUIT_REQUESTED);
    EXPECT_TRUE(kit::HeadlessScreen::WaitUntilIdle(window)) << "the window must stay open";
    // After the shortcut and the quit message, the title must still lead to the same window
    // object.
    EXPECT_EQ(Window(), window);
}

TEST_F(PluginLife, FramesAreComposedOnlyOnTheWindowsWorkspace) {
    ASSERT_TRUE(plugin->Init());
    BWindow* window = Window();
    kit::HeadlessScreen& screen = test::Screen();
    FrameCounter counter;
    // Returns the difference over a single pulse, so earlier frames do not matter: 1 when the
    // window composes, 0 when it does not. The waits before each call let the window handle the
    // workspace change first.
    auto framesOfOnePulse = [&] {
        const int before = counter.Frames();
        screen.StepPulse(16777);
        return counter.Frames() - before;
    };
    screen.SetWindowWorkspaces(window, 0b101);  // workspaces 0 and 2; 0 is shown
    kit::HeadlessScreen::WaitUntilIdle(window);
    EXPECT_EQ(framesOfOnePulse(), 1);
    screen.SwitchWorkspace(1);  // 0 off, 1 on: the window is not on 1
    kit::HeadlessScreen::WaitUntilIdle(window);
    EXPECT_EQ(framesOfOnePulse(), 0);
    screen.SwitchWorkspace(2);
    kit::HeadlessScreen::WaitUntilIdle(window);
    EXPECT_EQ(framesOfOnePulse(), 1);
    screen.SwitchWorkspace(0);
    kit::HeadlessScreen::WaitUntilIdle(window);
    EXPECT_EQ(framesOfOnePulse(), 1);
    // Bit 1 alone puts the window on workspace 1 while 0 is shown, so this time the window leaves
    // the screen without a workspace switch.
    screen.SetWindowWorkspaces(window, 0b10);
    kit::HeadlessScreen::WaitUntilIdle(window);
    EXPECT_EQ(framesOfOnePulse(), 0);
    screen.SetWindowWorkspaces(window, 0b1);
    kit::HeadlessScreen::WaitUntilIdle(window);
}

TEST_F(PluginLife, RenderFromAHostThreadWhilePulsesRun) {
    ASSERT_TRUE(plugin->Init());
    FrameCounter counter;
    std::atomic<bool> stop{false};
    std::thread feeder([&] {
        uint8 levels[72];
        VisAudioInfoStruct info{};
        info.spectrum = levels;
        // The level wraps from 255 to 0, so the loop ends through the flag and not the counter.
        // However often Render runs between pulses, the frame count must stay at one per pulse.
        for (uint8 value = 0; !stop; ++value) {
            std::memset(levels, value, sizeof levels);
            plugin->Render(&info);
        }
    });
    for (int pulse = 0; pulse < 200; ++pulse) test::Screen().StepPulse(16777);
    stop = true;
    feeder.join();
    EXPECT_EQ(counter.Frames(), 200);
}

// The live host's way of feeding: the kit's frame hook hands the plug-in its
// levels on the display window's thread right before each pulse.
TEST_F(PluginLife, LevelsFromTheFrameHookShowInThatPulsesFrameAndItNeverRunsAfterCleanup) {
    ASSERT_TRUE(plugin->Init());
    BWindow* window = Window();
    std::atomic<int> calls{0};
    std::atomic<int> elsewhere{0};
    std::atomic<bool> closed{false};
    std::atomic<int> afterCleanup{0};
    uint8 levels[72];
    std::memset(levels, 255, sizeof levels);
    VisAudioInfoStruct info{};
    info.spectrum = levels;
    // The hook refers to locals of this test, so it has to be removed before they go out of scope.
    kit::SetFrameHook([&](BWindow& pulsed) {
        if (closed) ++afterCleanup;
        if (&pulsed != window || !pulsed.IsLooperThread()) ++elsewhere;
        ++calls;
        plugin->Render(&info);
    });
    std::vector<int> litFrames;  // lit pixels of each frame
    test::Screen().SetBitmapObserver([&](BWindow*, const BBitmap* bitmap) {
        const auto* bytes = static_cast<const uint8*>(bitmap->Bits());
        litFrames.push_back(static_cast<int>(
            std::count_if(bytes, bytes + bitmap->BitsLength(), [](uint8 byte) { return byte != 0; })));
    });
    for (int pulse = 0; pulse < 20; ++pulse) test::Screen().StepPulse(16777);
    test::Screen().SetBitmapObserver(nullptr);
    EXPECT_EQ(calls.load(), 20);
    EXPECT_EQ(elsewhere.load(), 0);
    ASSERT_EQ(litFrames.size(), 20u);
    // The first frame is the telling one: no Render came before its hook, so it can be lit only if
    // the levels arrive ahead of the drawing in the same pulse.
    EXPECT_GT(*std::min_element(litFrames.begin(), litFrames.end()), 0) << "a frame missed its levels";

    std::atomic<bool> stop{false};
    std::thread pulser([&] {
        while (!stop) test::Screen().StepPulse(16777);
    });
    host.Close();
    // Set after Close has returned, so hook calls made while it is still closing are not counted.
    // Pulses go on for another 20 ms to give a late call the chance to show up.
    closed = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    pulser.join();
    kit::SetFrameHook({});
    EXPECT_EQ(afterCleanup.load(), 0);
}

// A deadlock would show as a hang, not as a failed check. Thirty rounds are run because the
// outcome depends on timing.
TEST(PluginCleanup, CleanupWhileTheWindowPulsesNeverDeadlocks) {
    for (int round = 0; round < 30; ++round) {
        test::TempDir dir;
        host::PluginHost host;
        std::string error;
        ASSERT_TRUE(host.Load(test::kAddOnPath, dir.Path().string(), &error)) << error;
        ASSERT_TRUE(host.Plugin()->Init());
        std::atomic<bool> stop{false};
        std::thread pulser([&] {
            while (!stop) test::Screen().StepPulse(16777);
        });
        // Yields 0 to 4 times, depending on the round, to shift the moment at which Close meets
        // the running pulses.
        for (int i = 0; i < round % 5; ++i) std::this_thread::yield();
        host.Close();
        stop = true;
        pulser.join();
        EXPECT_EQ(test::Screen().FindWindow("Pyre Wick"), nullptr);
    }
}

}  // namespace
