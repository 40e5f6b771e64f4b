/*
 * Turns the messages of the preferences panel into edits of the selected settings record, and
 * loads the controls back from that record. Constant tables pair each message code with pointers
 * to the members it concerns; MessageReceived searches them in turn, so one branch serves every
 * control of a kind. Edits go through prefs.current, so a mode change repoints it before the panel
 * is reloaded. Each picker pointer in the window doubles as the mark that its picker is open:
 * OpenPicker sets it and the picker's close message clears it.
 */
#include "settings/SpectrumPrefsWin.h"

#include <new>
#include <string>

#include "kit/app/Message.h"
#include "kit/interface/Alert.h"
#include "kit/support/Locker.h"
#include "settings/PrefsMessages.h"

namespace {

constexpr const char* kTitle = "Pyre Wick Preferences";

// A radio's code and the number it selects.
struct CodeEntry {
    uint32 code;
    int32 value;
};
// MessageReceived indexes prefs.modes with these values unchecked, so each must stay within 0 to
// 3.
constexpr CodeEntry kModes[] = {{kCirclesModeMessage, kRingsMode},
                                {kBarModeMessage, kBarsMode},
                                {kFlameModeMessage, kFlamesMode},
                                {kWaveModeMessage, kWaveMode}};
constexpr CodeEntry kEffects[] = {
    {kSmokeMessage, kSmokeEffect}, {kWindMessage, kWindEffect}, {kFireMessage, kFireEffect}};

// A check box and the switch of the record it edits.
struct SwitchEntry {
    uint32 code;
    BCheckBox* PrefsView::*box;
    uint8 ModeSettings::*field;
};
// Pointers to members let the table be constant: an entry names a place in any panel and any
// record, and is applied to real objects only when its message arrives.
constexpr SwitchEntry kSwitches[] = {{kPeaksMessage, &PrefsView::peaksBox, &ModeSettings::showPeaks},
                                     {kBarsMessage, &PrefsView::barsBox, &ModeSettings::showSpectrum},
                                     {kBlurMessage, &PrefsView::blurBox, &ModeSettings::effectsOn}};

// A slider and the number of the record it edits.
struct SliderEntry {
    uint32 code;
    BSlider* PrefsView::*slider;
    int32 ModeSettings::*field;
};
constexpr SliderEntry kSliders[] = {{kWidthMessage, &PrefsView::widthSlider, &ModeSettings::elements},
                                    {kOffsetMessage, &PrefsView::offsetSlider, &ModeSettings::peakOffset},
                                    {kHangMessage, &PrefsView::hangSlider, &ModeSettings::peakHangMs},
                                    {kFalloffMessage, &PrefsView::falloffSlider, &ModeSettings::peakFalloff}};

// One colour of a record: its button, its picker and the picker's codes.
struct PickerEntry {
    uint32 buttonCode;
    uint32 colorCode;
    uint32 closeCode;
    const char* title;
    ColorWin* SpectrumPrefsWindow::*picker;
    bit_color ModeSettings::*color;
};
// The destructor quits the pickers by walking this table, so its order is also their closing
// order.
constexpr PickerEntry kPickers[] = {
    {kLowColorButtonMessage, kLowColorMessage, kLowColorClosedMessage, LOW_COLOR_LABEL,
     &SpectrumPrefsWindow::lowColorWin, &ModeSettings::lowColor},
    {kHighColorButtonMessage, kHighColorMessage, kHighColorClosedMessage, HIGH_COLOR_LABEL,
     &SpectrumPrefsWindow::highColorWin, &ModeSettings::highColor},
    {kPeakLowColorButtonMessage, kPeakLowColorMessage, kPeakLowColorClosedMessage, PEAK_LOW_COLOR_LABEL,
     &SpectrumPrefsWindow::peakLowColorWin, &ModeSettings::peakLowColor},
    {kPeakHighColorButtonMessage, kPeakHighColorMessage, kPeakHighColorClosedMessage, PEAK_HIGH_COLOR_LABEL,
     &SpectrumPrefsWindow::peakHighColorWin, &ModeSettings::peakHighColor},
};

// Linear search on whichever member `key` names, so the one picker table can be searched by
// button, colour or close code. The result points into a table with static storage and stays
// valid.
template <typename Entry, size_t Count, typename Code>
const Entry* Find(const Entry (&table)[Count], Code Entry::*key, uint32 what) {
    for (const Entry& entry : table)
        if (entry.*key == what) return &entry;
    return nullptr;
}

// A control that could not be allocated is null and is skipped, so a partly built panel still
// loads the rest.
void Load(BControl* control, int32 value) {
    if (control) control->SetValue(value);
}

// The panel's control of an entry; null without a panel.
template <typename Control>
Control* ControlOf(PrefsView* panel, Control* PrefsView::*field) {
    return panel ? panel->*field : nullptr;
}

// Runs `edit` on the selected record with the settings locked.
template <typename Edit>
void EditRecord(SpectrumPrefs& prefs, Edit edit) {
    // `current` is read under the same lock as the edit, so the change lands in whichever record
    // is selected at that moment. `edit` must not lock a window, which would reverse the lock
    // order.
    BAutolock<BLocker> hold(&prefs.lock);
    edit(*prefs.current);
}

// The picked colour's components into the selected record's colour, each
// present field's low 8 bits; a missing field leaves its byte.
void TakeColor(SpectrumPrefs& prefs, const PickerEntry& entry, const BMessage* message) {
    // All three fields are read before the lock is taken, which keeps the locked part down to the
    // byte stores.
    int16 red = 0, green = 0, blue = 0;
    const bool hasRed = message->FindInt16("red", &red) == B_OK;
    const bool hasGreen = message->FindInt16("green", &green) == B_OK;
    const bool hasBlue = message->FindInt16("blue", &blue) == B_OK;
    EditRecord(prefs, [&](ModeSettings& record) {
        bit_color& color = record.*entry.color;
        // The mask wraps instead of clamping: 300 becomes 44 and -1 becomes 255. Alpha is not
        // touched.
        if (hasRed) color.red = static_cast<uint8>(red & 0xFF);
        if (hasGreen) color.green = static_cast<uint8>(green & 0xFF);
        if (hasBlue) color.blue = static_cast<uint8>(blue & 0xFF);
    });
}

// Opens the entry's picker over the window's left-top, on the selected
// record's colour, unless that picker is open already.
void OpenPicker(SpectrumPrefsWindow& window, const PickerEntry& entry) {
    // A reference to the window's own pointer, so the assignment below is what records the picker
    // as open.
    ColorWin*& picker = window.*entry.picker;
    if (picker) return;
    bit_color color;
    {
        // Only the copy needs the settings' lock; it is released before the picker, itself a
        // window, is created.
        BAutolock<BLocker> hold(&window.prefs.lock);
        color = window.prefs.current->*entry.color;
    }
    picker = new (std::nothrow)
        ColorWin(window.Frame(), &window, color, entry.title, entry.colorCode, entry.closeCode);
    // The pointer stays null after a failure, so the next press of the button tries again.
    if (!picker) ShowAllocationAlert("color picker");
}

}  // namespace

