#include "kit/screen/Screen.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

inline namespace pyrewick_kit {

namespace kit {
namespace {

std::mutex gScreenLock;
// Never freed: detached window threads may still read it while the process
// exits.
std::atomic<Screen*> gScreen{nullptr};
bool gScreenUsed = false;
std::atomic<ScreenMaker> gFallbackMaker{nullptr};
std::mutex gClipboardLock;
std::string gClipboard;

// Held while the hook runs, so that replacing it waits for a call under way.
std::mutex gFrameHookLock;
FrameHook gFrameHook;

Screen* MakeFallbackScreen() {
    const ScreenMaker make = gFallbackMaker.load(std::memory_order_acquire);
    std::unique_ptr<Screen> screen = make ? make() : nullptr;
    if (!screen) {
        // The kit library holds the headless back end, so only a broken
        // build gets here; nothing can be shown or timed without a screen.
        std::fputs("kit: no screen installed and no fallback screen registered\n", stderr);
        std::abort();
    }
    return screen.release();
}

}  // namespace

std::string Screen::ClipboardText() {
    std::lock_guard<std::mutex> guard(gClipboardLock);
    return gClipboard;
}

void Screen::SetClipboardText(const std::string& text) {
    std::lock_guard<std::mutex> guard(gClipboardLock);
    gClipboard = text;
}

Screen& CurrentScreen() {
    Screen* screen = gScreen.load(std::memory_order_acquire);
    if (screen) return *screen;
    std::lock_guard<std::mutex> guard(gScreenLock);
    gScreenUsed = true;
    if (!gScreen.load(std::memory_order_relaxed))
        gScreen.store(MakeFallbackScreen(), std::memory_order_release);
    return *gScreen.load(std::memory_order_relaxed);
}

bool SetScreen(std::unique_ptr<Screen> screen) {
    std::lock_guard<std::mutex> guard(gScreenLock);
    if (!screen || gScreenUsed) return false;
    gScreenUsed = true;
    gScreen.store(screen.release(), std::memory_order_release);
    return true;
}

bool RegisterFallbackScreen(ScreenMaker make) {
    gFallbackMaker.store(make, std::memory_order_release);
    return true;
}

void SetFrameHook(FrameHook hook) {
    FrameHook old;
    std::lock_guard<std::mutex> guard(gFrameHookLock);
    old.swap(gFrameHook);
    gFrameHook = std::move(hook);
}

void RunFrameHook(BWindow& window) {
    std::lock_guard<std::mutex> guard(gFrameHookLock);
    if (gFrameHook) gFrameHook(window);
}

}  // namespace kit

}  // namespace pyrewick_kit
