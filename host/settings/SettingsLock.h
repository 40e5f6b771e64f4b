// The lock file beside the saved settings. The live commands hold it
// shared while they run, because their plug-in saves the settings when it
// closes into the file it opened, which a change made meanwhile replaces,
// losing what the plug-in saved; a command that changes the saved settings
// takes it exclusively and refuses while any live command holds it. The
// lock goes with the process, so a killed command leaves none behind.
#pragma once

#include <string>

namespace host {

inline constexpr const char* kSettingsLockName = "vis_Pyrewick Preferences.lock";

class SettingsLock {
public:
    SettingsLock() = default;
    ~SettingsLock();
    SettingsLock(SettingsLock&& other) noexcept;
    SettingsLock& operator=(SettingsLock&& other) noexcept;
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;

    // Holds the lock of `directory` shared, waiting out a change in
    // progress. A directory where the lock file cannot be made gives no lock:
    // the plug-in cannot save there either.
    static SettingsLock WhileRunning(const std::string& directory);

    // Holds the lock of `directory` alone, without waiting. False with
    // *error set while a live command holds it, or when the lock file cannot
    // be made.
    bool ForChange(const std::string& directory, std::string* error);

    bool Held() const { return descriptor_ >= 0; }

private:
    int descriptor_ = -1;
};

}  // namespace host
