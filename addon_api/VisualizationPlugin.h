// The host media player's visualisation plug-in interface: the records the
// host passes and the abstract plug-in class it drives. The layout is the
// host's contract: record offsets and the order of the virtual slots must
// not change.
#pragma once

#include <cstddef>
#include <cstdint>

#include "addon_api/AddOnContract.h"
#include "kit/support/Forward.h"

#pragma pack(push, 1)
struct PluginConstructorStruct {
    int32_t status;                 // the plug-in writes 1 here
    const char* settingsDirectory;  // directory of the settings file
};
#pragma pack(pop)
static_assert(offsetof(PluginConstructorStruct, status) == 0);
static_assert(offsetof(PluginConstructorStruct, settingsDirectory) == 4);

struct VisAudioInfoStruct {
    uint8_t host[24];         // the host's own data; never read by the plug-in
    const uint8_t* spectrum;  // kBands levels, one byte per band, band 0 first
};
static_assert(offsetof(VisAudioInfoStruct, spectrum) == 24);

struct SongInfoStruct {
    const char* title;  // the host's; never read by the plug-in
};

struct VisGUIInfoStruct {
    void* host;  // the host's; never read by the plug-in
};

class VisualizationPlugin {
public:
    virtual ~VisualizationPlugin() {}
    virtual bool Init() = 0;
    virtual void Cleanup() = 0;
    virtual bool About(bool) = 0;
    virtual bool Prefs(bool) = 0;
    virtual uint32_t GetFlags() = 0;
    virtual void SongInfo(const SongInfoStruct*) = 0;
    virtual bool Render(const VisAudioInfoStruct*) = 0;
    virtual bool Draw(VisGUIInfoStruct*) { return false; }

    const char* pluginName = nullptr;
    const char* displayName = nullptr;
    BHandler* hostHandler = nullptr;
    bool hostFlag = false;
};

// The add-on's one exported entry, named kNewPluginSymbol.
extern "C" {
using NewPluginFunction = VisualizationPlugin* (*)(PluginConstructorStruct*);
}
