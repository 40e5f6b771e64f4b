// Driving the preferences window and its pickers on the test screen: a
// SpectrumPrefs on a settings file in a fresh directory, its window opened
// by ShowWindow, and helpers that click, drag and type at the controls by
// name with injected input, read the settings under their lock, and wait
// for windows to go.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "kit/interface/Button.h"
#include "kit/interface/ColorControl.h"
#include "kit/interface/Control.h"
#include "kit/interface/Slider.h"
#include "kit/interface/Window.h"
#include "kit/storage/Entry.h"
#include "kit/support/Locker.h"
#include "settings/SpectrumPrefs.h"
#include "settings/SpectrumPrefsWin.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestScreen.h"

// Records compare byte for byte, as the file stores them.
inline bool operator==(const bit_color& a, const bit_color& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
inline bool operator==(const ModeSettings& a, const ModeSettings& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
inline void PrintTo(const bit_color& color, std::ostream* out) {
    *out << "rgb(" << int{color.red} << ", " << int{color.green} << ", " << int{color.blue} << ")";
}

namespace prefs_test {

inline bit_color Rgb(uint8 red, uint8 green, uint8 blue) {
    return bit_color{blue, green, red, 0};
}

// The settings' fields that the window edits, copied under their lock.
struct Settings {
    int32 currentMode;
    int32 currentIndex;  // the record `current` points to
    ModeSettings modes[4];
    BPoint prefsPosition;
    BPoint meterPosition;
    bool windowShown;
    const void* openWindow;  // SpectrumPrefs::window
    bool operator==(const Settings& other) const {
        if (currentMode != other.currentMode || currentIndex != other.currentIndex) return false;
        for (int i = 0; i < 4; ++i)
            if (!(modes[i] == other.modes[i])) return false;
        return prefsPosition == other.prefsPosition && meterPosition == other.meterPosition &&
               windowShown == other.windowShown && openWindow == other.openWindow;
    }
};

inline Settings Read(SpectrumPrefs& prefs) {
    BAutolock<BLocker> hold(&prefs.lock);
    Settings settings;
    settings.currentMode = prefs.currentMode;
    settings.currentIndex = static_cast<int32>(prefs.current - prefs.modes);
    std::memcpy(settings.modes, prefs.modes, sizeof settings.modes);
    settings.prefsPosition = prefs.prefsPosition;
    settings.meterPosition = prefs.meterPosition;
    settings.windowShown = prefs.windowShown;
    settings.openWindow = prefs.window;
    return settings;
}

// Runs `body` with `window` locked.
template <typename Body>
void Locked(BWindow* window, Body body) {
    ASSERT_TRUE(window->Lock());
    body();
    window->Unlock();
}

inline void Idle(BWindow* window) {
    ASSERT_TRUE(kit::HeadlessScreen::WaitUntilIdle(window));
}

// Waits (up to five seconds) until `done` holds.
template <typename Done>
bool WaitFor(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// True once the window has quit (a stale pointer fails Lock cleanly).
inline bool Gone(BWindow* window) {
    if (!window->Lock()) return true;
    window->Unlock();
    return false;
}

// The shown windows with this title.
inline int32 CountWindows(const char* title) {
    int32 count = 0;
    for (BWindow* window : test::Screen().Windows()) {
        if (!window->Lock()) continue;
        if (!window->IsHidden() && std::strcmp(window->Title(), title) == 0) ++count;
        window->Unlock();
    }
    return count;
}

// A press and release at a screen point.
inline void ClickAt(BPoint screenPoint) {
    test::Screen().MouseDown(screenPoint, B_PRIMARY_MOUSE_BUTTON);
    test::Screen().MouseUp(screenPoint);
}

inline void DragAlong(const std::vector<BPoint>& screenPoints) {
    test::Screen().MouseDown(screenPoints.front(), B_PRIMARY_MOUSE_BUTTON);
    for (BPoint point : screenPoints) test::Screen().MouseMoved(point);
    test::Screen().MouseUp(screenPoints.back());
}

// A view of `window` found by name, cast to its kind; null (and a failed
// test) when missing.
template <typename View>
View* Find(BWindow* window, const char* name) {
    View* view = nullptr;
    Locked(window, [&] { view = dynamic_cast<View*>(window->FindView(name)); });
    EXPECT_NE(view, nullptr) << name;
    return view;
}

inline BPoint ScreenPoint(BWindow* window, const BView* view, BPoint local) {
    BPoint point;
    Locked(window, [&] { point = view->ConvertToScreen(local); });
    return point;
}

// Where a user clicks a control: the mark of a radio or check box, the
// middle of a button.
inline BPoint ClickPoint(BWindow* window, const BControl* control) {
    BRect bounds;
    Locked(window, [&] { bounds = control->Bounds(); });
    const bool marked = dynamic_cast<const BButton*>(control) == nullptr;
    return ScreenPoint(window, control,
                       BPoint(marked ? 5 : std::floor(bounds.Width() / 2), std::floor(bounds.Height() / 2)));
}

inline void ClickControl(BWindow* window, const char* name) {
    if (auto* control = Find<BControl>(window, name)) ClickAt(ClickPoint(window, control));
    Idle(window);
}

// Drags a slider's thumb from where it is to where `value` lies.
inline void DragSlider(BWindow* window, const char* name, int32 value) {
    auto* slider = Find<BSlider>(window, name);
    if (!slider) return;
    BPoint from, to;
    Locked(window, [&] {
        const float y = slider->BarFrame().top + 2;
        from = slider->ConvertToScreen(BPoint(slider->ThumbPosition(slider->Value()), y));
        to = slider->ConvertToScreen(BPoint(slider->ThumbPosition(value), y));
    });
    DragAlong({from, BPoint((from.x + to.x) / 2, from.y), to});
    Idle(window);
}

inline int32 ValueOf(BWindow* window, const char* name) {
    int32 value = -1;
    if (auto* control = Find<BControl>(window, name)) Locked(window, [&] { value = control->Value(); });
    return value;
}

// A point on ramp `ramp` (0 gray .. 3 blue) of a colour control at the
// level nearest `level`, in screen coordinates.
inline BPoint RampPoint(BWindow* window, BColorControl* control, int32 ramp, int32 level) {
    BPoint point;
    Locked(window, [&] {
        const BRect frame = control->RampFrame(ramp);
        const float x = std::round(static_cast<float>(level) * frame.Width() / 255.0f);
        point = control->ConvertToScreen(BPoint(frame.left + x, std::floor((frame.top + frame.bottom) / 2)));
    });
    return point;
}

class PrefsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::Screen().ClearAlerts();
        prefs = std::make_unique<SpectrumPrefs>(BEntry(dir.PathOf(kSettingsFileName).c_str()));
    }
    void TearDown() override { prefs.reset(); }

    // Opens the window; `before` runs on the settings first, under their lock.
    template <typename Edit>
    void Open(Edit before) {
        {
            BAutolock<BLocker> hold(&prefs->lock);
            before(*prefs);
        }
        Open();
    }
    void Open() {
        prefs->ShowWindow();
        {
            BAutolock<BLocker> hold(&prefs->lock);
            window = prefs->window;
        }
        ASSERT_NE(window, nullptr);
        Idle(window);
    }

    Settings Now() { return Read(*prefs); }

    test::TempDir dir;
    std::unique_ptr<SpectrumPrefs> prefs;
    SpectrumPrefsWindow* window = nullptr;
};

}  // namespace prefs_test
