// What `pyrewick play` and `pyrewick listen` share at start-up: the options
// every live command takes, the defaults they fall back on, and the SDL
// screen.
#pragma once

#include <cstdint>
#include <string>

namespace kit {
class SdlScreen;
}

namespace host {

struct LiveOptions {
    std::string settingsDirectory;
    std::string pluginPath;
    int64_t zoom = 1;
};

// Fills in the default settings directory and add-on. False, with the error
// printed for `command`, when the settings directory cannot be made.
bool ResolveLiveDefaults(const char* command, LiveOptions* options);

// Installs the SDL screen at the options' zoom. Null, with the reason and a
// pointer to `pyrewick render` printed for `command`, when there is no
// display. The main thread, before any window exists.
kit::SdlScreen* OpenLiveScreen(const char* command, const LiveOptions& options);

}  // namespace host
