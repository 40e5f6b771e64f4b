// What `pyrewick play` and `pyrewick listen` share at start-up: the options
// every live command takes, the defaults they fall back on, and the SDL
// screen.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "host/live/LiveSession.h"
#include "host/live/TerminalKeys.h"
#include "host/settings/RunSettings.h"
#include "host/settings/SettingsLock.h"
#include "kit/support/Forward.h"

namespace host {

struct LiveOptions {
    std::string settingsDirectory;
    std::string pluginPath;
    int64_t zoom = 1;
    RunSettingsRequest settings;  // --settings and --set, for this run only
    bool verbose = false;         // show ALSA's and SDL's own messages
};

// The settings a live run hands the add-on: the saved directory, held
// locked against changes while the plug-in may save there, or a private one
// for --settings and --set.
struct LiveSettings {
    RunSettings run;
    SettingsLock lock;
};

// Fills in the settings directory (SettingsDirectoryFor, warning for
// `command`) and the default add-on.
void ResolveLiveDefaults(const char* command, LiveOptions* options);

// Prepares *settings from the options. False, with the error printed for
// `command`, when the settings asked for do not read; a warning about the
// saved file is printed and the run goes on.
bool PrepareLiveSettings(const char* command, const LiveOptions& options, LiveSettings* settings);

// Installs the SDL screen at the options' zoom. Null, with the reason and a
// pointer to `pyrewick render` printed for `command`, when there is no
// display. The main thread, before any window exists.
kit::SdlScreen* OpenLiveScreen(const char* command, const LiveOptions& options);

// What a live command holds from start-up to its end. Made on the main
// thread before any other thread starts: the stop signals are blocked in
// every thread started afterwards, and the terminal's keys are taken before
// the window opens, so that keys typed meanwhile wait for it.
class LiveStartup {
public:
    explicit LiveStartup(LiveOptions asked) : options(std::move(asked)) {}

    // Fills in the defaults, prepares the settings and opens the screen.
    // False, with the reason printed for `command`, when the command cannot
    // go on (bad settings, no display).
    bool Open(const char* command);

    LiveOptions options;
    StopSignals signals;
    RawTerminal terminal;
    LiveSettings settings;
    kit::SdlScreen* screen = nullptr;
};

}  // namespace host
