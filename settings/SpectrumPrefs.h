// SpectrumPrefs: the plug-in's settings, loaded from and saved to the
// 181-byte file "vis_Pyrewick Preferences".
//
// The fields are public: the engine reads them every frame, the preferences
// window edits them. Every writer and every reader that needs a consistent
// view takes `lock` (a short, recursive lock) around its access.
#pragma once

#include "kit/interface/Point.h"
#include "kit/storage/Entry.h"
#include "kit/storage/File.h"
#include "kit/support/Locker.h"
#include "settings/ModeSettings.h"

class SpectrumPrefsWindow;

inline constexpr const char* kSettingsFileName = "vis_Pyrewick Preferences";
inline constexpr size_t kSettingsFileSize = 181;

class SpectrumPrefs {
public:
    // Opens the settings file (read-write, created when missing, never
    // truncated) and loads it when it starts with 'A'; otherwise, or when it
    // cannot be opened, the defaults stand.
    explicit SpectrumPrefs(BEntry entry);
    // Quits an open preferences window, then closes the file. Saves nothing.
    ~SpectrumPrefs();

    SpectrumPrefs(const SpectrumPrefs&) = delete;
    SpectrumPrefs& operator=(const SpectrumPrefs&) = delete;

    // Every persistent field to its default; current to the flames record.
    void SetDefaults();
    // Writes the 181-byte image at the start of the file when it is writable.
    void Save();
    // Opens the preferences window unless it is open already; when the
    // window cannot be made an alert says so and it stays closed. Any thread
    // that holds neither `lock` nor the preferences window's lock.
    void ShowWindow();

    BFile file;
    SpectrumPrefsWindow* window = nullptr;
    bool windowShown = false;
    BPoint meterPosition;
    BPoint prefsPosition;
    int32 currentMode = kFlamesMode;
    ModeSettings modes[4] = {};
    ModeSettings* current = &modes[kFlamesMode];

    BLocker lock;

    // The record `mode` selects: 0, 1 and 2 their own, anything else wave.
    static int32 RecordIndex(int32 mode) { return mode >= 0 && mode <= 2 ? mode : kWaveMode; }
};
