// Per-frame cost of the four display modes: one iteration
// is one call of the mode, drawing into frontBitmap as DrawSpectrum would
// after the effect.
//
//   Mode/<mode>/Default  the mode's record as the defaults leave it
//                        (elements 67, peakOffset 5, default colours and
//                        switches), on a typical falling spectrum
//   Mode/<mode>/Full72   the same record at 72 elements, both switches on,
//                        every level and peak 255: about the most pixels a
//                        frame of the mode can cost
//
// Each figure is the median of 9 runs, per frame; the "frames/s" counter is
// the rate of mode calls. The budget of a whole frame (effect, mode, blit)
// is one pulse, 16,777 microseconds.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "engine/SpectrumView.h"
#include "kit/storage/Entry.h"
#include "settings/SpectrumPrefs.h"

namespace {

// One engine for every benchmark, on default settings (no settings file):
// the view is large and its construction fills the effects' random tables.
class Engine {
public:
    Engine() : prefs(BEntry()) {
        view.reset(new SpectrumView(BRect(0, 0, kFrameWidth - 5, kFrameHeight - 5), nullptr, &prefs));
    }

    SpectrumPrefs prefs;
    std::unique_ptr<SpectrumView> view;
};

Engine& TheEngine() {
    static Engine engine;
    return engine;
}

// A spectrum falling from the bass, with some ripple, peaks a little above.
void TypicalSpectrum(SpectrumView* view) {
    for (int32 band = 0; band < kBands; ++band) {
        const int32 level = 230 - band * 5 / 2 + ((band * 37) % 23) - 11;
        const int32 clamped = level < 0 ? 0 : level > 255 ? 255 : level;
        view->levels[band] = static_cast<uint8>(clamped);
        const int32 peak = clamped + 18;
        view->peaks[band] = static_cast<uint8>(peak > 255 ? 255 : peak);
    }
}

void DrawMode(SpectrumView* view, int32 mode) {
    view->frameMode = mode;
    view->DrawMode();
}

enum class Load { Default, Full72 };

template <int32 Mode, Load L, bool UpsideDown = false>
void BM_Mode(benchmark::State& state) {
    Engine& engine = TheEngine();
    SpectrumView* const view = engine.view.get();
    if (view == nullptr || view->frontBitmap == nullptr) {
        state.SkipWithError("the engine was built without bitmaps");
        return;
    }
    // The defaults, as SpectrumPrefs sets them for a fresh file.
    engine.prefs.SetDefaults();
    view->frameMode = Mode;
    view->frameSettings = engine.prefs.modes[Mode];
    view->upsideDown = UpsideDown;
    if constexpr (L == Load::Full72) {
        view->frameSettings.elements = kBands;
        view->frameSettings.showPeaks = 1;
        view->frameSettings.showSpectrum = 1;
        std::memset(view->levels, 255, sizeof view->levels);
        std::memset(view->peaks, 255, sizeof view->peaks);
    } else {
        TypicalSpectrum(view);
    }
    std::memset(view->frontBitmap->Bits(), 0, static_cast<size_t>(view->frontBitmap->BitsLength()));

    for (auto _ : state) {
        DrawMode(view, Mode);
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    view->upsideDown = false;
}

// Medians of 9 runs, per frame, in microseconds, like the effects' figures.
#define PYREWICK_MODE_BENCHMARK(name, ...) \
    BENCHMARK(BM_Mode<__VA_ARGS__>)        \
        ->Name(name)                       \
        ->Repetitions(9)                   \
        ->ReportAggregatesOnly(true)       \
        ->MinTime(0.05)                    \
        ->Unit(benchmark::kMicrosecond)

PYREWICK_MODE_BENCHMARK("Mode/Rings/Default", kRingsMode, Load::Default);
PYREWICK_MODE_BENCHMARK("Mode/Rings/Full72", kRingsMode, Load::Full72);
PYREWICK_MODE_BENCHMARK("Mode/Bars/Default", kBarsMode, Load::Default);
PYREWICK_MODE_BENCHMARK("Mode/Bars/Full72", kBarsMode, Load::Full72);
PYREWICK_MODE_BENCHMARK("Mode/Flames/Default", kFlamesMode, Load::Default);
PYREWICK_MODE_BENCHMARK("Mode/Flames/Full72", kFlamesMode, Load::Full72);
PYREWICK_MODE_BENCHMARK("Mode/Flames/Full72/UpsideDown", kFlamesMode, Load::Full72, true);
PYREWICK_MODE_BENCHMARK("Mode/Wave/Default", kWaveMode, Load::Default);
PYREWICK_MODE_BENCHMARK("Mode/Wave/Full72", kWaveMode, Load::Full72);

}  // namespace
