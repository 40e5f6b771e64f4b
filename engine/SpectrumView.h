// SpectrumView: the visual engine. The only child of the display window; on
// every pulse it advances the peak markers and composes one frame (effect,
// display mode, blit, swap) in a pair of 280 x 120 B_RGB32 bitmaps.
//
// Its members are defined by concern:
//   SpectrumView.cpp          construction, frame cycle, peaks, bitmap chores
//   SpectrumView_raster.cpp   ColorInterp, DrawLine, CirclePoints, DrawCircle
//   SpectrumView_bars.cpp     DrawBars, DrawWave
//   SpectrumView_flames.cpp   DrawFlames, DrawRings
//   SpectrumView_blurs.cpp    smoke and wind blurs and the smoke table
//   SpectrumView_warp.cpp     fire warp, its grid and table
//   SpectrumView_pointer.cpp  drag, context menu, shortcuts
//
// Threads: everything runs on the display window's thread with the window
// locked, except StoreLevels (any host thread).
#pragma once

#include <mutex>

#include "addon_api/AddOnContract.h"
#include "kit/interface/Bitmap.h"
#include "kit/interface/Menu.h"
#include "kit/interface/View.h"
#include "kit/kernel/OS.h"
#include "kit/support/Forward.h"
#include "settings/ModeSettings.h"

class SpectrumPrefs;

inline constexpr int32 kFrameWidth = 280;
inline constexpr int32 kFrameHeight = 120;

struct WarpNode {
    int32 homeX;
    int32 homeY;
    int32 offsetX;
    int32 offsetY;
    int32 velocityX;
    int32 velocityY;
};

class SpectrumView : public BView {
public:
    // Builds the engine: frame semaphore, bitmaps, tables. A failure shows an
    // alert and leaves the view inert (it composes no frames).
    SpectrumView(BRect frame, BWindow* window, SpectrumPrefs* prefs);
    ~SpectrumView() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void Pulse() override;

    // Hands over the host's 72 levels; the next pulse takes them. Any thread;
    // costs a 72-byte copy under a short lock.
    void StoreLevels(const uint8* data);

    // Frame cycle.
    void DrawSpectrum();
    void ClearBitmapEdges();
    void ClearBitmap();
    void SwapBitmaps();

    // The effect the frame's settings choose (0 smoke, 1 wind, anything else
    // fire) and the display mode (0 rings, 1 bars, 2 flames, anything else
    // wave).
    void RunEffect();
    void DrawMode();

    // Full-frame effects: read backBitmap, write frontBitmap.
    void SmokeBlur();
    void CircleBlur();
    void Warp();
    // Composes the blocks of grid row `row` (1..28) and moves its nodes.
    void WarpSub(int32 row, bool horizontally);
    // Refreshes warpCooling from warpTable: whoever changes warpTable calls it.
    void CompactWarpTable();

    // Display modes: draw into frontBitmap from levels, peaks and the
    // frame's settings.
    void DrawRings();
    void DrawFlames();
    void DrawBars();
    void DrawWave();
    // A level's height in a mode of `scale` rows: (value / 255) x scale in
    // double, division first, truncated toward zero.
    static int32 Scaled(uint8 value, double scale) {
        return static_cast<int32>((static_cast<double>(value) / 255.0) * scale);
    }

    // Raster primitives, writing 32-bit words straight into frontBitmap.
    void ColorInterp(bit_color& out, bit_color a, bit_color b, float t);
    void DrawLine(int32 x1, int32 y1, int32 x2, int32 y2, bit_color color);
    void CirclePoints(int32 cx, int32 cy, int32 x, int32 y, bit_color color, bool fill);
    void DrawCircle(int32 cx, int32 cy, int32 r, bit_color color, bool fill);

    // Takes the settings for this pulse or Draw: currentMode and a copy of
    // the selected record, under the settings lock, with elements clamped to
    // 1..72, peakOffset to 0..10 and the switch bytes made 0 or 1.
    void TakeSettingsSnapshot();
    // Advances the peaks by one pulse of `elapsed` microseconds.
    void UpdatePeaks(bigtime_t elapsed);

    SpectrumPrefs* prefs;
    BBitmap* bitmapA = nullptr;
    BBitmap* bitmapB = nullptr;
    BBitmap* frontBitmap = nullptr;
    BBitmap* backBitmap = nullptr;
    bool dragging = false;
    BPoint dragOrigin;
    BPopUpMenu* menu = nullptr;
    uint32 savedEventMask = 0;
    BWindow* window;
    bool visible = false;
    bool useMMX = false;
    bool hasMMX = false;
    bool upsideDown = false;
    bigtime_t lastPulse = 0;
    sem_id frameSem = -1;
    alignas(4) uint8 levels[kBands]{};
    alignas(4) uint8 peaks[kBands]{};
    uint8 peakStep[kBands]{};
    float peakHang[kBands]{};
    WarpNode warpGrid[30][70]{};
    int32 warpTable[120][280]{};
    // The low bytes of warpTable, which the warp reads (CompactWarpTable).
    uint8 warpCooling[120][280]{};
    int32 warpCounter = 0;
    int32 smokeTable[120][280]{};
    int32 smokeCounter = 0;

    // The settings this pulse's peaks and frame use (TakeSettingsSnapshot).
    int32 frameMode = kFlamesMode;
    ModeSettings frameSettings{};

private:
    bool FillTables();
    void SetUpSmokeTable();
    void SetUpWarp();
    void TakePendingLevels();

    std::mutex levelsLock;
    alignas(4) uint8 pendingLevels[kBands]{};
    bool pendingFull = false;
};