void ShowAllocationAlert(const char* what) {
    // `what` ends the sentence: "preferences" gives "... enough memory for Pyre Wick preferences".
    const std::string text = std::string("Unable to allocate enough memory for Pyre Wick ") + what;
    (new BAlert("ERR", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT))->Go();
}

SpectrumPrefsWindow::SpectrumPrefsWindow(BRect frame, SpectrumPrefs& settings)
    : BWindow(frame, kTitle, B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0, B_CURRENT_WORKSPACE),
      prefs(settings) {
    panel = new (std::nothrow) PrefsView;
    if (panel) {
        float width = 0, height = 0;
        panel->GetPreferredSize(&width, &height);
        // The window takes the panel's size before the panel joins it: the
        // panel follows all sides, so resizing the window afterwards would
        // grow the panel past the window by the difference.
        ResizeTo(width, height);
        AddChild(panel);
        panel->ResizeTo(width, height);
    }
    // One alert covers both a missing panel and a panel lacking some control. GetPrefs copes with
    // either: it returns at once without a panel, and Load skips null controls.
    if (!panel || panel->InitCheck() != B_OK) ShowAllocationAlert("preferences");
    GetPrefs();
}

SpectrumPrefsWindow::~SpectrumPrefsWindow() {
    // The pickers were given this window's address when they were made, so they go before it does.
    // Quit needs the picker locked; one that cannot be locked is left alone.
    for (const PickerEntry& entry : kPickers) {
        ColorWin* picker = this->*entry.picker;
        if (picker && picker->Lock()) picker->Quit();
    }
}

