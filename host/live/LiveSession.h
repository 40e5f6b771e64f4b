// The run of `pyrewick play` and `pyrewick listen`: the plug-in on the SDL
// screen, fed by a live source, until the sound ends, the plug-in asks to be
// closed ("Close", Command+X), the terminal says q or hangs up, or Ctrl+C.
// Every way out ends alike: the plug-in's Cleanup saves the window position
// and the settings, the plug-in is deleted and the terminal put back.
#pragma once

#include <string>

#include "host/live/LiveSource.h"
#include "host/live/TerminalKeys.h"
#include "kit/support/Forward.h"

namespace host {

// SIGINT, SIGTERM and SIGHUP (stop), SIGTSTP (Ctrl+Z) and SIGCONT as a
// descriptor to wait on: while the object lives they are blocked in the
// thread that made it and in every thread started afterwards. SIGTTOU and
// SIGTTIN are ignored, so a job in the background is never stopped for
// touching its terminal. Make it first, before any thread starts.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // -1 when the descriptor could not be made (the signals then act as
    // they would anyway).
    int Descriptor() const { return descriptor_; }
    // Takes a signal that has arrived: its number, or 0 for none.
    int Take();
    // True when a signal that stops the session has arrived; takes nothing.
    bool StopPending() const;

private:
    int descriptor_ = -1;
};

struct LiveSetup {
    std::string command;  // "play" or "listen", for messages
    std::string settingsDirectory;
    std::string pluginPath;
    // The greeting on a terminal: what is being shown and the keys.
    std::string what;
    std::string keys;
};

// Loads the plug-in, opens its window and feeds it from `source` until one
// of the ways out, then closes it. Returns the exit status: 0, 2 when the
// add-on cannot be loaded, 1 when the plug-in does not start. The main
// thread, with `signals` made before any other thread and `terminal` taken
// before the window opens, so that no key typed meanwhile is lost.
int RunLiveSession(const LiveSetup& setup, kit::SdlScreen& screen, LiveSource& source, StopSignals& signals,
                   RawTerminal& terminal);

}  // namespace host
