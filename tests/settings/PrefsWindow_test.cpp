// The preferences window on the test screen, driven by injected clicks,
// drags and keys: each control edits exactly its field of the selected
// record, mode changes reload the controls, the pickers come one per colour
// and feed the record selected now, 'DFLT' resets, and closing keeps the
// window's position and closes the pickers.
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "kit/interface/RadioButton.h"
#include "kit/screen/Input.h"
#include "kit/support/Faults.h"
#include "settings/PrefsMessages.h"
#include "settings/SpectrumPrefsWin.h"
#include "tests/settings/PrefsFixture.h"

namespace {

using prefs_test::PrefsWindowTest;
using prefs_test::Settings;

constexpr const char* kWindowTitle = "Pyre Wick Preferences";

// The controls show `record` (and the mode radio of `mode`).
void ExpectControlsShow(BWindow* window, int32 mode, const ModeSettings& record) {
    // The position in each name array is the number it stands for, so index 2 is both the flame
    // radio and the fire effect. Reordering a list breaks the match. Pass a mode from 0 to 3: for
    // a stored mode such as 7 this would expect all four radios to be off, although the window
    // then lights the wave radio.
    const char* const modeRadios[] = {"CirclesRadio", "BarRadio", "FlameRadio", "WaveRadio"};
    for (int32 i = 0; i < 4; ++i)
        EXPECT_EQ(prefs_test::ValueOf(window, modeRadios[i]), i == mode ? B_CONTROL_ON : B_CONTROL_OFF)
            << modeRadios[i];
    const char* const effectRadios[] = {"SmokeRadio", "WindRadio", "FireRadio"};
    for (int32 i = 0; i < 3; ++i)
        EXPECT_EQ(prefs_test::ValueOf(window, effectRadios[i]),
                  i == record.effect ? B_CONTROL_ON : B_CONTROL_OFF)
            << effectRadios[i];
    // Slider values are compared with the raw fields, so the record must lie inside the slider
    // ranges. A damaged record, whose 500 elements show as 72, has to be checked control by
    // control instead.
    EXPECT_EQ(prefs_test::ValueOf(window, "WidthSlider"), record.elements);
    EXPECT_EQ(prefs_test::ValueOf(window, "OffsetSlider"), record.peakOffset);
    EXPECT_EQ(prefs_test::ValueOf(window, "hangSlider"), record.peakHangMs);
    EXPECT_EQ(prefs_test::ValueOf(window, "FalloffSlider"), record.peakFalloff);
    // The three flags are bytes tested for non-zero, so a stored 2 would also expect a ticked box.
    EXPECT_EQ(prefs_test::ValueOf(window, "PeaksBox"), record.showPeaks ? B_CONTROL_ON : B_CONTROL_OFF);
    EXPECT_EQ(prefs_test::ValueOf(window, "BarsBox"), record.showSpectrum ? B_CONTROL_ON : B_CONTROL_OFF);
    EXPECT_EQ(prefs_test::ValueOf(window, "BlurBox"), record.effectsOn ? B_CONTROL_ON : B_CONTROL_OFF);
}

// The steps share one window and build on each other. Comparing the whole settings after each step
// catches a control that writes a second field or touches another record.
TEST_F(PrefsWindowTest, EveryControlChangesExactlyItsFieldOfTheSelectedRecord) {
    Open();
    struct Step {
        const char* control;
        // A negative value marks a click because 0 is a real drag target: the offset step drags
        // its slider to 0.
        int32 sliderValue;  // -1: a click
        std::function<void(ModeSettings&)> edit;
    };
    // A click toggles a check box while the edit stores a fixed value, so the order depends on the
    // starting state: peaks off, bars and blur on. The effect starts as fire, hence smoke and wind
    // come first and fire is a real change again. The last step ticks the blur box that an earlier
    // step cleared, covering both directions.
    const Step steps[] = {
        {"SmokeRadio", -1, [](ModeSettings& r) { r.effect = 0; }},
        {"WindRadio", -1, [](ModeSettings& r) { r.effect = 1; }},
        {"FireRadio", -1, [](ModeSettings& r) { r.effect = 2; }},
        {"PeaksBox", -1, [](ModeSettings& r) { r.showPeaks = 1; }},
        {"BarsBox", -1, [](ModeSettings& r) { r.showSpectrum = 0; }},
        {"BlurBox", -1, [](ModeSettings& r) { r.effectsOn = 0; }},
        {"WidthSlider", 10, [](ModeSettings& r) { r.elements = 10; }},
        {"OffsetSlider", 0, [](ModeSettings& r) { r.peakOffset = 0; }},
        {"hangSlider", 1000, [](ModeSettings& r) { r.peakHangMs = 1000; }},
        {"FalloffSlider", 10, [](ModeSettings& r) { r.peakFalloff = 10; }},
        {"BlurBox", -1, [](ModeSettings& r) { r.effectsOn = 1; }},
    };
    for (const Step& step : steps) {
        // The expectation is taken afresh before each step, so it already holds the earlier edits
        // and differs from the outcome by this one edit only.
        Settings expected = Now();
        step.edit(expected.modes[kFlamesMode]);
        if (step.sliderValue < 0)
            prefs_test::ClickControl(window, step.control);
        else
            prefs_test::DragSlider(window, step.control, step.sliderValue);
        EXPECT_EQ(Now(), expected) << step.control;
    }
}

TEST_F(PrefsWindowTest, ArrowKeysMoveTheFocusedSlider) {
    Open();
    BView* slider = prefs_test::Find<BView>(window, "WidthSlider");
    // The window runs in its own thread, so the focus is read under its lock and only the pointer
    // is carried out.
    auto focus = [&] {
        BView* view = nullptr;
        prefs_test::Locked(window, [&] { view = window->CurrentFocus(); });
        return view;
    };
    // The tab count is bounded so that a slider missing from the focus chain fails the assertion
    // below instead of looping for ever. Each key is handled before the focus is read again.
    for (int tabs = 0; tabs < 30 && focus() != slider; ++tabs) {
        kit::HeadlessScreen::KeyPress(window, "\t");
        prefs_test::Idle(window);
    }
    ASSERT_EQ(focus(), slider);
    // Keys are passed as strings, so the single arrow byte needs its terminating zero.
    const char right[] = {B_RIGHT_ARROW, 0};
    const char left[] = {B_LEFT_ARROW, 0};
    kit::HeadlessScreen::KeyPress(window, right);
    prefs_test::Idle(window);
    EXPECT_EQ(Now().modes[kFlamesMode].elements, 68);
    kit::HeadlessScreen::KeyPress(window, left);
    // Starting from the default of 67, the right arrow gave 68; two left arrows pass through 67 to
    // 66, one below the start, so a key that merely undid the last step would not be enough.
    kit::HeadlessScreen::KeyPress(window, left);
    prefs_test::Idle(window);
    EXPECT_EQ(Now().modes[kFlamesMode].elements, 66);
}

TEST_F(PrefsWindowTest, SwitchingTheModeLoadsThatRecordAndKeepsTheOthers) {
    // The values are positional and follow the order of the record's fields: effect, elements,
    // offset, hang, falloff, low, high, peak low and peak high colour, then the three flags and
    // the reserved byte. All are within the slider ranges, so the controls can show them
    // unclamped.
    const ModeSettings bars = {kWindEffect,
                               30,
                               2,
                               250,
                               7,
                               prefs_test::Rgb(1, 2, 3),
                               prefs_test::Rgb(4, 5, 6),
                               prefs_test::Rgb(7, 8, 9),
                               prefs_test::Rgb(10, 11, 12),
                               0,
                               0,
                               0,
                               0};
    // Only the bars record is changed and flames stays selected, so the first check also shows
    // that an unselected record does not leak into the controls.
    Open([&](SpectrumPrefs& p) { p.modes[kBarsMode] = bars; });
    const Settings opened = Now();
    ExpectControlsShow(window, kFlamesMode, opened.modes[kFlamesMode]);

    prefs_test::ClickControl(window, "BarRadio");
    Settings now = Now();
    EXPECT_EQ(now.currentMode, kBarsMode);
    EXPECT_EQ(now.currentIndex, kBarsMode);
    ExpectControlsShow(window, kBarsMode, bars);

    // The drag edits bars from 30 to 72. Going to circles and back forces the controls to reload,
    // which shows that the 72 was stored in the record and did not just linger in the slider.
    prefs_test::DragSlider(window, "WidthSlider", 72);
    prefs_test::ClickControl(window, "CirclesRadio");
    ExpectControlsShow(window, kRingsMode, opened.modes[kRingsMode]);
    prefs_test::ClickControl(window, "BarRadio");
    ModeSettings edited = bars;
    edited.elements = 72;
    ExpectControlsShow(window, kBarsMode, edited);
    now = Now();
    EXPECT_EQ(now.modes[kBarsMode], edited);
    // The bars record is left out because it was edited on purpose; the other three must equal
    // their state at opening.
    for (int32 mode : {kRingsMode, kFlamesMode, kWaveMode})
        EXPECT_EQ(now.modes[mode], opened.modes[mode]) << mode;

    prefs_test::ClickControl(window, "WaveRadio");
    EXPECT_EQ(Now().currentIndex, kWaveMode);
    ExpectControlsShow(window, kWaveMode, opened.modes[kWaveMode]);
}

TEST_F(PrefsWindowTest, ADamagedRecordShowsClampedSlidersAndFireUntilTheUserMovesThem) {
    Open([](SpectrumPrefs& p) {
        // These fields are assigned directly, so the mode number and the pointer to the selected
        // record must be set together. Mode 7 goes with the wave record.
        p.currentMode = 7;
        p.current = &p.modes[kWaveMode];
        p.modes[kWaveMode].elements = 500;
        p.modes[kWaveMode].peakOffset = -3;
        p.modes[kWaveMode].effect = 9;
    });
    EXPECT_EQ(prefs_test::ValueOf(window, "WaveRadio"), B_CONTROL_ON) << "any other mode is the wave";
    EXPECT_EQ(prefs_test::ValueOf(window, "WidthSlider"), 72);
    EXPECT_EQ(prefs_test::ValueOf(window, "OffsetSlider"), 0);
    EXPECT_EQ(prefs_test::ValueOf(window, "FireRadio"), B_CONTROL_ON) << "the engine runs fire for it";
    // Showing 72 for 500 must not write 72 back. Moving the offset slider stores its own 10 and
    // leaves the mode 7, the 500 elements and the effect 9 as they were.
    prefs_test::DragSlider(window, "OffsetSlider", 10);
    const Settings now = Now();
    EXPECT_EQ(now.currentMode, 7);
    EXPECT_EQ(now.modes[kWaveMode].peakOffset, 10);
    EXPECT_EQ(now.modes[kWaveMode].elements, 500) << "kept until its own slider moves";
    EXPECT_EQ(now.modes[kWaveMode].effect, 9);
}

// The open picker of a title, or null.
ColorWin* Picker(const char* title) {
    // The cast yields null both when no window has the title and when the window found is of
    // another type, so callers need one null check only.
    return dynamic_cast<ColorWin*>(test::Screen().FindWindow(title));
}

TEST_F(PrefsWindowTest, EachColourButtonOpensOnePickerOnTheRecordsColour) {
    Open();
    const ModeSettings record = Now().modes[kFlamesMode];
    struct Case {
        const char* button;
        const char* title;
        bit_color color;
        // A pointer to member names the window's field for this picker, letting one loop check
        // that each button fills its own slot and not a neighbour's.
        ColorWin* SpectrumPrefsWindow::*slot;
    };
    const Case cases[] = {
        {"LowColorSelectButton", "Low Color", record.lowColor, &SpectrumPrefsWindow::lowColorWin},
        {"HighColorSelectButton", "High Color", record.highColor, &SpectrumPrefsWindow::highColorWin},
        {"Peaklow_ColorSelectButton", "Peak Low Color", record.peakLowColor,
         &SpectrumPrefsWindow::peakLowColorWin},
        {"Peakhigh_ColorSelectButton", "Peak High Color", record.peakHighColor,
         &SpectrumPrefsWindow::peakHighColorWin},
    };
    for (const Case& c : cases) {
        prefs_test::ClickControl(window, c.button);
        // The second click comes while the picker is open, and the count must still be 1.
        prefs_test::ClickControl(window, c.button);
        EXPECT_EQ(prefs_test::CountWindows(c.title), 1) << c.title;
        ColorWin* picker = Picker(c.title);
        ASSERT_NE(picker, nullptr) << c.title;
        // The slot belongs to the preferences window and is read under that window's lock; the
        // picker's own state is read under the picker's lock.
        prefs_test::Locked(window, [&] { EXPECT_EQ(window->*c.slot, picker); });
        prefs_test::Locked(picker, [&] {
            EXPECT_EQ(picker->Frame().LeftTop(), window->Frame().LeftTop()) << "over the window's left-top";
            EXPECT_EQ(picker->colorControl->ValueAsColor(),
                      make_color(c.color.red, c.color.green, c.color.blue, 255));
        });
    }
    EXPECT_EQ(Now().modes[kFlamesMode], record) << "opening pickers changes no setting";
}

TEST_F(PrefsWindowTest, AClosedPickerLetsItsButtonOpenANewOne) {
    Open();
    prefs_test::ClickControl(window, "LowColorSelectButton");
    ColorWin* first = Picker("Low Color");
    ASSERT_NE(first, nullptr);
    kit::DeliverCloseRequest(first);
    // Closing happens in the picker's thread, so its end has to be awaited. From here on `first`
    // may only be compared, not dereferenced.
    ASSERT_TRUE(prefs_test::WaitFor([&] { return prefs_test::Gone(first); }));
    // The picker being gone does not mean that the preferences window has caught up, so its
    // pending work is let finish before the slot is read.
    prefs_test::Idle(window);
    prefs_test::Locked(window, [&] { EXPECT_EQ(window->lowColorWin, nullptr); });
    EXPECT_EQ(prefs_test::CountWindows("Low Color"), 0);
    prefs_test::ClickControl(window, "LowColorSelectButton");
    EXPECT_EQ(prefs_test::CountWindows("Low Color"), 1);
    // Comparing the new picker with `first` would prove nothing, since a freed address can be
    // handed out again.
    prefs_test::Locked(window, [&] { EXPECT_NE(window->lowColorWin, nullptr); });
}

TEST_F(PrefsWindowTest, PickedColoursGoToTheRecordSelectedWhenTheyArrive) {
    Open();
    const Settings opened = Now();
    prefs_test::ClickControl(window, "LowColorSelectButton");
    ColorWin* picker = Picker("Low Color");
    ASSERT_NE(picker, nullptr);
    // The picker opens over the mode radios; the user moves it aside.
    prefs_test::Locked(picker, [&] { picker->MoveTo(700, 600); });
    prefs_test::ClickControl(window, "BarRadio");
    // The picker still holds the flames colour (255, 168, 0): red to 0.
    prefs_test::ClickAt(prefs_test::RampPoint(picker, picker->colorControl, 1, 0));
    // The order matters: the picker must first handle the click and send its colour, and only then
    // can waiting for the window cover the arrival of that colour.
    prefs_test::Idle(picker);
    prefs_test::Idle(window);
    const Settings now = Now();
    // The green of 168 comes from the picker's flames colour, as the bars default is (255, 0, 0).
    // The whole colour travels, not just the channel that was moved.
    EXPECT_EQ(now.modes[kBarsMode].lowColor, prefs_test::Rgb(0, 168, 0));
    EXPECT_EQ(now.modes[kFlamesMode], opened.modes[kFlamesMode]);
    ModeSettings bars = now.modes[kBarsMode];
    // Putting the old low colour back makes the records comparable as a whole, so a change to any
    // other field shows up.
    bars.lowColor = opened.modes[kBarsMode].lowColor;
    EXPECT_EQ(bars, opened.modes[kBarsMode]) << "only the low colour changed";
}

TEST_F(PrefsWindowTest, ColourMessagesTakeTheLowBytesOfTheFieldsPresent) {
    Open();
    BMessage message(kHighColorMessage);
    // 0x1FF loses its high byte and becomes 0xFF; the -1 below is 0xFFFF as 16 bits and also ends
    // as 0xFF. With no green field, (175, 50, 0) turns into (255, 50, 255).
    message.AddInt16("red", 0x1FF);
    message.AddInt16("blue", -1);
    window->PostMessage(&message);
    prefs_test::Idle(window);
    bit_color expected = prefs_test::Rgb(175, 50, 0);  // the flames high colour
    expected.red = 0xFF;
    expected.blue = 0xFF;
    EXPECT_EQ(Now().modes[kFlamesMode].highColor, expected) << "a missing green stays";
}

TEST_F(PrefsWindowTest, ClosingTheWindowClosesItsPickersAndKeepsItsPosition) {
    Open();
    prefs_test::ClickControl(window, "LowColorSelectButton");
    prefs_test::ClickControl(window, "Peakhigh_ColorSelectButton");
    ASSERT_EQ(prefs_test::CountWindows("Low Color") + prefs_test::CountWindows("Peak High Color"), 2);
    kit::DeliverWindowMoved(window, BPoint(300, 200));
    prefs_test::Idle(window);
    kit::DeliverCloseRequest(window);
    ASSERT_TRUE(prefs_test::WaitFor([&] { return prefs_test::Gone(window); }));
    // The pickers have threads of their own and may outlast the window for a moment, so their
    // number is polled too.
    EXPECT_TRUE(prefs_test::WaitFor([] {
        return prefs_test::CountWindows("Low Color") + prefs_test::CountWindows("Peak High Color") == 0;
    }));
    const Settings now = Now();
    EXPECT_EQ(now.prefsPosition, BPoint(300, 200));
    EXPECT_FALSE(now.windowShown);
    EXPECT_EQ(now.openWindow, nullptr);

    prefs->Save();
    const test::Bytes image = test::ReadFile(dir.PathOf(kSettingsFileName));
    ASSERT_EQ(image.size(), kSettingsFileSize);
    float position[2];
    // The position starts at byte 9, after the one-byte marker and the meter position's two 4-byte
    // floats. That offset is not aligned for a float, hence the copy.
    std::memcpy(position, image.data() + 9, sizeof position);
    EXPECT_EQ(position[0], 300.0f);
    EXPECT_EQ(position[1], 200.0f);

    // The same settings object opens a second window, which must start where the first one was
    // closed.
    Open();
    prefs_test::Locked(window, [&] { EXPECT_EQ(window->Frame().LeftTop(), BPoint(300, 200)); });
}

TEST_F(PrefsWindowTest, DefaultsResetEveryRecordAndReloadTheControls) {
    Open([](SpectrumPrefs& p) { p.meterPosition = BPoint(7, 8); });
    // The snapshot is taken with the window open, so it already has the right window fields. Only
    // the meter position was altered from its default, and putting (50, 50) back completes the
    // expected state.
    Settings defaults = Now();
    defaults.meterPosition = BPoint(50, 50);
    prefs_test::ClickControl(window, "BarRadio");
    prefs_test::DragSlider(window, "WidthSlider", 1);
    prefs_test::ClickControl(window, "PeaksBox");
    // The move comes before the reset, yet the stored position must equal the default afterwards:
    // moving alone does not store it.
    kit::DeliverWindowMoved(window, BPoint(321, 123));
    prefs_test::Idle(window);
    window->PostMessage(kDefaultsMessage);
    prefs_test::Idle(window);
    EXPECT_EQ(Now(), defaults);
    ExpectControlsShow(window, kFlamesMode, defaults.modes[kFlamesMode]);
    // The window's own position comes back on its next close.
    kit::DeliverCloseRequest(window);
    ASSERT_TRUE(prefs_test::WaitFor([&] { return prefs_test::Gone(window); }));
    EXPECT_EQ(Now().prefsPosition, BPoint(321, 123));
}

TEST_F(PrefsWindowTest, DeletingTheSettingsQuitsTheWindowAndItsPickersWithoutSaving) {
    Open();
    prefs_test::ClickControl(window, "HighColorSelectButton");
    ColorWin* picker = Picker("High Color");
    ASSERT_NE(picker, nullptr);
    kit::DeliverWindowMoved(window, BPoint(400, 10));
    prefs_test::Idle(window);
    prefs.reset();
    // There is no polling here, unlike after a close request: deleting the settings must not
    // return before both windows are gone.
    EXPECT_TRUE(prefs_test::Gone(window));
    EXPECT_TRUE(prefs_test::Gone(picker)) << "the window quit its picker before it went";
    // The moved window gave the settings something to store, so an empty read shows that deletion
    // wrote nothing.
    EXPECT_TRUE(test::ReadFile(dir.PathOf(kSettingsFileName)).empty());
}

TEST_F(PrefsWindowTest, ShowWindowOpensOneWindowHoweverOftenItIsCalled) {
    std::vector<std::thread> callers;
    // Four threads race to open the window, which covers calls that overlap; the call after the
    // joins covers a window that is already open.
    for (int i = 0; i < 4; ++i) callers.emplace_back([this] { prefs->ShowWindow(); });
    for (std::thread& caller : callers) caller.join();
    prefs->ShowWindow();
    EXPECT_EQ(prefs_test::CountWindows(kWindowTitle), 1);
    EXPECT_TRUE(Now().windowShown);
}

TEST_F(PrefsWindowTest, AWindowThatCannotBeMadeIsReportedAndCanBeTriedAgain) {
    // The fault hits one creation only, so the later opening in this test succeeds without any
    // clean-up.
    kit::FailNext(kit::Fault::CreateWindow);
    prefs->ShowWindow();
    EXPECT_FALSE(Now().windowShown);
    EXPECT_EQ(Now().openWindow, nullptr);
    const std::vector<kit::AlertRequest> alerts = test::Screen().Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "ERR");
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
    Open();
    EXPECT_EQ(prefs_test::CountWindows(kWindowTitle), 1);
}

TEST_F(PrefsWindowTest, AWindowWithoutItsPanelIgnoresControlMessages) {
    kit::FailNext(kit::Fault::CreateView);
    Open();
    EXPECT_EQ(test::Screen().Alerts().size(), 1u);
    const Settings before = Now();
    // The messages are posted by hand because there is no slider or check box to send them or to
    // supply a value. The window must survive them and leave the settings equal to `before`.
    window->PostMessage(kWidthMessage);
    window->PostMessage(kPeaksMessage);
    prefs_test::Idle(window);
    EXPECT_EQ(Now(), before);
}

}  // namespace
