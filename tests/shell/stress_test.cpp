// The plug-in's threads under load, many times over (and under
// ThreadSanitizer in CI): a host thread calls Render as fast as it can, a
// second thread edits the settings as the preferences window does, a third
// steps the pulses, and Cleanup and the destructor end each round while the
// others still run. Every frame must be composed from one state the settings
// really had and from one spectrum the host handed over.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "engine/SpectrumView.h"
#include "kit/app/AppDefs.h"
#include "kit/interface/InterfaceDefs.h"
#include "kit/support/Locker.h"
#include "settings/SpectrumPrefs.h"
#include "shell/SpectrumMeter.h"
#include "shell/SpectrumPlugin.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestScreen.h"

namespace {

constexpr int kRounds = 40;
constexpr int kFramesPerRound = 150;
constexpr const char* kWindowTitle = "Pyre Wick";

using SettingsState = std::array<uint8, sizeof(int32) + sizeof(ModeSettings)>;

SettingsState StateOf(int32 mode, const ModeSettings& record) {
    SettingsState state;
    std::memcpy(state.data(), &mode, sizeof mode);
    std::memcpy(state.data() + sizeof mode, &record, sizeof record);
    return state;
}

// Every (currentMode, selected record) pair the settings held whenever their
// lock was released. Any thread.
class SettingsHistory {
public:
    // Call with prefs.lock held.
    void Record(const SpectrumPrefs& prefs) {
        std::lock_guard<std::mutex> guard(mutex_);
        states_.insert(StateOf(prefs.currentMode, *prefs.current));
    }
    bool Contains(int32 mode, const ModeSettings& record) const {
        std::lock_guard<std::mutex> guard(mutex_);
        return states_.count(StateOf(mode, record)) != 0;
    }

private:
    mutable std::mutex mutex_;
    std::set<SettingsState> states_;
};

bit_color RandomColor(std::mt19937& random) {
    const uint32 rgb = random();
    return bit_color{static_cast<uint8>(rgb), static_cast<uint8>(rgb >> 8), static_cast<uint8>(rgb >> 16), 0};
}

// One edit as a control of the preferences window makes it, under the
// settings lock: a mode switch (currentMode, then current), a slider, a
// colour, a switch, or now and then the defaults.
void EditLikeThePreferencesWindow(SpectrumPrefs& prefs, std::mt19937& random, SettingsHistory& history) {
    BAutolock<BLocker> hold(&prefs.lock);
    ModeSettings& record = *prefs.current;
    switch (random() % 12) {
        case 0:
        case 1:
            prefs.currentMode = static_cast<int32>(random() % 4);
            prefs.current = &prefs.modes[prefs.currentMode];
            break;
        case 2:
            record.elements = static_cast<int32>(1 + random() % 72);
            break;
        case 3:
            record.peakOffset = static_cast<int32>(random() % 11);
            break;
        case 4:
            record.peakHangMs = static_cast<int32>(random() % 1001);
            break;
        case 5:
            record.peakFalloff = static_cast<int32>(random() % 11);
            break;
        case 6:
            record.effect = static_cast<int32>(random() % 3);
            break;
        case 7:
            record.lowColor = RandomColor(random);
            break;
        case 8:
            record.highColor = RandomColor(random);
            break;
        case 9:
            record.peakHighColor = RandomColor(random);
            break;
        case 10: {
            uint8* switches[] = {&record.showPeaks, &record.showSpectrum, &record.effectsOn};
            uint8& chosen = *switches[random() % 3];
            chosen = chosen ? 0 : 1;
            break;
        }
        default:
            if (random() % 8 == 0) prefs.SetDefaults();
            break;
    }
    history.Record(prefs);
}

// What the frames showed, checked on the display window's thread as each one
// is blitted.
struct FrameAudit {
    std::atomic<int> frames{0};
    std::atomic<int> mixedSpectra{0};
    std::atomic<int> unknownSettings{0};
};

// Spins (yielding) until `done` holds; a hang here is a deadlock, which the
// test's time limit ends.
void WaitFor(const std::function<bool()>& done) {
    while (!done()) std::this_thread::yield();
}

// A plug-in made as NewPlugin makes it, on settings in a fresh directory.
class PluginUnderLoad {
public:
    PluginUnderLoad() : directory_(dir_.Path().string()), info_{0, directory_.c_str()} {
        plugin = new SpectrumPlugin(&info_);
    }
    ~PluginUnderLoad() { delete plugin; }

    // Deletes the plug-in now.
    void Destroy() {
        delete plugin;
        plugin = nullptr;
    }

