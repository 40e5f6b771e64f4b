#include "kit/screen/Screen.h"

#include <atomic>
#include <mutex>

#include "kit/headless/HeadlessScreen.h"

namespace kit {
namespace {

std::mutex gScreenLock;
// Never freed: detached window threads may still read it while the process
// exits.
std::atomic<Screen*> gScreen{nullptr};
bool gScreenUsed = false;

}  // namespace

Screen& CurrentScreen() {
    Screen* screen = gScreen.load(std::memory_order_acquire);
    if (screen) return *screen;
    std::lock_guard<std::mutex> guard(gScreenLock);
    gScreenUsed = true;
    if (!gScreen.load(std::memory_order_relaxed))
        gScreen.store(new HeadlessScreen(HeadlessScreen::Clock::Real), std::memory_order_release);
    return *gScreen.load(std::memory_order_relaxed);
}

bool SetScreen(std::unique_ptr<Screen> screen) {
    std::lock_guard<std::mutex> guard(gScreenLock);
    if (!screen || gScreenUsed) return false;
    gScreenUsed = true;
    gScreen.store(screen.release(), std::memory_order_release);
    return true;
}

}  // namespace kit
