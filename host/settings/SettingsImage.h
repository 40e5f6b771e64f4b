// The visualiser's settings as the host sees them, and the 181-byte file
// "vis_Pyrewick Preferences" that the add-on loads when it starts and saves
// when it is cleaned up. The host keeps its own codec of that documented
// format, so that it never includes the add-on's sources: a marker byte 'A',
// the two window positions (float32 x, y), the selected display mode
// (int32), then one 40-byte record per display mode, all little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace host {

inline constexpr const char* kSettingsFileName = "vis_Pyrewick Preferences";
inline constexpr size_t kSettingsImageSize = 181;
inline constexpr int kModeCount = 4;

using SettingsImage = std::array<uint8_t, kSettingsImageSize>;

// A colour in the file's byte order (that of a B_RGB32 pixel).
struct SettingsColor {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t alpha = 0;
};

// One display mode's record. Values are kept as the file holds them, damaged
// ones included; only the text format checks ranges.
struct ModeRecord {
    int32_t effect = 0;  // 0 smoke, 1 wind, 2 fire
    int32_t elements = 0;
    int32_t peakOffset = 0;
    int32_t peakHangMs = 0;
    int32_t peakFalloff = 0;
    SettingsColor lowColor;
    SettingsColor highColor;
    SettingsColor peakLowColor;
    SettingsColor peakHighColor;
    uint8_t showPeaks = 0;  // switches: 0 off, 1 on
    uint8_t showSpectrum = 0;
    uint8_t effectsOn = 0;
    uint8_t reserved = 0;  // read by nothing, carried as it came
};

struct WindowPosition {
    float x = 0;
    float y = 0;
};

struct Settings {
    WindowPosition displayPosition;
    WindowPosition preferencesPosition;
    int32_t mode = 0;  // 0 rings, 1 bars, 2 flames, 3 wave
    std::array<ModeRecord, kModeCount> modes;
};

// What a fresh add-on holds before it reads a file.
Settings DefaultSettings();

// The 181-byte image of `settings`, as the add-on saves it.
SettingsImage EncodeSettings(const Settings& settings);

// What the add-on makes of a file holding `bytes`: the defaults unless the
// first byte is 'A'; then the file's bytes in file order, so a short file
// replaces only its leading fields (a field cut in the middle only its
// leading bytes) and bytes past 181 are ignored.
Settings DecodeSettings(std::span<const uint8_t> bytes);

}  // namespace host
