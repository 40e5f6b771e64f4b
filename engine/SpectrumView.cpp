// Construction, the frame cycle, the peaks and the bitmap chores.
#include "engine/SpectrumView.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/blurtest.h"
#include "engine/fastcopy.h"
#include "kit/interface/Alert.h"
#include "kit/interface/Window.h"
#include "kit/support/Locker.h"
#include "settings/SpectrumPrefs.h"

namespace {

// Maps a negative create_sem result to alert text. Codes without a case of their own fall to the
// default, so the result is never null, and the strings are literals that the caller must not
// free.
const char* SemaphoreErrorText(status_t code) {
    switch (code) {
        case B_NO_MEMORY:
            return "Fatal memory allocation error";
        case B_NO_MORE_SEMS:
            return "Fatal error, no more semaphores avaiable";
        case B_BAD_VALUE:
            return "Bad semaphore, bad!";
        default:
            return "The semaphore has gone pear shaped";
    }
}

void ShowError(const char* text, alert_type type) {
    (new BAlert("ERR", text, "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_EVEN_SPACING, type))->Go();
}

// Collapses a stored switch byte to 0 or 1, so 7 becomes 1.
uint8 Switch(uint8 value) {
    return value != 0 ? 1 : 0;
}

}  // namespace

SpectrumView::SpectrumView(BRect frame, BWindow* owner, SpectrumPrefs* settings)
    : BView(frame, "SpectrumView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_PULSE_NEEDED),
      prefs(settings),
      window(owner) {
    // The count starts at 0, so the semaphore cannot be acquired until the release at the end of
    // the constructor. Both early returns skip that release, and bitmapA is then still null, which
    // DrawSpectrum and the destructor test before they try to acquire.
    frameSem = create_sem(0, "FlamingSem");
    if (frameSem < 0) {
        ShowError(SemaphoreErrorText(frameSem), B_STOP_ALERT);
        return;
    }
    // Seeding has to come before FillTables, because SetUpSmokeTable fills its table from
    // std::rand.
    std::srand(static_cast<unsigned>(static_cast<uint64>(real_time_clock_usecs()) & 0xFFFFFFFFu));
    SetViewColor(B_TRANSPARENT_COLOR);
    if (!FillTables()) {
        ShowError("Unable to allocate enough memory for Pyre Wick bitmaps", B_INFO_ALERT);
        return;
    }
    if (hasmmx()) useMMX = hasMMX = true;
    release_sem(frameSem);
}

// Bitmaps, clock, peaks and the effects' tables; false when a bitmap could
// not be had, leaving the view without bitmaps (it composes nothing).
bool SpectrumView::FillTables() {
    const BRect bounds(0, 0, kFrameWidth - 1, kFrameHeight - 1);
    bitmapA = new (std::nothrow) BBitmap(bounds, B_RGB32, false, false);
    if (bitmapA && bitmapA->IsValid()) bitmapB = new (std::nothrow) BBitmap(bounds, B_RGB32, false, false);
    // Both bitmaps are kept or neither is, so a non-null bitmapA is enough to tell the other
    // methods that the pair exists.
    if (!bitmapA || !bitmapA->IsValid() || !bitmapB || !bitmapB->IsValid()) {
        delete bitmapA;
        delete bitmapB;
        bitmapA = bitmapB = nullptr;
        return false;
    }
    // The effects read the previous frame, so both bitmaps start as zeros to give the first frames
    // a defined source.
    std::memset(bitmapA->Bits(), 0, static_cast<size_t>(bitmapA->BitsLength()));
    std::memset(bitmapB->Bits(), 0, static_cast<size_t>(bitmapB->BitsLength()));
    frontBitmap = bitmapA;
    backBitmap = bitmapB;
    lastPulse = real_time_clock_usecs();
    std::fill(std::begin(levels), std::end(levels), 0);
    std::fill(std::begin(peaks), std::end(peaks), 0);
    std::fill(std::begin(peakStep), std::end(peakStep), 0);
    std::fill(std::begin(peakHang), std::end(peakHang), 0.0f);
    SetUpSmokeTable();
    SetUpWarp();
    return true;
}

SpectrumView::~SpectrumView() {
    // Without bitmaps the semaphore was never released: nothing to wait for.
    if (bitmapA && acquire_sem(frameSem) == B_OK) {
        delete bitmapA;
        bitmapA = nullptr;
        delete bitmapB;
        bitmapB = nullptr;
        frontBitmap = backBitmap = nullptr;
    }
    delete menu;
    menu = nullptr;
    if (frameSem >= 0) delete_sem(frameSem);
}

// A repaint composes a frame with fresh settings but neither takes pending levels nor ages the
// peaks; both are left to Pulse.
void SpectrumView::Draw(BRect updateRect) {
    (void)updateRect;
    TakeSettingsSnapshot();
    DrawSpectrum();
}

// The order matters: UpdatePeaks needs the new levels and the falloff and hang settings from the
// snapshot, and DrawSpectrum needs the peaks it leaves.
void SpectrumView::Pulse() {
    const bigtime_t now = real_time_clock_usecs();
    const bigtime_t elapsed = now - lastPulse;
    lastPulse = now;
    TakePendingLevels();
    TakeSettingsSnapshot();
    UpdatePeaks(elapsed);
    DrawSpectrum();
    // Levels last for one pulse. If the host stores nothing before the next one, that pulse sees
    // silence and the peaks can fall, instead of the old levels repeating.
    std::fill(std::begin(levels), std::end(levels), 0);
}

// Only the latest set is kept: a second call before the next pulse overwrites the first. The copy
// count is in four-byte words, 72 / 4 = 18.
void SpectrumView::StoreLevels(const uint8* data) {
    std::lock_guard<std::mutex> guard(levelsLock);
    FastCopy(pendingLevels, data, kBands / 4);
    pendingFull = true;
}

void SpectrumView::TakePendingLevels() {
    std::lock_guard<std::mutex> guard(levelsLock);
    if (!pendingFull) return;
    FastCopy(levels, pendingLevels, kBands / 4);
    pendingFull = false;
}

// The settings lock is held just for the copy, and the clamping then works on the view's own
// record. The lower bound of 1 on elements matters because the display modes divide by it.
void SpectrumView::TakeSettingsSnapshot() {
    if (prefs) {
        BAutolock<BLocker> hold(&prefs->lock);
        frameMode = prefs->currentMode;
        frameSettings = *prefs->current;
    }
    frameSettings.elements = std::clamp(frameSettings.elements, 1, kBands);
    // The modes subtract this offset from both the scale and the row, so a full peak in the bars
    // stays on one row: 115 - 0 - 100 = 15, and 115 - 10 - 90 = 15.
    frameSettings.peakOffset = std::clamp(frameSettings.peakOffset, 0, 10);
    frameSettings.showPeaks = Switch(frameSettings.showPeaks);
    frameSettings.showSpectrum = Switch(frameSettings.showSpectrum);
    frameSettings.effectsOn = Switch(frameSettings.effectsOn);
}

// A peak jumps to a higher level, holds for the hang time, then falls by a step that grows by one
// each pulse. With a falloff of 2 and silence, a peak of 10 goes to 8, 5, 1 and then 0.
void SpectrumView::UpdatePeaks(bigtime_t elapsed) {
    const uint8 firstStep =
        static_cast<uint8>(std::min<uint32>(static_cast<uint8>(frameSettings.peakFalloff), 100));
    // The hang test compares in single precision against the product taken
    // as an unsigned 32-bit number (it wraps for absurd settings).
    const float hangLimit = static_cast<float>(static_cast<uint32>(frameSettings.peakHangMs) * 1000u);
    const float elapsedFloat = static_cast<float>(elapsed);
    for (int32 i = 0; i < kBands; ++i) {
        // Strictly greater: a level equal to the peak does not restart the hang.
        if (levels[i] > peaks[i]) {
            peaks[i] = levels[i];
            peakHang[i] = 0.0f;
            peakStep[i] = firstStep;
            continue;
        }
        peakHang[i] += elapsedFloat;
        // The hang time is not reset once it runs out, so the peak drops on every later pulse
        // until a higher level arrives.
        if (!(peakHang[i] > hangLimit)) continue;
        // Tested before subtracting, because the unsigned byte would otherwise wrap to a high
        // value.
        if (peaks[i] < peakStep[i]) {
            peaks[i] = 0;
        } else {
            peaks[i] = static_cast<uint8>(peaks[i] - peakStep[i]);
            peakStep[i] = static_cast<uint8>(std::min(peakStep[i] + 1, 100));
        }
        // The marker never rests below the current level, even after the drop to 0 above.
        if (peaks[i] < levels[i]) peaks[i] = levels[i];
    }
}

void SpectrumView::DrawSpectrum() {
    // The semaphore is taken before the window lock and released on every path past this line,
    // including when the window cannot be locked.
    if (!bitmapA || acquire_sem(frameSem) != B_OK) return;
    if (visible && window && window->Lock()) {
        if (frameSettings.effectsOn) {
            // The effect reads the back bitmap, so its edges are zeroed before the effect runs.
            ClearBitmapEdges();
            RunEffect();
        } else {
            ClearBitmap();
        }
        DrawMode();
        DrawBitmap(frontBitmap, BRect(2, 2, 276, 116), BRect(0, 0, 276, 116));
        // Swapping after the blit makes this frame, drawn levels included, the source of the next
        // effect; that feedback is what leaves trails.
        SwapBitmaps();
        window->Unlock();
    }
    release_sem(frameSem);
}

void SpectrumView::RunEffect() {
    switch (frameSettings.effect) {
        case kSmokeEffect:
            SmokeBlur();
            break;
        case kWindEffect:
            CircleBlur();
            break;
        default:
            Warp();
            break;
    }
}

void SpectrumView::DrawMode() {
    switch (frameMode) {
        case kRingsMode:
            DrawRings();
            break;
        case kBarsMode:
            DrawBars();
            break;
        case kFlamesMode:
            DrawFlames();
            break;
        default:
            DrawWave();
            break;
    }
}

// Zeroes the whole top row, and in each later row the two leftmost and two rightmost pixels, at 8
// bytes a pair. The bottom row gets no full clear.
void SpectrumView::ClearBitmapEdges() {
    auto* bits = static_cast<uint8*>(backBitmap->Bits());
    const int32 bpr = backBitmap->BytesPerRow();
    std::memset(bits, 0, 4 * kFrameWidth);
    for (int32 y = 1; y < kFrameHeight; ++y) {
        uint8* row = bits + y * bpr;
        std::memset(row, 0, 8);
        std::memset(row + 4 * (kFrameWidth - 2), 0, 8);
    }
}

// Used when no effect overwrites the front bitmap, which still holds an older frame. The mask
// keeps the alpha byte, so 0x80123456 becomes 0x80000000.
void SpectrumView::ClearBitmap() {
    if (!frontBitmap) return;
    auto* bits = static_cast<uint8*>(frontBitmap->Bits());
    const int32 bpr = frontBitmap->BytesPerRow();
    for (int32 y = 0; y < kFrameHeight; ++y) {
        uint32* row = reinterpret_cast<uint32*>(bits + y * bpr);
        for (int32 x = 0; x < kFrameWidth; ++x) row[x] &= 0xFF000000u;
    }
}

void SpectrumView::SwapBitmaps() {
    if (frontBitmap == bitmapA) {
        frontBitmap = bitmapB;
        backBitmap = bitmapA;
    } else {
        frontBitmap = bitmapA;
        backBitmap = bitmapB;
    }
}
