// Per-frame cost of the full-frame effects, on both paths, alone and as the
// first layer of a composed frame (effect, then a display mode), next to the
// floor of copying one 280 x 120 frame with memcpy.
//
// Every benchmark reports the median of its repetitions, per frame, and the
// counter x_memcpy: its time as a multiple of that of a memcpy of one frame,
// timed alongside. The effects run as the engine chooses
// them (eight-pixel AVX2 rows for the blurs where the processor has AVX2);
// .../FourPixelRows shows the blurs' SSE2 rows whatever the processor.
// .../Cold runs each frame, and the memcpy beside it, with the caches
// emptied first, as the live player finds them after its 16 ms sleep.
//
// Render/DumpFire/3000 runs `pyrewick render --levels L --dump-bitmaps
// /dev/null` for 3,000 frames of the default look (fire under flames) and
// sets its time per frame (us_per_frame) beside that of a composed frame of
// the same look timed just before (frame_us, as Frame/Warp/MMX/Flames):
// x_frame is their ratio, what the rest of a render (levels, pulse, blit,
// dump, thread hand-overs, start-up) costs on top; x_frame_steady leaves out
// the start-up, the time of a render of one frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/ChildProcess.h"
#include "engine/BlurRows.h"
#include "engine/PixelQuad.h"
#include "engine/SpectrumView.h"
#include "kit/storage/Entry.h"
#include "settings/SpectrumPrefs.h"

namespace {

constexpr int kRepetitions = 9;
constexpr double kMinSeconds = 0.05;
constexpr int kColdIterations = 200;

// A view on default settings (no file), its pictures filled with noise and
// its levels with a busy spectrum.
class Engine {
public:
    Engine() : prefs_(BEntry()) {
        view_.reset(new SpectrumView(BRect(0, 0, kFrameWidth - 5, kFrameHeight - 5), nullptr, &prefs_));
        std::mt19937 random(1);
        for (BBitmap* bitmap : {view_->frontBitmap, view_->backBitmap}) {
            auto* bits = static_cast<uint8*>(bitmap->Bits());
            std::generate_n(bits, bitmap->BitsLength(), [&] { return static_cast<uint8>(random()); });
        }
        for (int32 band = 0; band < kBands; ++band) {
            view_->levels[band] = static_cast<uint8>(240 - 2 * band + random() % 16);
            view_->peaks[band] = static_cast<uint8>(std::min(255, view_->levels[band] + 10));
        }
    }

    SpectrumView& View() { return *view_; }
    const ModeSettings& Defaults(int32 mode) const { return prefs_.modes[mode]; }

private:
    SpectrumPrefs prefs_;
    std::unique_ptr<SpectrumView> view_;
};

Engine& SharedEngine() {
    static Engine engine;
    return engine;
}

// Reads through 64 MB, twice the last-level cache, one byte per cache line,
// so that neither the caches nor the TLB hold anything of a frame.
void EvictCaches() {
    static std::vector<uint8> buffer(64 << 20, 1);
    uint32 sum = 0;
    for (size_t i = 0; i < buffer.size(); i += 64) sum += buffer[i];
    benchmark::DoNotOptimize(sum);
}

// Runs `frame` once per iteration, each time right after a memcpy of one
// whole frame between the view's two bitmaps, and reports the time of
// `frame` alone and x_memcpy, the ratio of the two: both are measured side
// by side, under the same load. With `cold`, the caches are emptied before
// the memcpy and before `frame`, as the live player finds them after its
// 16 ms sleep; the emptying is not timed.
template <typename Frame>
void TimeFrames(benchmark::State& state, SpectrumView& view, Frame frame, bool cold = false) {
    using Clock = std::chrono::steady_clock;
    const auto length = static_cast<size_t>(view.backBitmap->BitsLength());
    std::chrono::duration<double> frames{0};
    std::chrono::duration<double> copies{0};
    for (auto _ : state) {
        if (cold) EvictCaches();
        const auto start = Clock::now();
        std::memcpy(view.frontBitmap->Bits(), view.backBitmap->Bits(), length);
        benchmark::ClobberMemory();
        const auto copied = Clock::now();
        if (cold) EvictCaches();
        const auto started = Clock::now();
        frame();
        benchmark::ClobberMemory();
        const auto composed = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(composed - started).count());
        frames += composed - started;
        copies += copied - start;
    }
    state.counters["x_memcpy"] = frames / copies;
}

void RunEffect(SpectrumView& view, int32 effect) {
    view.frameSettings.effect = effect;
    view.RunEffect();
}

void RunMode(SpectrumView& view, int32 mode) {
    view.frameMode = mode;
    view.DrawMode();
}

void FrameCopy(benchmark::State& state) {
    SpectrumView& view = SharedEngine().View();
    const auto length = static_cast<size_t>(view.backBitmap->BitsLength());
    TimeFrames(state, view, [&] { std::memcpy(view.frontBitmap->Bits(), view.backBitmap->Bits(), length); });
}

void EffectAlone(benchmark::State& state, int32 effect, bool mmx) {
    SpectrumView& view = SharedEngine().View();
    view.useMMX = mmx;
    TimeFrames(state, view, [&] { RunEffect(view, effect); });
}

void EffectCold(benchmark::State& state, int32 effect, bool mmx) {
    SpectrumView& view = SharedEngine().View();
    view.useMMX = mmx;
    TimeFrames(
        state, view, [&] { RunEffect(view, effect); }, true);
}

