// One run of the add-on inside a GStreamer element: the add-on loaded
// through the host interface on the headless screen, under the virtual
// clock, with a private copy of the settings.
//
// The kit has one screen and one clock per process, so one session runs at
// a time; the screen is installed by the first and kept for the later ones.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/addon/PluginHost.h"
#include "host/analysis/SpectrumAnalyzer.h"
#include "host/settings/RunSettings.h"
#include "kit/support/Forward.h"

namespace gstpyrewick {

// The display window's content.
inline constexpr int kPictureWidth = 276;
inline constexpr int kPictureHeight = 116;

struct SessionSettings {
    std::string settingsDirectory;      // empty: the one `pyrewick` uses
    host::RunSettingsRequest request;   // the `settings` file and the `mode`, as render takes them
    std::optional<int64_t> clockStart;  // unset: the real clock now
    std::string addOnPath;
};

class Session {
public:
    // Why Start failed.
    enum class Refusal { None, Busy, Settings, AddOn };

    // Claims the process's screen and clock, copies the settings, then loads
    // and starts the add-on. Null with *refusal and *error set when another
    // session runs (Busy), the settings cannot be read or copied, or the
    // add-on does not start. *warning is set when the saved settings cannot
    // be used (the defaults are). Any thread.
    static std::unique_ptr<Session> Start(const SessionSettings& settings, Refusal* refusal,
                                          std::string* warning, std::string* error);
    // Cleans the add-on up, deletes it, removes the private copy and gives
    // the claim back. The thread that started it, or one after it.
    ~Session() = default;

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Hands the add-on `levels`, then runs one pulse, 16,777 us on. Returns
    // once the pulse's frame is composed. One thread at a time.
    void Pulse(const host::BandLevels& levels);
    // Moves the clock on by `count` pulses without running them.
    void SkipPulses(int64_t count);
    // Copies what the window shows (kPictureWidth x kPictureHeight words,
    // 0xAARRGGBB, rows top to bottom) into *pixels, which keeps its storage.
    // False when the window is gone.
    bool ReadPicture(std::vector<uint32_t>* pixels) const;

private:
    // Gives the claim back when the session is gone; the first member, so
    // the last to go.
    struct Claim {
        ~Claim();
    };

    Session() = default;
    bool Open(const SessionSettings& settings, Refusal* refusal, std::string* warning, std::string* error);

    Claim claim_;
    kit::HeadlessScreen* screen_ = nullptr;
    host::RunSettings settings_;
    host::PluginHost host_;
    BWindow* window_ = nullptr;
};

}  // namespace gstpyrewick
