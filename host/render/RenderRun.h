// The offline render: the plug-in on the headless screen under the virtual
// clock, one pulse per frame, fed from a levels file or the analysis of
// audio, writing what its window showed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/settings/RunSettings.h"
#include "host/video/FrameLayout.h"

namespace host {

enum class OutputKind { None, Png, Video };

// What to render and where to write it, as the command line gave it.
struct RenderOptions {
    std::string audioPath;
    std::string levelsPath;
    // The length asked for; the input's when absent.
    std::optional<int64_t> lengthMicros;
    // The picture's enlargement (the format's default when absent), or the
    // size of the frames with the background around the picture: "#rrggbb"
    // or an image file (black when empty).
    std::optional<int64_t> zoom;
    std::optional<FrameSize> size;
    std::string background;
    bool overwrite = false;
    bool quiet = false;
    std::string settingsDirectory;
    RunSettingsRequest settings;  // --settings and --set, for this run only
    std::optional<int64_t> clockStart;
    bool noMMX = false;
    bool upsideDown = false;
    std::string dumpPath;
    std::string windowDumpPath;
    std::string outputPath;
    OutputKind outputKind = OutputKind::None;
    std::string pluginPath;
    // Set by the render itself for a GIF whose input can be read twice: the
    // first pass writes the palette of every frame to gifPalette, the
    // second makes the picture with it.
    bool gifPalettePass = false;
    std::string gifPalette;
};

// Runs the render the options describe, printing any error. Returns the
// exit status (host/report/CommandError.h). The main thread, once per process (it installs the screen).
int RunRender(RenderOptions options);

}  // namespace host
