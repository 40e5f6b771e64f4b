#include "host/live/LiveStart.h"

#include "host/addon/PluginHost.h"
#include "host/addon/SettingsDirectory.h"
#include "host/report/CommandError.h"
#include "kit/sdl/SdlScreen.h"

namespace host {

bool ResolveLiveDefaults(const char* command, LiveOptions* options) {
    if (options->settingsDirectory.empty()) {
        std::string error;
        options->settingsDirectory = DefaultSettingsDirectory(&error);
        if (options->settingsDirectory.empty()) {
            Fail(command, error, kExitUsage);
            return false;
        }
    }
    if (options->pluginPath.empty()) options->pluginPath = PluginHost::DefaultAddOnPath();
    return true;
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
    if (!settings->run.Private()) settings->lock = SettingsLock::WhileRunning(settings->run.Directory());
    return true;
}

kit::SdlScreen* OpenLiveScreen(const char* command, const LiveOptions& options) {
    std::string error;
    kit::SdlScreen* screen = kit::SdlScreen::Install({static_cast<int32>(options.zoom)}, &error);
    if (!screen) Fail(command, error + "; 'pyrewick render' draws without a display", kExitUsage);
    return screen;
}

}  // namespace host
