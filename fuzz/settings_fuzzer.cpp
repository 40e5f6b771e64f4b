// The settings file, any bytes of any length: SpectrumPrefs loads it (values
// kept as read, whatever they are), saves it back, and an engine view on
// those settings composes frames of every display mode and every effect,
// which must all draw safely: the engine clamps its per-frame copy.
#include <algorithm>
#include <cstring>

#include "engine/SpectrumView.h"
#include "fuzz/FuzzSupport.h"
#include "kit/interface/Window.h"
#include "kit/storage/Entry.h"
#include "settings/SpectrumPrefs.h"

namespace {

constexpr bigtime_t kClockStart = 1'000'000;
// Long enough between frames for any peak of a sensible hang time to fall.
constexpr bigtime_t kFrameGap = 700'000;
// The settings as read, each display mode, then each effect.
constexpr int32 kFrames = 8;

// Save keeps what it read: a file that starts with 'A' gets its own first
// 181 bytes back; any other keeps its bytes after the first 181.
void CheckSavedImage(const uint8_t* data, size_t size, const std::vector<uint8_t>& saved) {
    fuzz::Require(saved.size() == std::max(size, kSettingsFileSize), "Save changed the file's length");
    fuzz::Require(saved[0] == 'A', "Save wrote no marker");
    const bool loaded = size > 0 && data[0] == 'A';
    const size_t from = loaded ? 0 : kSettingsFileSize;
    const size_t to = loaded ? std::min(size, kSettingsFileSize) : size;
    for (size_t i = from; i < to; ++i)
        fuzz::Require(saved[i] == data[i], "Save changed a byte it had read or kept");
}

void SelectFrame(SpectrumPrefs& prefs, SpectrumView& view, int32 frame) {
    if (frame >= 1 && frame <= 4) {
        prefs.currentMode = frame - 1;
        prefs.current = &prefs.modes[prefs.currentMode];
    } else if (frame >= 5) {
        prefs.current->effect = frame - 5;
    }
    view.upsideDown = frame % 2 == 1;
    uint8 levels[kBands];
    for (int32 band = 0; band < kBands; ++band) levels[band] = static_cast<uint8>(band * 37 + frame * 101);
    levels[frame] = 255;
    view.StoreLevels(levels);
}

void CheckFrameSettings(const SpectrumView& view) {
    const ModeSettings& s = view.frameSettings;
    fuzz::Require(s.elements >= 1 && s.elements <= kBands, "a frame used elements outside 1..72");
    fuzz::Require(s.peakOffset >= 0 && s.peakOffset <= 10, "a frame used peakOffset outside 0..10");
    fuzz::Require(s.showPeaks <= 1 && s.showSpectrum <= 1 && s.effectsOn <= 1,
                  "a frame used a switch not 0 or 1");
}

// Composes the frames in a display window of its own, never shown, locked
// as its thread would hold it.
void DrawEveryModeAndEffect(SpectrumPrefs& prefs) {
    BWindow* window = new BWindow(BRect(0, 0, 275, 115), "Pyre Wick", B_NO_BORDER_WINDOW_LOOK,
                                  B_NORMAL_WINDOW_FEEL, B_NOT_RESIZABLE);
    fuzz::Require(window->Lock(), "cannot lock the display window");
    auto* view = new SpectrumView(window->Bounds(), window, &prefs);
    window->AddChild(view);
    fuzz::Require(view->frontBitmap != nullptr, "the engine has no bitmaps");
    for (int32 frame = 0; frame < kFrames; ++frame) {
        SelectFrame(prefs, *view, frame);
        fuzz::Screen().SetClock(kClockStart + (frame + 1) * kFrameGap);
        view->Pulse();
        CheckFrameSettings(*view);
    }
    window->Quit();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Screen().SetClock(kClockStart);
    const std::string path = fuzz::ScratchPath(kSettingsFileName);
    fuzz::WriteFile(path, data, size);
    SpectrumPrefs prefs{BEntry(path.c_str())};
    fuzz::Require(prefs.current == &prefs.modes[SpectrumPrefs::RecordIndex(prefs.currentMode)],
                  "current is not the record of currentMode");
    prefs.Save();
    CheckSavedImage(data, size, fuzz::ReadFile(path));
    DrawEveryModeAndEffect(prefs);
    return 0;
}
