// Helpers for tests that open pop-up menus on the test screen: finding the
// menu window, waiting for it to close, and where its rows are.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "kit/interface/MenuWindow.h"
#include "tests/support/TestScreen.h"

namespace kit_test {

// Asks `done` every 5 ms for up to a second; its last answer.
inline bool Eventually(const std::function<bool()>& done) {
    for (int tries = 0; tries < 200; ++tries) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// The shown menu window titled `title`, or null.
inline kit::MenuWindow* MenuNamed(const char* title) {
    return dynamic_cast<kit::MenuWindow*>(test::Screen().FindWindow(title));
}

// Waits a little until no menu window titled `title` is shown.
inline bool MenuClosed(const char* title) {
    return Eventually([&] { return MenuNamed(title) == nullptr; });
}

// The screen point in the middle of row `row` of `menu`.
inline BPoint RowCentre(kit::MenuWindow* menu, int32 row) {
    menu->Lock();
    const BRect frame = menu->ItemFrame(row);
    menu->Unlock();
    return BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
}

}  // namespace kit_test
