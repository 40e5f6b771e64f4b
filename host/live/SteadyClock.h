// The live host's clock for the position heard: monotonic microseconds, so
// that a change of the wall clock never moves the picture against the sound.
#pragma once

#include <chrono>
#include <cstdint>

namespace host {

// Microseconds of the steady clock, from an arbitrary start. Any thread.
inline int64_t SteadyMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace host
