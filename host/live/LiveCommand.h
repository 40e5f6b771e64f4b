// What `pyrewick play` and `pyrewick listen` share on the command line and
// at start-up: the options every live command takes, the defaults they
// fall back on, and the SDL screen.
#pragma once

#include <cstdint>
#include <string>

#include "host/cli/Options.h"

namespace kit {
class SdlScreen;
}

namespace host {

struct LiveOptions {
    std::string settingsDirectory;
    std::string pluginPath;
    int64_t zoom = 1;
};

// The help lines of the options in LiveOptions.
extern const char* const kLiveOptionsHelp;

// Takes the current argument when it is one of the options in LiveOptions;
// true when it was (a bad value sets the error in `args`).
bool TakeLiveOption(Options& args, LiveOptions* options);

// Fills in the default settings directory and add-on. False, with the error
// printed for `command`, when the settings directory cannot be made.
bool ResolveLiveDefaults(const char* command, LiveOptions* options);

// Installs the SDL screen at the options' zoom. Null, with the reason and a
// pointer to `pyrewick render` printed for `command`, when there is no
// display. The main thread, before any window exists.
kit::SdlScreen* OpenLiveScreen(const char* command, const LiveOptions& options);

// Prints "pyrewick COMMAND: MESSAGE" and returns `status`.
int LiveFail(const char* command, const std::string& message, int status);

}  // namespace host
