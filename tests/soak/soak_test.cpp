// The soak: an hour of virtual time (ten minutes in sanitizer builds) rendered headlessly through the
// plug-in, each display mode with each effect (and with none) in turn, while the counting allocator watches.
// After the first frames the process's memory stays where it was, the display window's thread allocates
// nothing per frame, and Render allocates nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>

#include "engine/SpectrumView.h"
#include "kit/support/Locker.h"
#include "settings/SpectrumPrefs.h"
#include "shell/SpectrumPlugin.h"
#include "tests/soak/CountingAllocator.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestScreen.h"

namespace {

constexpr int64 kPulses = PYREWICK_SOAK_PULSES;
constexpr int64 kWarmUpPulses = 600;

// The display modes each run with smoke, wind, fire and no effect.
constexpr int32 kPhases = 16;
// Memory in use may differ by the few small blocks of a pulse's hand-over
// between the driving thread and the window's, which the two free in either
// order; a leak of one byte a frame would come to tens of kilobytes.
constexpr int64 kHandOverBytes = 4096;

// What the display window's thread did, as seen at each frame's blit.
struct WindowThreadLog {
    std::atomic<int64> frames{0};
    std::atomic<uint64_t> allocations{0};
};

// A spectrum for `pulse`, made without allocating: a slope that swells and
// ebbs, with one band at full height sweeping across. False for the pulses
// that bring no data (every seventh).
bool FillLevels(int64 pulse, uint8* levels) {
    if (pulse % 7 == 6) return false;
    const int32 swell = static_cast<int32>(pulse % 240);
    const int32 sweep = static_cast<int32>((pulse / 4) % kBands);
    for (int32 band = 0; band < kBands; ++band) {
        const int32 value = band == sweep ? 255 : 255 - 3 * band - std::abs(swell - 120);
        levels[band] = static_cast<uint8>(std::clamp(value, 0, 255));
    }
    return true;
}

// Selects the phase's mode and effect as the preferences window would.
void SelectPhase(SpectrumPrefs& prefs, int32 phase) {
    BAutolock<BLocker> hold(&prefs.lock);
    prefs.currentMode = phase / 4;
    prefs.current = &prefs.modes[prefs.currentMode];
    const int32 effect = phase % 4;
    prefs.current->effectsOn = effect < 3;
    if (effect < 3) prefs.current->effect = effect;
}

TEST(Soak, FramesNeitherGrowMemoryNorAllocate) {
    kit::HeadlessScreen& screen = test::Screen();
    test::TempDir dir;
    const std::string directory = dir.Path().string();
    PluginConstructorStruct info{0, directory.c_str()};
    auto* plugin = new SpectrumPlugin(&info);
    ASSERT_NE(plugin->prefs, nullptr);
    ASSERT_TRUE(plugin->Init());

    WindowThreadLog log;
    screen.SetBitmapObserver([&log](BWindow*, const BBitmap*) {
        log.allocations = soak::ThreadAllocations();
        ++log.frames;
    });

    uint8 levels[kBands];
    VisAudioInfoStruct audio{};
    audio.spectrum = levels;
    uint64_t renderAllocations = 0;
    soak::AllocationCounts afterWarmUp{};
    uint64_t windowAllocationsAfterWarmUp = 0;
    for (int64 pulse = 0; pulse < kPulses; ++pulse) {
        if (pulse % (kPulses / kPhases) == 0)
            SelectPhase(*plugin->prefs, static_cast<int32>(pulse * kPhases / kPulses));
        if (FillLevels(pulse, levels)) {
            const uint64_t before = soak::ThreadAllocations();
            ASSERT_TRUE(plugin->Render(&audio));
            renderAllocations += soak::ThreadAllocations() - before;
        }
        screen.StepPulse(kPulseMicros);
        if (pulse + 1 == kWarmUpPulses) {
            afterWarmUp = soak::ProcessCounts();
            windowAllocationsAfterWarmUp = log.allocations;
        }
    }
    const soak::AllocationCounts atEnd = soak::ProcessCounts();
    screen.SetBitmapObserver(nullptr);

    EXPECT_EQ(log.frames, kPulses) << "every pulse composes one frame";
    EXPECT_EQ(renderAllocations, 0u) << "Render allocated";
    EXPECT_EQ(log.allocations - windowAllocationsAfterWarmUp, 0u)
        << "the display window's thread allocated during " << kPulses - kWarmUpPulses << " frames";
    EXPECT_LE(atEnd.liveBytes - afterWarmUp.liveBytes, kHandOverBytes)
        << "memory in use grew after the first frames";

    plugin->Cleanup();
    delete plugin;
}

}  // namespace
