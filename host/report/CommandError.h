// How every command of `pyrewick` ends: its exit statuses, and the one way
// it tells the user what went wrong, a line "pyrewick COMMAND: MESSAGE" on
// standard error.
#pragma once

#include <string_view>

namespace host {

// The exit statuses every command agrees on.
enum ExitStatus : int {
    kExitDone = 0,     // done; also play and listen ended by Ctrl+C, SIGTERM or SIGHUP
    kExitFailure = 1,  // a failure while working: a write error, ffmpeg failing
    kExitUsage = 2,    // bad usage or bad input
};

// The status of a render or an analysis interrupted by `signal`.
constexpr int ExitForSignal(int signal) {
    return 128 + signal;
}

// Prints "pyrewick COMMAND: MESSAGE".
void Tell(std::string_view command, std::string_view message);

// Tells `message` and returns `status`.
int Fail(std::string_view command, std::string_view message, int status);

// Prints "pyrewick COMMAND: warning: MESSAGE".
void Warn(std::string_view command, std::string_view message);

}  // namespace host
