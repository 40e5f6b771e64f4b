// SpectrumMeter: the borderless 276 x 116 display window carrying the
// engine view.
#pragma once

#include "engine/MeterMessages.h"
#include "kit/interface/Window.h"

class SpectrumPlugin;
class SpectrumView;

class SpectrumMeter : public BWindow {
public:
    SpectrumMeter(BPoint position, SpectrumPlugin* plugin);

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;
    void FrameMoved(BPoint newPosition) override;
    void WorkspacesChanged(uint32 oldWorkspaces, uint32 newWorkspaces) override;
    void WorkspaceActivated(int32 workspace, bool active) override;

    // Hands the host's levels to the view. Host thread.
    void NewData(const uint8* data, uint32 size);

    SpectrumView* view = nullptr;
    SpectrumPlugin* plugin;
    uint32 workspaces = 0;
    bool onCurrentWorkspace = false;
    BPoint position;

protected:
    ~SpectrumMeter() override = default;
};
