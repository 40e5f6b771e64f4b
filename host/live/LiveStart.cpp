/*
 * Takes a live command from its parsed options to an open screen: fills in defaults, prepares the
 * settings, then installs SDL. The steps that can fail print their own reason, so a caller only
 * passes the false or null on. Settings come before the screen, so a bad settings request is
 * reported without a display being needed.
 */
#include "host/live/LiveStart.h"

#include "host/addon/PluginHost.h"
#include "host/addon/SettingsDirectory.h"
#include "host/report/CommandError.h"
#include "kit/sdl/SdlScreen.h"

namespace host {

void ResolveLiveDefaults(const char* command, LiveOptions* options) {
    options->settingsDirectory = SettingsDirectoryFor(options->settingsDirectory, command);
    if (options->pluginPath.empty()) options->pluginPath = PluginHost::DefaultAddOnPath();
}

bool PrepareLiveSettings(const char* command, const LiveOptions& options, LiveSettings* settings) {
    std::string warning;
    std::string error;
    const bool prepared =
        settings->run.Prepare(options.settingsDirectory, options.settings, &warning, &error);
    if (!warning.empty()) Warn(command, warning);
    if (!prepared) {
        Fail(command, error, kExitUsage);
        return false;
    }
    // A private run, or one with no directory, has no saved settings to hold still, so the lock
    // stays unused.
    if (!settings->run.Private() && !settings->run.Directory().empty())
        settings->lock = SettingsLock::WhileRunning(settings->run.Directory());
    return true;
}

kit::SdlScreen* OpenLiveScreen(const char* command, const LiveOptions& options) {
    std::string error;
    kit::SdlScreen* screen = kit::SdlScreen::Install({static_cast<int32>(options.zoom)}, &error);
    if (!screen) Fail(command, error + "; 'pyrewick render' draws without a display", kExitUsage);
    return screen;
}

bool LiveStartup::Open(const char* command) {
    ResolveLiveDefaults(command, &options);
    if (!PrepareLiveSettings(command, options, &settings)) return false;
    screen = OpenLiveScreen(command, options);
    return screen != nullptr;
}

}  // namespace host
