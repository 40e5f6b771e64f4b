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

// Puts the terminal on standard input into single-key mode (no line
// editing, no echo; Ctrl+C still interrupts) while it lives, and puts it back
// as it was afterwards. Does nothing when standard input is no terminal. The
// main thread.
class RawTerminal {
public:
    RawTerminal();
    ~RawTerminal();
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

    bool Active() const { return active_; }
    // Puts the terminal back now; later calls do nothing.
    void Restore();

private:
    bool active_ = false;
    termios saved_{};
};

}  // namespace host