    SpectrumPlugin* plugin;

private:
    test::TempDir dir_;
    std::string directory_;
    PluginConstructorStruct info_;
};

// Runs `step` over and over on a thread of its own until stopped.
class Repeater {
public:
    explicit Repeater(std::function<void()> step)
        : thread_([this, step = std::move(step)] {
              while (!stop_) step();
          }) {}
    ~Repeater() { Stop(); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Pulses every shown window once, on the virtual clock.
void StepThePulses() {
    test::Screen().StepPulse(kPulseMicros);
}

TEST(PluginStress, RenderAndSettingsEditsDuringPulsesGiveConsistentFrames) {
    kit::HeadlessScreen& screen = test::Screen();
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        PluginUnderLoad load;
        SpectrumPlugin* plugin = load.plugin;
        ASSERT_NE(plugin->prefs, nullptr);
        ASSERT_TRUE(plugin->Init());
        SpectrumView* view = plugin->window->view;
        ASSERT_NE(view, nullptr);

        SettingsHistory history;
        {
            BAutolock<BLocker> hold(&plugin->prefs->lock);
            history.Record(*plugin->prefs);
        }
        FrameAudit audit;
        screen.SetBitmapObserver([&audit, &history, view](BWindow*, const BBitmap*) {
            ++audit.frames;
            const uint8* levels = view->levels;
            if (std::any_of(levels, levels + kBands, [&](uint8 l) { return l != levels[0]; }))
                ++audit.mixedSpectra;
            if (!history.Contains(view->frameMode, view->frameSettings)) ++audit.unknownSettings;
        });

        std::atomic<int> refusedRenders{0};
        uint8 level = 0;
        Repeater host([&] {
            uint8 levels[kBands];
            std::memset(levels, ++level, sizeof levels);
            VisAudioInfoStruct audio{};
            audio.spectrum = levels;
            if (!plugin->Render(&audio)) ++refusedRenders;
        });
        std::mt19937 random(static_cast<uint32>(round));
        std::atomic<bool> framesOver{false};
        Repeater editor([&] {
            // A few edits per frame, so that each frame races some of them.
            const int seen = audit.frames;
            for (int edit = 0; edit < 4; ++edit)
                EditLikeThePreferencesWindow(*plugin->prefs, random, history);
            WaitFor([&] { return audit.frames != seen || framesOver; });
        });
        Repeater pulser(StepThePulses);

        WaitFor([&] { return audit.frames >= kFramesPerRound; });
        host.Stop();  // the host never renders during Cleanup
        plugin->Cleanup();
        framesOver = true;
        editor.Stop();
        load.Destroy();
        pulser.Stop();
        screen.SetBitmapObserver(nullptr);

        EXPECT_EQ(refusedRenders, 0);
        EXPECT_EQ(audit.mixedSpectra, 0) << "frames showing parts of two spectra";
        EXPECT_EQ(audit.unknownSettings, 0) << "frames composed from settings that never were";
        EXPECT_EQ(screen.FindWindow(kWindowTitle), nullptr);
    }
}

// The window's own work besides the pulses: a redraw on exposure, the flip
// and MMX shortcuts, a close request or a workspace switch, then a wait
// until the window has dealt with it (at once when it has quit).
void KeepTheWindowBusy(BWindow* window, std::mt19937& random) {
    switch (random() % 5) {
        case 0:
            kit::HeadlessScreen::Expose(window);
            break;
        case 1:
            kit::HeadlessScreen::KeyPress(window, "u", B_COMMAND_KEY);
            break;
        case 2:
            kit::HeadlessScreen::KeyPress(window, "m", B_COMMAND_KEY);
            break;
        case 3:
            window->PostMessage(B_QUIT_REQUESTED);
            break;
        default:
            test::Screen().SwitchWorkspace(static_cast<int32>(random() % 2));
            break;
    }
    kit::HeadlessScreen::WaitUntilIdle(window);
}

TEST(PluginStress, CleanupWhileTheWindowIsBusyNeverHangsOrCrashes) {
    kit::HeadlessScreen& screen = test::Screen();
    for (int round = 0; round < 3 * kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        PluginUnderLoad load;
        SpectrumPlugin* plugin = load.plugin;
        ASSERT_TRUE(plugin->Init());
        BWindow* window = plugin->window;
        std::mt19937 random(static_cast<uint32>(round));
        Repeater user([&] { KeepTheWindowBusy(window, random); });
        Repeater pulser(StepThePulses);
        for (int wait = 0; wait < round % 7; ++wait) screen.StepPulse(kPulseMicros);

        plugin->Cleanup();
        EXPECT_EQ(plugin->window, nullptr);
        user.Stop();
        pulser.Stop();
        screen.SwitchWorkspace(0);
        load.Destroy();
        EXPECT_EQ(screen.FindWindow(kWindowTitle), nullptr);
    }
}

}  // namespace
