// SpectrumPrefsWindow: the preferences window, in which the user edits the
// settings of the selected display mode while the visualisation runs.
//
// Its one child is the panel (PrefsView); the controls' messages come to
// this window, which writes each change straight into the settings (under
// their lock), so the engine shows it on its next frame. It opens at most
// one colour picker (ColorWin) per colour of a mode record and takes the
// colours they send back into the record selected when each colour
// arrives. Closing it stores its position in the settings; it never writes
// the settings file.
//
// Lock order: this window's lock, then the settings' lock; nothing here
// locks a window while holding the settings' lock.
#pragma once

#include "kit/interface/Window.h"
#include "settings/ColorWin.h"
#include "settings/PrefsView.h"
#include "settings/SpectrumPrefs.h"

class SpectrumPrefsWindow : public BWindow {
public:
    // Builds the window titled "Pyre Wick Preferences" at `frame`'s
    // left-top, sized to its panel, with the controls loaded from
    // `settings`; the caller shows it. When the panel or one of its
    // controls cannot be allocated an alert says so and the window carries
    // on with what it has. Any thread; the settings' lock must not be held.
    SpectrumPrefsWindow(BRect frame, SpectrumPrefs& settings);

    // Sets every control of the panel from the settings: the mode radio of
    // currentMode, and the effect radio, sliders and check boxes of the
    // selected record. Sends no messages. Any thread not holding the
    // settings' lock (it locks the window, then the settings).
    void GetPrefs();

    // The messages of the panel, the pickers and 'DFLT'; others go to
    // BWindow. Window thread.
    void MessageReceived(BMessage* message) override;
    // Stores the window's left-top in prefs.prefsPosition and marks the
    // window closed in the settings; always true. Window thread.
    bool QuitRequested() override;

    SpectrumPrefs& prefs;
    PrefsView* panel = nullptr;
    ColorWin* lowColorWin = nullptr;
    ColorWin* highColorWin = nullptr;
    ColorWin* peakLowColorWin = nullptr;
    ColorWin* peakHighColorWin = nullptr;

protected:
    // Quits every open picker (low, high, peak low, peak high), then the
    // panel goes with the window.
    ~SpectrumPrefsWindow() override;
};

// Tells the user in a synchronous alert titled "ERR" that Pyre Wick could
// not allocate the memory for `what`. Any thread; returns when the alert is
// dismissed.
void ShowAllocationAlert(const char* what);
