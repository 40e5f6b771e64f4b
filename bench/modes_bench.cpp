// Per-frame cost of the four display modes (Parts 3.3, 3.4): one iteration
// is one call of the mode, drawing into frontBitmap as DrawSpectrum would
// after the effect.
//
//   <Mode>/Default  the mode's record as Part 2.1's defaults leave it
//                   (elements 67, peakOffset 5, default colours and
//                   switches), on a typical falling spectrum
//   <Mode>/Full72   the same record at 72 elements, both switches on, every
//                   level and peak 255: about the most pixels a frame of the
//                   mode can cost
//
// The "frames/s" counter is the rate of mode calls; the budget of a whole
// frame (effect, mode, blit) is one pulse, 16,777 microseconds.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/SpectrumView.h"
#include "kit/storage/Entry.h"
#include "settings/SpectrumPrefs.h"

namespace {

// One engine for every benchmark: the view is large and its construction
// fills the effects' random tables.
class Engine {
public:
    Engine() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pyrewick-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) directory_ = pattern;
        const std::string file = (directory_ / kSettingsFileName).string();
        prefs = new SpectrumPrefs(BEntry(file.c_str()));
        view = new SpectrumView(BRect(0, 0, kFrameWidth - 5, kFrameHeight - 5), nullptr, prefs);
    }
    ~Engine() {
        delete view;
        delete prefs;
        std::error_code ignored;
        if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
    }

    SpectrumPrefs* prefs = nullptr;
    SpectrumView* view = nullptr;

private:
    std::filesystem::path directory_;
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
    switch (mode) {
        case kRingsMode: view->DrawRings(); break;
        case kBarsMode: view->DrawBars(); break;
        case kFlamesMode: view->DrawFlames(); break;
        default: view->DrawWave(); break;
    }
}

enum class Load { Default, Full72 };

template <int32 Mode, Load L, bool UpsideDown = false>
void BM_Mode(benchmark::State& state) {
    Engine& engine = TheEngine();
    SpectrumView* const view = engine.view;
    if (view == nullptr || view->frontBitmap == nullptr) {
        state.SkipWithError("the engine was built without bitmaps");
        return;
    }
    // The defaults of Part 2.1, as SpectrumPrefs sets them for a fresh file.
    engine.prefs->SetDefaults();
    view->frameMode = Mode;
    view->frameSettings = engine.prefs->modes[Mode];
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
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
    view->upsideDown = false;
}

BENCHMARK(BM_Mode<kRingsMode, Load::Default>)->Name("Rings/Default");
BENCHMARK(BM_Mode<kRingsMode, Load::Full72>)->Name("Rings/Full72");
BENCHMARK(BM_Mode<kBarsMode, Load::Default>)->Name("Bars/Default");
BENCHMARK(BM_Mode<kBarsMode, Load::Full72>)->Name("Bars/Full72");
BENCHMARK(BM_Mode<kFlamesMode, Load::Default>)->Name("Flames/Default");
BENCHMARK(BM_Mode<kFlamesMode, Load::Full72>)->Name("Flames/Full72");
BENCHMARK(BM_Mode<kFlamesMode, Load::Full72, true>)->Name("Flames/Full72/UpsideDown");
BENCHMARK(BM_Mode<kWaveMode, Load::Default>)->Name("Wave/Default");
BENCHMARK(BM_Mode<kWaveMode, Load::Full72>)->Name("Wave/Full72");

}  // namespace
