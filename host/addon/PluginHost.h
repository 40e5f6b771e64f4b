// Loads the add-on and drives it through its exported entry and the plug-in
// interface only, as any host would.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "addon_api/VisualizationPlugin.h"
#include "kit/support/Forward.h"

namespace host {

// The add-on's file name, which a host looks for beside itself and in the
// private library folder (host/library/PrivateLibrary.h).
inline constexpr char kAddOnFile[] = "vis_Pyrewick.so";

class CloseHandler;

class PluginHost {
public:
    // Throws std::system_error when its looper's thread cannot start (out of
    // memory or threads).
    PluginHost();
    // Deletes the plug-in if it is still there (after Cleanup). The add-on
    // stays loaded: a thread of its may still be ending.
    ~PluginHost();

    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // Loads the add-on at `path` and constructs the plug-in with its settings
    // in `settingsDirectory`. False with *error set when the file cannot be
    // loaded, has no entry, or the entry gives no plug-in.
    bool Load(const std::string& path, const std::string& settingsDirectory, std::string* error);

    VisualizationPlugin* Plugin() const { return plugin_; }

    // The plug-in's Init, after Load. False with *error set when it fails,
    // and when a window it showed cannot run its thread (out of memory or
    // threads), which Init cannot tell.
    bool Start(std::string* error);

    // True once the plug-in asked, with a close request naming itself, to be
    // closed. Any thread.
    bool CloseRequested() const;
    // Waits up to `timeoutMicros` for a close request. Any thread.
    bool WaitForCloseRequest(int64_t timeoutMicros) const;

    // Cleanup, then delete the plug-in. Call once; the host thread.
    void Close();

    // The add-on beside the running program, or in the private library
    // folder of an installed one (LocateRunningProgramLibrary).
    static std::string DefaultAddOnPath();

private:
    std::string settingsDirectory_;
    PluginConstructorStruct constructorInfo_{};
    VisualizationPlugin* plugin_ = nullptr;
    BLooper* looper_ = nullptr;
    CloseHandler* handler_ = nullptr;
};

}  // namespace host
