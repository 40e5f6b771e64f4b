// Lets long jobs stop cleanly on Ctrl+C (SIGINT), a termination request
// (SIGTERM) or a closed terminal (SIGHUP): while a guard lives, those
// signals only set a flag that the job polls, so it can stop its encoder and
// remove what it had half written.
#pragma once

#include <csignal>

namespace host {

class InterruptGuard {
public:
    // Catches SIGINT, SIGTERM and SIGHUP; system calls they interrupt fail
    // with EINTR rather than restart, so a blocked write or wait gets to look
    // at the flag. Guards nest (a render inside a two-pass one); the main
    // thread.
    InterruptGuard();
    // Puts the previous dispositions back. The thread that made the guard.
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    // The signal caught while a guard lived, or 0. Any thread.
    static int Caught();
    // Forgets a caught signal. For tests; any thread.
    static void Reset();

private:
    static constexpr int kSignalCount = 3;
    struct sigaction previous_[kSignalCount] {};
};

}  // namespace host
