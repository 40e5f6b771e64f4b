/*
 * Connects the host to the settings and the display window. The constructor creates the settings,
 * Init opens the window at the saved position, Render passes it spectrum levels, and Cleanup saves
 * the position and quits it. The window works with the settings owned here, so Cleanup has to come
 * before the destructor frees them.
 */
#include "shell/SpectrumPlugin.h"

#include <new>
#include <string>

#include "engine/blurtest.h"
#include "kit/app/Message.h"
#include "kit/interface/Alert.h"
#include "kit/storage/Directory.h"
#include "kit/storage/Entry.h"
#include "kit/support/Locker.h"
#include "settings/SpectrumPrefs.h"
#include "shell/SpectrumMeter.h"

bool yesmmx = false;

namespace {

constexpr const char* kAboutName = "\n\nP Y R E   W I C K\n\n The spectrum is ablaze\n\n";
constexpr const char* kMMXFound = " MMX Detected ";
constexpr const char* kMMXMissing = "MMX *NOT* Detected";

void ShowAlert(const char* title, const char* text, alert_type type) {
    (new BAlert(title, text, "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, type))->Go();
}

}  // namespace

SpectrumPlugin::SpectrumPlugin(PluginConstructorStruct* info) {
    pluginName = "Pyrewick";
    displayName = "Pyre Wick";
    hostHandler = nullptr;
    hostFlag = false;
    {
        BDirectory directory(info->settingsDirectory);
        BEntry entry(&directory, kSettingsFileName, false);
        // A failed allocation leaves `prefs` null and the object usable: Init then refuses, and
        // the other methods check the pointer before using it.
        prefs = new (std::nothrow) SpectrumPrefs(entry);
    }
    if (!prefs) ShowAlert("ERR", "Error creating preferences", B_INFO_ALERT);
    if (hasmmx()) yesmmx = true;
}

SpectrumPlugin::~SpectrumPlugin() {
    delete prefs;
}

bool SpectrumPlugin::Init() {
    // Without settings the engine cannot run; the constructor's alert has
    // told the user already.
    if (!prefs) return false;
    // A repeated Init keeps the existing window.
    if (window) return true;
    BPoint position;
    {
        // The position is copied so that the lock is free again before the window is made.
        BAutolock<BLocker> hold(&prefs->lock);
        position = prefs->meterPosition;
    }
    window = new (std::nothrow) SpectrumMeter(position, this);
    if (!window) {
        ShowAlert("ERROR",
                  "The Pyre Wick plugin was unable to allocate the memory it needed, and will not be able to "
                  "continue.",
                  B_STOP_ALERT);
        return false;
    }
    window->Show();
    return true;
}

void SpectrumPlugin::Cleanup() {
    if (!window) return;
    // The window is locked first, then the settings, as in the preferences window. Save takes the
    // settings' lock a second time, which works because that lock is recursive.
    if (window->Lock()) {
        if (prefs) {
            BAutolock<BLocker> hold(&prefs->lock);
            prefs->meterPosition = window->position;
            prefs->Save();
        }
        window->Quit();
    }
    // Cleared even when the lock failed, so Render and a later Init see no window.
    window = nullptr;
}

bool SpectrumPlugin::About(bool noDialog) {
    if (noDialog) return true;
    std::string text = kAboutName;
    text += yesmmx ? kMMXFound : kMMXMissing;
    text += "\n\n Version " PYREWICK_VERSION;
    (new BAlert("Pyrewick About", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_FROM_LABEL, B_INFO_ALERT))
        ->Go();
    return true;
}

bool SpectrumPlugin::Prefs(bool noDialog) {
    if (!noDialog && prefs) prefs->ShowWindow();
    return true;
}

uint32_t SpectrumPlugin::GetFlags() {
    return 1;
}

void SpectrumPlugin::SongInfo(const SongInfoStruct*) {}

bool SpectrumPlugin::Render(const VisAudioInfoStruct* info) {
    // False before Init and after Cleanup; a call without spectrum data still succeeds and leaves
    // the levels as they were.
    if (!window) return false;
    if (info && info->spectrum) window->NewData(info->spectrum, kBands);
    return true;
}

void SpectrumPlugin::CloseRequested() {
    // Records the position and posts a request, no more; the window stays until Cleanup quits it.
    // With no host handler, or one without a looper, nothing is posted.
    if (prefs && window) {
        BAutolock<BLocker> hold(&prefs->lock);
        prefs->meterPosition = window->Frame().LeftTop();
    }
    BMessage request(kCloseRequestCode);
    request.AddPointer(kCloseRequestObject, this);
    if (hostHandler && hostHandler->Looper()) hostHandler->Looper()->PostMessage(&request, hostHandler);
}
