#include "host/video/Interrupt.h"

#include <csignal>

namespace host {

namespace {

volatile std::sig_atomic_t caughtSignal = 0;
struct sigaction previousInterrupt {};
struct sigaction previousTerminate {};

void NoteSignal(int signal) {
    caughtSignal = signal;
}

}  // namespace

InterruptGuard::InterruptGuard() {
    struct sigaction note {};
    note.sa_handler = NoteSignal;
    sigemptyset(&note.sa_mask);
    note.sa_flags = 0;  // no SA_RESTART: a blocked write or wait returns to its loop
    sigaction(SIGINT, &note, &previousInterrupt);
    sigaction(SIGTERM, &note, &previousTerminate);
}

InterruptGuard::~InterruptGuard() {
    sigaction(SIGINT, &previousInterrupt, nullptr);
    sigaction(SIGTERM, &previousTerminate, nullptr);
}

int InterruptGuard::Caught() {
    return caughtSignal;
}

void InterruptGuard::Reset() {
    caughtSignal = 0;
}

}  // namespace host
