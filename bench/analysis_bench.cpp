// Costs of the host's audio side, and of whole renders next to ffmpeg's own
// showfreqs filter on the same audio.
//
//   Analysis/<rate>      one pulse's levels (window, FFT, bands, gain) on the
//                        demo song's samples taken as audio at that rate
//   DemoSong/60s         synthesising a minute of the demo
//   Render/Null/60s      `pyrewick render DEMO.wav -o last.png`, a minute, only
//                        the last picture: decoding, analysis and the frames
//   Render/H264/60s      the same to an .mp4 (H.264 and AAC)
//   Showfreqs/H264/60s   ffmpeg turning the same WAV into an .mp4 with its
//                        showfreqs filter, same size, rate and encoder flags
//
// Per-pulse figures come with x_realtime, the audio time analysed per unit
// of time spent. Whole renders run the programs as child processes (the
// built `pyrewick` next to this benchmark); their times are wall-clock
// medians of 3 runs, with x_realtime and x_realtime_cpu (audio time per
// second of the child's processor time, all its threads and children).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/analysis/SpectrumAnalyzer.h"
#include "host/audio/DemoSong.h"
#include "host/video/VideoEncoder.h"
#include "tests/support/AudioWriter.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int64_t kMinuteMicros = 60'000'000;
constexpr double kMinuteSeconds = 60.0;
constexpr const char* kWindowSize = "276x116";

void AnalyzePulse(benchmark::State& state) {
    const host::AudioClip song = host::MakeDemoSong(10'000'000);
    host::AudioClip clip = song;
    clip.sampleRate = static_cast<int>(state.range(0));
    const std::vector<float> mono = host::MixToMono(clip);
    host::BandAnalyzer bands(clip.sampleRate);
    host::AutoGain gain;
    const int64_t pulses = host::PulseCountForFrames(clip.FrameCount(), clip.sampleRate);
    int64_t pulse = 0;
    for (auto _ : state) {
        const host::BandLevels levels =
            gain.Apply(bands.Measure(mono, host::PulseCentreFrame(pulse, clip.sampleRate)));
        benchmark::DoNotOptimize(levels);
        pulse = (pulse + 1) % pulses;
    }
    state.counters["x_realtime"] = benchmark::Counter(
        kPulseMicros / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel("FFT " + std::to_string(bands.FftSize()));
}
BENCHMARK(AnalyzePulse)->Name("Analysis")->Arg(44100)->Arg(48000)->Arg(96000)->Unit(benchmark::kMicrosecond);

void SynthesiseDemo(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(host::MakeDemoSong(kMinuteMicros));
    state.counters["x_realtime"] = benchmark::Counter(
        kMinuteSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(SynthesiseDemo)->Name("DemoSong/60s")->Unit(benchmark::kMillisecond);

// A scratch directory with a minute of the demo as a WAV, made once.
class Scratch {
public:
    Scratch() {
        char name[] = "/tmp/pyrewick-bench-XXXXXX";
        if (mkdtemp(name) == nullptr) return;
        directory_ = name;
        std::string error;
        if (!test::WriteAudioFile(Path("demo.wav"), host::MakeDemoSong(kMinuteMicros),
                                  SF_FORMAT_WAV | SF_FORMAT_FLOAT, -1, &error))
            directory_.clear();
    }
    ~Scratch() {
        std::error_code ignored;
        if (!directory_.empty()) fs::remove_all(directory_, ignored);
    }
    bool Ready() const { return !directory_.empty(); }
    std::string Path(const std::string& name) const { return (fs::path(directory_) / name).string(); }

private:
    std::string directory_;
};

Scratch& TheScratch() {
    static Scratch scratch;
    return scratch;
}

std::string ProgramBeside(const std::string& name) {
    std::error_code failure;
    const fs::path self = fs::read_symlink("/proc/self/exe", failure);
    return failure ? name : (self.parent_path() / name).string();
}

struct ChildCost {
    bool ok = false;
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

// Runs `argv` with its output thrown away; its wall and processor time.
ChildCost RunChild(std::vector<std::string> argv) {
    std::vector<char*> pointers;
    for (std::string& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY,
                                         0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ChildCost cost;
    if (spawned != 0) return cost;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return cost;
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    cost.wallSeconds = wall.count();
    cost.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return cost;
}

void MeasureChild(benchmark::State& state, const std::vector<std::string>& argv) {
    if (!TheScratch().Ready()) {
        state.SkipWithError("cannot write the demo WAV");
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        const ChildCost cost = RunChild(argv);
        if (!cost.ok) {
            state.SkipWithError(("failed: " + argv[0]).c_str());
            return;
        }
        state.SetIterationTime(cost.wallSeconds);
        cpu += cost.cpuSeconds;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["x_realtime"] = benchmark::Counter(kMinuteSeconds * runs, benchmark::Counter::kIsRate);
    state.counters["x_realtime_cpu"] = kMinuteSeconds * runs / cpu;
}

std::vector<std::string> RenderArguments(const std::string& output) {
    return {ProgramBeside("pyrewick"),
            "render",
            TheScratch().Path("demo.wav"),
            "--settings-dir",
            TheScratch().Path(""),
            "--quiet",
            "-o",
            TheScratch().Path(output),
            "-y"};
}

void RenderNull(benchmark::State& state) {
    // Only the last picture is written: the analysis and the frames alone.
    MeasureChild(state, RenderArguments("last.png"));
}
void RenderH264(benchmark::State& state) {
    MeasureChild(state, RenderArguments("ours.mp4"));
}

void ShowfreqsH264(benchmark::State& state) {
    const std::string filter = std::string("[0:a]showfreqs=s=") + kWindowSize + ":rate=1000000/" +
                               std::to_string(kPulseMicros) + ":fscale=log[v]";
    std::vector<std::string> argv = {"ffmpeg",
                                     "-hide_banner",
                                     "-nostdin",
                                     "-loglevel",
                                     "error",
                                     "-y",
                                     "-i",
                                     TheScratch().Path("demo.wav"),
                                     "-filter_complex",
                                     filter,
                                     "-map",
                                     "[v]",
                                     "-map",
                                     "0:a"};
    for (const std::string& argument : host::CodecArguments(host::VideoFormat::Mp4, true))
        argv.push_back(argument);
    argv.push_back(TheScratch().Path("showfreqs.mp4"));
    MeasureChild(state, argv);
}

// A whole render is long: three single runs, their median and spread.
void WholeRun(benchmark::internal::Benchmark* benchmark) {
    benchmark->UseManualTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly()->Unit(
        benchmark::kMillisecond);
}
BENCHMARK(RenderNull)->Name("Render/Null/60s")->Apply(WholeRun);
BENCHMARK(RenderH264)->Name("Render/H264/60s")->Apply(WholeRun);
BENCHMARK(ShowfreqsH264)->Name("Showfreqs/H264/60s")->Apply(WholeRun);

}  // namespace
