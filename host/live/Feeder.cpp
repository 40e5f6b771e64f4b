/*
 * Runs a thread that takes levels from the live source at a steady pulse and renders them through
 * the plug-in more often than it sleeps between hidden checks would require, while the plug-in can
 * be seen. Start launches the loop and Stop, also called by the destructor, ends and joins it; the
 * mutex guards only the stop flag, which both of the loop's waits watch.
 */
#include "host/live/Feeder.h"

#include <chrono>

#include "kit/kernel/OS.h"

namespace host {

Feeder::Feeder(LiveSource& source, PluginHost& plugin, std::function<bool()> canBeSeen,
               std::function<void()> wake)
    : source_(source), plugin_(plugin), canBeSeen_(std::move(canBeSeen)), wake_(std::move(wake)) {}

Feeder::~Feeder() {
    Stop();
}

void Feeder::Start() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stop_ = false;
    }
    thread_ = std::thread([this] {
        kit::NameThisThread("feeder");
        Run();
    });
}

void Feeder::Stop() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Set under the mutex so that the notification cannot fall between a waiter's check of the
        // flag and its going to sleep.
        stop_ = true;
    }
    stopped_.notify_all();
    if (thread_.joinable()) thread_.join();
}

// Returns true when the full time has passed and false as soon as a stop is requested, so Stop
// need not wait out a long sleep.
bool Feeder::Sleep(int64_t micros) {
    std::unique_lock<std::mutex> guard(mutex_);
    return !stopped_.wait_for(guard, std::chrono::microseconds(micros), [this] { return stop_; });
}

void Feeder::Run() {
    using Clock = std::chrono::steady_clock;
    const auto pulse = std::chrono::microseconds(kPulseMicros);
    BandLevels levels{};
    bool haveLevels = false;
    Clock::time_point nextAnalysis = Clock::now();
    VisAudioInfoStruct info{};
    // Points at `levels` for the whole loop, so a new analysis reaches Render without touching
    // `info` again.
    info.spectrum = levels.data();
    for (;;) {
        if (plugin_.CloseRequested() || source_.Ended()) {
            // Wakes the owner once, then parks the thread until Stop instead of waking it again on
            // each turn.
            wake_();
            std::unique_lock<std::mutex> guard(mutex_);
            stopped_.wait(guard, [this] { return stop_; });
            return;
        }
        const bool seen = canBeSeen_();
        if (seen) {
            const Clock::time_point now = Clock::now();
            if (now >= nextAnalysis) {
                haveLevels = source_.Levels(&levels);
                // After a stall, analyse on from now rather than in a burst.
                nextAnalysis = now - nextAnalysis > pulse ? now + pulse : nextAnalysis + pulse;
            }
            if (haveLevels) plugin_.Plugin()->Render(&info);
        } else {
            // Levels from before the plug-in was hidden are dropped, so rendering resumes only
            // after a new analysis succeeds.
            haveLevels = false;
        }
        if (!Sleep(seen ? kFeedMicros : kHiddenMicros)) return;
    }
}

}  // namespace host
