#include "tests/support/TestScreen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

namespace test {

kit::HeadlessScreen& Screen() {
    static kit::HeadlessScreen* screen = [] {
        kit::HeadlessScreen* installed =
            kit::HeadlessScreen::Install(kit::HeadlessScreen::Clock::Virtual, kTestClockStart);
        if (!installed) {
            ADD_FAILURE() << "a screen was set up before the test screen";
            std::abort();
        }
        installed->SetAlertsEcho(false);
        return installed;
    }();
    return *screen;
}

}  // namespace test

namespace {
// Installed before any test runs, so no test meets the kit's default screen.
[[maybe_unused]] const bool gScreenInstalled = (test::Screen(), true);
}  // namespace
