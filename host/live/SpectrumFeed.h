// The live host's hand-over: at each pulse of the display window, just
// before the window composes its frame, the spectrum of the sound heard now
// goes to the plug-in, so every pulse shows exactly one fresh spectrum. It
// also tells the main loop when the sound has ended or the plug-in has asked
// to be closed. It runs as the kit's frame hook, on the window's thread.
#pragma once

#include <functional>

#include "host/addon/PluginHost.h"
#include "host/live/LiveSource.h"
#include "kit/support/Forward.h"

namespace host {

class SpectrumFeed {
public:
    // `canBeSeen` tells whether a window can be seen now; while the pulsing
    // window cannot, nothing is analysed or handed over. `ended` is called
    // once, when the sound ends or the plug-in asks to close.
    SpectrumFeed(LiveSource& source, PluginHost& plugin, std::function<bool(BWindow&)> canBeSeen,
                 std::function<void()> ended);

    // The frame hook (kit::SetFrameHook). The pulsing window's thread.
    void BeforePulse(BWindow& window);

private:
    LiveSource& source_;
    PluginHost& plugin_;
    std::function<bool(BWindow&)> canBeSeen_;
    std::function<void()> ended_;
    BandLevels levels_{};
    VisAudioInfoStruct info_{};
    bool endTold_ = false;
};

}  // namespace host
