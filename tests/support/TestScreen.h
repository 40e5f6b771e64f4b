// The headless screen of a test program: installed on first use with the
// virtual clock, so tests step pulses themselves. Any thread.
#pragma once

#include "kit/headless/HeadlessScreen.h"

namespace test {

inline constexpr bigtime_t kTestClockStart = 1'000'000'000;

// The process's headless screen (virtual clock, starting at
// kTestClockStart). Fails the test if another screen was set up.
kit::HeadlessScreen& Screen();

}  // namespace test
