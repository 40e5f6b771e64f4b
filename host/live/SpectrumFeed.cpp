/*
 * Tells the main loop once that the run is over, then renders the current spectrum if the window
 * can be seen and the source has levels.
 */
#include "host/live/SpectrumFeed.h"

namespace host {

SpectrumFeed::SpectrumFeed(LiveSource& source, PluginHost& plugin, std::function<bool(BWindow&)> canBeSeen,
                           std::function<void()> ended)
    : source_(source), plugin_(plugin), canBeSeen_(std::move(canBeSeen)), ended_(std::move(ended)) {
    // Set once: each pulse refills levels_ in place, so the pointer stays good.
    info_.spectrum = levels_.data();
}

void SpectrumFeed::BeforePulse(BWindow& window) {
    // Tested before visibility, so a hidden window still ends the run.
    if (!endTold_ && (plugin_.CloseRequested() || source_.Ended())) {
        endTold_ = true;
        ended_();
    }
    if (!canBeSeen_(window) || !source_.Levels(&levels_)) return;
    plugin_.Plugin()->Render(&info_);
}

}  // namespace host
