// What `pyrewick play` and `pyrewick listen` share on the command line and
// at start-up: the options every live command takes, the defaults they
// fall back on, and the SDL screen.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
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

// Reads the arguments of live command `command`: --help prints `usage` to
// standard output, the options of LiveOptions go to `options`, and
// `takeOwn` takes the command's own (true when it took the current argument;
// a bad value sets the error in `args`). Returns the status to stop with (0
// after --help, 2 with the error printed), or nullopt to go on.
std::optional<int> ParseLiveArguments(int argc, char** argv, const char* command, void (*usage)(FILE*),
                                      LiveOptions* options, const std::function<bool(Options&)>& takeOwn);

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