void SpectrumPrefsWindow::GetPrefs() {
    BAutolock<BWindow> holdWindow(this);
    if (!holdWindow.IsLocked() || !panel) return;
    int32 mode;
    ModeSettings record;
    {
        // Mode and record are copied in one locked section so that they belong together; the
        // controls are then set from the copy with the settings free for the engine.
        BAutolock<BLocker> holdPrefs(&prefs.lock);
        mode = prefs.currentMode;
        record = *prefs.current;
    }
    BRadioButton* const modeRadios[] = {panel->circlesRadio, panel->barRadio, panel->flameRadio,
                                        panel->waveRadio};
    // RecordIndex keeps the index in range and agrees with the record in use: a stored mode of 7
    // or -1 lights the wave radio. The array must follow the order of the mode numbers.
    Load(modeRadios[SpectrumPrefs::RecordIndex(mode)], B_CONTROL_ON);
    // The engine runs the fire warp for any effect but smoke and wind, so a
    // damaged record's effect shows as fire.
    BRadioButton* const effectRadios[] = {panel->smokeRadio, panel->windRadio, panel->fireRadio};
    // Only this local value is corrected; the record keeps the effect it was loaded with until the
    // user picks another. The result indexes effectRadios, which relies on smoke, wind and fire
    // being 0, 1 and 2.
    const int32 effect =
        record.effect == kSmokeEffect || record.effect == kWindEffect ? record.effect : kFireEffect;
    Load(effectRadios[effect], B_CONTROL_ON);
    for (const SliderEntry& entry : kSliders) Load(panel->*entry.slider, record.*entry.field);
    for (const SwitchEntry& entry : kSwitches)
        Load(panel->*entry.box, record.*entry.field != 0 ? B_CONTROL_ON : B_CONTROL_OFF);
}

void SpectrumPrefsWindow::MessageReceived(BMessage* message) {
    const uint32 what = message->what;
    if (const CodeEntry* mode = Find(kModes, &CodeEntry::code, what)) {
        {
            // Number and pointer change under one lock, so a reader that locks never sees a mode
            // with another mode's record. The lock is released before GetPrefs, which takes the
            // window's lock first.
            BAutolock<BLocker> hold(&prefs.lock);
            prefs.currentMode = mode->value;
            prefs.current = &prefs.modes[mode->value];
        }
        GetPrefs();
    } else if (const CodeEntry* effect = Find(kEffects, &CodeEntry::code, what)) {
        EditRecord(prefs, [&](ModeSettings& record) { record.effect = effect->value; });
    } else if (const SwitchEntry* toggle = Find(kSwitches, &SwitchEntry::code, what)) {
        if (const BCheckBox* box = ControlOf(panel, toggle->box)) {
            // The control is read before the settings are locked, and the record's byte becomes
            // exactly 0 or 1.
            const uint8 on = box->Value() == B_CONTROL_ON ? 1 : 0;
            EditRecord(prefs, [&](ModeSettings& record) { record.*toggle->field = on; });
        }
    } else if (const SliderEntry* entry = Find(kSliders, &SliderEntry::code, what)) {
        if (const BSlider* slider = ControlOf(panel, entry->slider)) {
            const int32 value = slider->Value();
            EditRecord(prefs, [&](ModeSettings& record) { record.*entry->field = value; });
        }
    } else if (const PickerEntry* button = Find(kPickers, &PickerEntry::buttonCode, what)) {
        OpenPicker(*this, *button);
    } else if (const PickerEntry* color = Find(kPickers, &PickerEntry::colorCode, what)) {
        TakeColor(prefs, *color, message);
    } else if (const PickerEntry* closed = Find(kPickers, &PickerEntry::closeCode, what)) {
        // Clearing the pointer lets the button open a new picker and keeps the destructor away
        // from the closed one.
        this->*closed->picker = nullptr;
    } else if (what == kDefaultsMessage) {
        // This also selects the flames mode, so the reload can move the mode radio as well as the
        // other controls.
        prefs.SetDefaults();
        GetPrefs();
    } else {
        BWindow::MessageReceived(message);
    }
}

bool SpectrumPrefsWindow::QuitRequested() {
    // Position and both marks change together: afterwards ShowWindow may open a new window, and
    // the destructor of the settings no longer reaches for this one.
    BAutolock<BLocker> hold(&prefs.lock);
    prefs.prefsPosition = Frame().LeftTop();
    prefs.windowShown = false;
    prefs.window = nullptr;
    return true;
}
