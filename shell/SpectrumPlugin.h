// SpectrumPlugin: the plug-in object the host drives. Owns the settings and
// the display window.
#pragma once

#include "addon_api/VisualizationPlugin.h"

class SpectrumMeter;
class SpectrumPrefs;

// True once the plug-in's constructor has seen MMX; read by About.
extern bool yesmmx;

class SpectrumPlugin : public VisualizationPlugin {
public:
    explicit SpectrumPlugin(PluginConstructorStruct* info);
    ~SpectrumPlugin() override;

    bool Init() override;
    void Cleanup() override;
    bool About(bool) override;
    bool Prefs(bool) override;
    uint32_t GetFlags() override;
    void SongInfo(const SongInfoStruct*) override;
    bool Render(const VisAudioInfoStruct* info) override;

    // Asks the host to close the plug-in: posts message 904 with "Object"
    // set to this object. Display window's thread.
    void CloseRequested();

    SpectrumMeter* window = nullptr;
    SpectrumPrefs* prefs = nullptr;
};
