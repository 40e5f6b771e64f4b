// The settings record of one display mode, stored in the settings file
// exactly as it lies in memory (40 bytes, little-endian).
#pragma once

#include "kit/support/SupportDefs.h"

// A 32-bit colour in the memory order of a B_RGB32 pixel.
struct bit_color {
    uint8 blue;
    uint8 green;
    uint8 red;
    uint8 alpha;
};
static_assert(sizeof(bit_color) == 4);

struct ModeSettings {
    int32 effect;       // 0 smoke, 1 wind, anything else fire
    int32 elements;     // 1..72 from the panel; unchecked from the file
    int32 peakOffset;   // 0..10 from the panel; unchecked from the file
    int32 peakHangMs;   // 0..1000
    int32 peakFalloff;  // 0..10; the engine uses the low 8 bits
    bit_color lowColor;
    bit_color highColor;
    bit_color peakLowColor;
    bit_color peakHighColor;
    // Switches: 0 off, anything else on. Kept as bytes, never read through a
    // bool, since a damaged file may hold any value.
    uint8 showPeaks;
    uint8 showSpectrum;
    uint8 effectsOn;
    uint8 reserved;
};
static_assert(sizeof(ModeSettings) == 40);

// Display modes, the index of their record.
enum DisplayMode : int32 { kRingsMode = 0, kBarsMode = 1, kFlamesMode = 2, kWaveMode = 3 };
// Effects, the values of ModeSettings::effect.
enum Effect : int32 { kSmokeEffect = 0, kWindEffect = 1, kFireEffect = 2 };
