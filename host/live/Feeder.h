// The live host's feeder: a thread that hands the plug-in the spectrum of
// the sound heard now, several times a pulse, so that no pulse of the
// display window sees silence while sound plays, and tells the main loop
// when the sound has ended or the plug-in has asked to be closed.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "host/addon/PluginHost.h"
#include "host/live/LiveSource.h"

namespace host {

class Feeder {
public:
    // `canBeSeen` tells whether the display window can be seen now; while it
    // cannot, nothing is analysed or handed over. `wake` is called once, on
    // the feeder's thread, when the sound ends or the plug-in asks to close.
    Feeder(LiveSource& source, PluginHost& plugin, std::function<bool()> canBeSeen,
           std::function<void()> wake);
    // Stops the thread.
    ~Feeder();
    Feeder(const Feeder&) = delete;
    Feeder& operator=(const Feeder&) = delete;

    // Starts and stops the thread. The thread that made the feeder.
    void Start();
    void Stop();

    // Hand-overs come this often while the window can be seen, and the
    // spectrum is analysed anew once a pulse.
    static constexpr int64_t kFeedMicros = kPulseMicros / 3;
    static constexpr int64_t kHiddenMicros = 100'000;

private:
    void Run();
    // Waits `micros` or until stopped; false when stopped.
    bool Sleep(int64_t micros);

    LiveSource& source_;
    PluginHost& plugin_;
    std::function<bool()> canBeSeen_;
    std::function<void()> wake_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
};

}  // namespace host
