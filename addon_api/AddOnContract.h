// What the host and the add-on agree on beyond the plug-in class: the size
// of a spectrum, the pace of the display, the close request and the name of
// the entry. Both sides include this header; neither restates a value.
#pragma once

#include <cstdint>

// Levels in one spectrum: one byte per band, band 0 (the lowest) first.
inline constexpr int32_t kBands = 72;

// The display window's pulse, in microseconds: one frame, and one spectrum
// from the host, per pulse.
inline constexpr int64_t kPulseMicros = 16777;

// The message the add-on posts to the host's handler to ask to be closed;
// its pointer field kCloseRequestObject names the plug-in object.
inline constexpr uint32_t kCloseRequestCode = 904;
inline constexpr const char* kCloseRequestObject = "Object";

// The symbol the host looks up in the add-on: a NewPluginFunction.
inline constexpr const char* kNewPluginSymbol = "NewPlugin";