// The blurs' four-pixel rows, which processors without AVX2 run.
void FourPixelRows(benchmark::State& state, int32 effect, bool mmx) {
    SpectrumView& view = SharedEngine().View();
    const BlurFrame frame{static_cast<const uint8*>(view.backBitmap->Bits()),
                          static_cast<uint8*>(view.frontBitmap->Bits()), view.backBitmap->BytesPerRow(), mmx};
    TimeFrames(state, view, [&] {
        if (effect == kSmokeEffect) {
            BlurRows<PixelQuad>::Smoke(frame, view.smokeTable, view.smokeCounter);
        } else {
            BlurRows<PixelQuad>::Wind(frame);
        }
    });
}

// Sets the shared view up for frames of `effect` under `mode`.
SpectrumView& FrameView(int32 effect, bool mmx, int32 mode) {
    Engine& engine = SharedEngine();
    SpectrumView& view = engine.View();
    view.useMMX = mmx;
    view.frameMode = mode;
    view.frameSettings = engine.Defaults(mode);
    view.frameSettings.effect = effect;
    view.frameSettings.effectsOn = 1;
    return view;
}

// As DrawSpectrum composes a frame, short of the blit.
void ComposeFrame(SpectrumView& view) {
    view.ClearBitmapEdges();
    RunEffect(view, view.frameSettings.effect);
    RunMode(view, view.frameMode);
    view.SwapBitmaps();
}

void ComposedFrame(benchmark::State& state, int32 effect, bool mmx, int32 mode) {
    SpectrumView& view = FrameView(effect, mmx, mode);
    TimeFrames(state, view, [&] { ComposeFrame(view); });
}

constexpr int kDumpFrames = 3000;

// Seconds per composed frame of fire under flames, over `count` frames.
double FireFrameSeconds(int count) {
    SpectrumView& view = FrameView(kFireEffect, true, kFlamesMode);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) ComposeFrame(view);
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / count;
}

void DumpFire(benchmark::State& state) {
    char name[] = "/tmp/pyrewick-bench-XXXXXX";
    if (mkdtemp(name) == nullptr) {
        state.SkipWithError("cannot make a scratch directory");
        return;
    }
    const std::filesystem::path directory = name;
    {
        std::ofstream levels(directory / "levels", std::ios::binary);
        for (int k = 0; k < kDumpFrames; ++k)
            for (int band = 0; band < kBands; ++band)
                levels.put(static_cast<char>((k * 7 + band * 13) % 256));
    }
    const auto render = [&](const char* frames) {
        return bench::RunChild({bench::ProgramBeside("pyrewick"), "render", "--levels",
                                (directory / "levels").string(), "--frames", frames, "--settings-dir",
                                directory.string(), "--clock-start", "1000000", "--dump-bitmaps",
                                "/dev/null"});
    };
    double frame = 0;
    double rendered = 0;
    double startUp = 0;
    for (auto _ : state) {
        frame += FireFrameSeconds(kDumpFrames);
        const bench::ChildCost cost = render(std::to_string(kDumpFrames).c_str());
        const bench::ChildCost one = render("1");
        if (!cost.ok || !one.ok) {
            state.SkipWithError("the render failed");
            break;
        }
        state.SetIterationTime(cost.wallSeconds);
        rendered += cost.wallSeconds / kDumpFrames;
        startUp += one.wallSeconds / kDumpFrames;
    }
    std::filesystem::remove_all(directory);
    const double runs = static_cast<double>(state.iterations());
    state.counters["us_per_frame"] = rendered / runs * 1e6;
    state.counters["frame_us"] = frame / runs * 1e6;
    state.counters["x_frame"] = rendered / frame;
    state.counters["x_frame_steady"] = (rendered - startUp) / frame;
}

template <typename Function, typename... Args>
benchmark::internal::Benchmark* Registered(const std::string& name, Function function, Args... args) {
    return benchmark::RegisterBenchmark(name.c_str(), function, args...)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
}

template <typename Function, typename... Args>
void Register(const std::string& name, Function function, Args... args) {
    Registered(name, function, args...)->MinTime(kMinSeconds);
}

// A fixed count of iterations: each empties the caches twice, which takes
// far longer than the frame.
template <typename Function, typename... Args>
void RegisterCold(const std::string& name, Function function, Args... args) {
    Registered(name, function, args...)->Iterations(kColdIterations);
}

const bool kRegistered = [] {
    struct Named {
        int32 id;
        const char* name;
    };
    const Named effects[] = {{kSmokeEffect, "Smoke"}, {kWindEffect, "Wind"}, {kFireEffect, "Warp"}};
    const Named modes[] = {
        {kRingsMode, "Rings"}, {kBarsMode, "Bars"}, {kFlamesMode, "Flames"}, {kWaveMode, "Wave"}};
    const Named paths[] = {{1, "MMX"}, {0, "Plain"}};
    Register("FrameCopy/memcpy", FrameCopy);
    benchmark::RegisterBenchmark("Render/DumpFire/3000", DumpFire)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
    for (const Named& effect : effects) {
        for (const Named& path : paths) {
            const std::string name = std::string("Effect/") + effect.name + "/" + path.name;
            Register(name, EffectAlone, effect.id, path.id != 0);
            RegisterCold(name + "/Cold", EffectCold, effect.id, path.id != 0);
            if (effect.id != kFireEffect)
                Register(name + "/FourPixelRows", FourPixelRows, effect.id, path.id != 0);
        }
    }
    for (const Named& effect : effects)
        for (const Named& path : paths)
            for (const Named& mode : modes)
                Register(std::string("Frame/") + effect.name + "/" + path.name + "/" + mode.name,
                         ComposedFrame, effect.id, path.id != 0, mode.id);
    return true;
}();

}  // namespace
