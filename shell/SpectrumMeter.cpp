#include "shell/SpectrumMeter.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/SpectrumView.h"
#include "kit/interface/Alert.h"
#include "kit/kernel/OS.h"
#include "shell/SpectrumPlugin.h"

namespace {

constexpr float kContentWidth = 276;
constexpr float kContentHeight = 116;

bool OnWorkspace(uint32 workspaces, int32 workspace) {
    return workspace >= 0 && workspace < 32 && ((workspaces >> workspace) & 1u) != 0;
}

// A damaged settings file may hold any float as the position. Far off, the
// frame's corners round apart and the window loses its size, and a
// non-number gives no frame at all; so the window opens within the range a
// screen coordinate can take, at the default place for a non-number. The
// position itself stays as loaded, and is saved so, until the window moves.
BPoint WithinScreenRange(BPoint where) {
    const auto within = [](float value) {
        return std::isfinite(value) ? std::clamp(value, -32768.0f, 32767.0f) : 50.0f;
    };
    return BPoint(within(where.x), within(where.y));
}

BRect FrameAt(BPoint where) {
    return BRect(where.x, where.y, where.x + kContentWidth - 1, where.y + kContentHeight - 1);
}

}  // namespace

SpectrumMeter::SpectrumMeter(BPoint where, SpectrumPlugin* owner)
    : BWindow(FrameAt(WithinScreenRange(where)), "Pyre Wick", B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
              B_NOT_RESIZABLE, B_CURRENT_WORKSPACE),
      plugin(owner),
      position(where) {
    view = new (std::nothrow) SpectrumView(Bounds(), this, plugin ? plugin->prefs : nullptr);
    if (!view) {
        (new BAlert(
             "", "Pyre Wick was unable to allocate the memory it needed, and will not be able to continue.",
             "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT))
            ->Go();
        return;
    }
    AddChild(view);
    SetPulseRate(kPulseMicros);
    workspaces = Workspaces();
    onCurrentWorkspace = true;
}

void SpectrumMeter::NewData(const uint8* data, uint32 size) {
    (void)size;  // always kBands
    if (view) view->StoreLevels(data);
}

bool SpectrumMeter::QuitRequested() {
    if (!plugin) return true;
    plugin->CloseRequested();
    return false;
}

void SpectrumMeter::MessageReceived(BMessage* message) {
    switch (message->what) {
        case kPrefsMessage:
            if (plugin) plugin->Prefs(false);
            break;
        case kUpsideDownMessage:
            if (view) {
                view->upsideDown = !view->upsideDown;
                view->ClearBitmap();
            }
            break;
        case kMMXSwitchMessage:
            if (view && view->hasMMX) view->useMMX = !view->useMMX;
            break;
        default:
            BWindow::MessageReceived(message);
            break;
    }
}

void SpectrumMeter::FrameMoved(BPoint newPosition) {
    position = newPosition;
}

void SpectrumMeter::WorkspacesChanged(uint32 oldWorkspaces, uint32 newWorkspaces) {
    (void)oldWorkspaces;
    workspaces = newWorkspaces;
    onCurrentWorkspace = OnWorkspace(workspaces, current_workspace());
    if (view) view->visible = onCurrentWorkspace;
}

void SpectrumMeter::WorkspaceActivated(int32 workspace, bool active) {
    if (!OnWorkspace(workspaces, workspace)) return;
    onCurrentWorkspace = active;
    if (view) view->visible = onCurrentWorkspace;
}
