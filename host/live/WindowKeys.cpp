/*
 * Installs one input hook on the screen that answers true for input it has used up and false for
 * input meant for others. The hook holds its own copy of the title but only a reference to the
 * screen.
 */
#include "host/live/WindowKeys.h"

#include "kit/interface/InterfaceDefs.h"
#include "kit/sdl/SdlScreen.h"

namespace host {
namespace {

constexpr int32 kFullScreenKey = 11;

// The zoom step a key asks for: +1, -1, or 0 for another key.
int32 ZoomStep(const std::string& bytes) {
    if (bytes == "+" || bytes == "=") return 1;
    if (bytes == "-") return -1;
    return 0;
}

bool TakeInput(kit::SdlScreen& screen, const std::string& title, const kit::ScreenInput& input) {
    if (input.title != title) return false;
    // Tested before the Command check, so a double-click toggles full screen even with Command
    // held.
    if (input.kind == kit::ScreenInput::Kind::DoubleClick) {
        screen.ToggleFullScreen(input.window);
        return true;
    }
    if (input.modifiers & B_COMMAND_KEY) return false;
    if (input.functionKey == kFullScreenKey) {
        screen.ToggleFullScreen(input.window);
        return true;
    }
    const int32 step = ZoomStep(input.bytes);
    if (step == 0) return false;
    const int32 zoom = screen.WindowZoomOf(input.window) + step;
    // At a limit the key is still taken: minus at zoom 1 gives 0, which changes nothing yet
    // returns true.
    if (zoom >= 1 && zoom <= kit::kMaxWindowZoom) screen.ZoomWindow(input.window, zoom);
    return true;
}

}  // namespace

void BindWindowKeys(kit::SdlScreen& screen, const std::string& title) {
    screen.SetInputHook(
        [&screen, title](const kit::ScreenInput& input) { return TakeInput(screen, title, input); });
}

}  // namespace host
