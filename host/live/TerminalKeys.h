// The live host's single keys in a terminal: space pauses, the left and
// right arrows seek, p opens the preferences, a shows About, q quits.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class LiveKey { Pause, SeekBack, SeekForward, Preferences, About, Quit };

// Turns the bytes a terminal sends into keys. An escape sequence split
// between two reads is kept until its end arrives; bytes that are no key
// are dropped. Not thread-safe.
class KeyDecoder {
public:
    std::vector<LiveKey> Feed(std::string_view bytes);

private:
    std::string pending_;
};

// Single-key mode (no line editing, no echo; Ctrl+C and Ctrl+Z still send
// their signals) on the terminal of standard input. It is held only while
// the process is in the terminal's foreground process group, so that a job
// started with & never changes the modes under the shell: take it again
// after SIGCONT, give it up before stopping. The main thread.
class RawTerminal {
public:
    // Takes the keys (see Take).
    RawTerminal();
    ~RawTerminal();
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

    // Puts the terminal into single-key mode when standard input is a
    // terminal and this process is in its foreground, keeping its modes to
    // put back. True while it holds the keys.
    bool Take();
    bool Active() const { return active_; }
    // Puts the terminal back as it was; nothing while the keys are not held.
    void Restore();

private:
    bool active_ = false;
    termios saved_{};
};

// True when `descriptor` is a terminal and this process is in its
// foreground process group.
bool InTerminalForeground(int descriptor);

}  // namespace host
