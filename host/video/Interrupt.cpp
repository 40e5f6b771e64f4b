/*
 * Swaps in a handler that only records the signal's number, and puts the old handlers back when
 * the guard goes. The record outlives the guard, so Caught keeps reporting it until Reset.
 */
#include "host/video/Interrupt.h"

#include <csignal>
#include <iterator>

namespace host {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A type that a signal handler may write while ordinary code reads it.
volatile std::sig_atomic_t caughtSignal = 0;

void NoteSignal(int signal) {
    caughtSignal = signal;
}

}  // namespace

InterruptGuard::InterruptGuard() {
    static_assert(std::size(kSignals) == kSignalCount);
    struct sigaction note {};
    note.sa_handler = NoteSignal;
    sigemptyset(&note.sa_mask);
    note.sa_flags = 0;  // no SA_RESTART: a blocked write or wait returns to its loop
    // Entry i of previous_ belongs to kSignals[i]; the destructor relies on the same order.
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &note, &previous_[i]);
}

InterruptGuard::~InterruptGuard() {
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
}

int InterruptGuard::Caught() {
    return caughtSignal;
}

void InterruptGuard::Reset() {
    caughtSignal = 0;
}

}  // namespace host
