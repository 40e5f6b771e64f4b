/*
 * Turns a live command's arguments into options, fills the gaps and opens the screen, with
 * failures printed through one function that also passes the exit status on. Parsing has to come
 * first: it leaves a path empty when none was given, which is what the defaults step looks for,
 * and it sets the zoom the screen opens with.
 */
#include "host/live/LiveCommand.h"

#include <cstdio>

#include "host/addon/PluginHost.h"
#include "host/addon/SettingsDirectory.h"
#include "kit/sdl/SdlScreen.h"

namespace host {

const char* const kLiveOptionsHelp =
    "  --zoom N             draw the window N times larger, 1 to 8 (default 1)\n"
    "  --settings-dir DIR   where the settings file lives\n"
    "  --plugin PATH        the add-on to load (default: next to this program)\n";

namespace {

// Takes the current argument when it is one of the options in LiveOptions.
bool TakeLiveOption(Options& args, LiveOptions* options) {
    if (args.Is("--settings-dir")) {
        if (auto value = args.Value()) options->settingsDirectory = *value;
    } else if (args.Is("--plugin")) {
        if (auto value = args.Value()) options->pluginPath = *value;
    } else if (args.Is("--zoom")) {
        if (auto value = args.Value())
            if (auto zoom = args.Integer(*value, "--zoom", 1, 8)) options->zoom = *zoom;
    } else {
        return false;
    }
    // True even when the value was missing or out of range: the option itself is known, so the
    // caller must not report it as unexpected. The field then keeps what it held.
    return true;
}

}  // namespace

std::optional<int> ParseLiveArguments(int argc, char** argv, const char* command, void (*usage)(FILE*),
                                      LiveOptions* options, const std::function<bool(Options&)>& takeOwn) {
    Options args(argc, argv);
    while (args.Next()) {
        if (args.Is("--help", "-h")) {
            usage(stdout);
            return 0;
        }
        // The shared options are tried first, so takeOwn sees only what they leave, and an
        // argument that neither takes becomes the error.
        if (!TakeLiveOption(args, options) && !takeOwn(args))
            args.Fail("unexpected argument " + args.Current() + " (see pyrewick " + command + " --help)");
    }
    if (args.Failed()) return LiveFail(command, args.Error(), 2);
    return std::nullopt;
}

bool ResolveLiveDefaults(const char* command, LiveOptions* options) {
    // An empty path means not given. Only the settings directory can fail here; it comes back
    // empty then, with the reason in error.
    if (options->settingsDirectory.empty()) {
        std::string error;
        options->settingsDirectory = DefaultSettingsDirectory(&error);
        if (options->settingsDirectory.empty()) {
            LiveFail(command, error, 2);
            return false;
        }
    }
    if (options->pluginPath.empty()) options->pluginPath = PluginHost::DefaultAddOnPath();
    return true;
}

kit::SdlScreen* OpenLiveScreen(const char* command, const LiveOptions& options) {
    std::string error;
    kit::SdlScreen* screen = kit::SdlScreen::Install({static_cast<int32>(options.zoom)}, &error);
    if (!screen) LiveFail(command, error + "; 'pyrewick render' draws without a display", 2);
    return screen;
}

int LiveFail(const char* command, const std::string& message, int status) {
    std::fprintf(stderr, "pyrewick %s: %s\n", command, message.c_str());
    return status;
}

}  // namespace host
