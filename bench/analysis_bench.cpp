// Costs of the host's audio side, and of whole renders next to ffmpeg's own
// showfreqs filter on the same audio.
//
//   Analysis/<rate>      one pulse's levels (window, FFT, bands, gain) on the
//                        demo song's samples taken as audio at that rate
//   DemoSong/60s         synthesising a minute of the demo
//   Render/Null/60s      `pyrewick render DEMO.wav -o last.png`, a minute, only
//                        the last picture: decoding, analysis and the frames
//   Render/H264/60s      the same to an .mp4 (H.264 and AAC) at the default
//                        size, each run paired with one of ffmpeg turning the
//                        same WAV into an .mp4 with its showfreqs filter, same
//                        size, rate and encoder flags: x_showfreqs is the
//                        render's time over ffmpeg's
//   Render/VP9/60s       the same to a .webm (VP9 and Opus), each run paired
//                        with one to an .mp4: x_mp4 is the .webm's time over
//                        the .mp4's
//   Quality/Default/20s  20 s of the demo by `render -o x.mp4` as it comes,
//                        against the true pictures (the --dump-window of the
//                        same run, enlarged the same way): psnr_db over every
//                        pixel's red, green and blue, and mb_per_min of the
//                        file
//   Quality/WebM/20s     the same for `render -o x.webm`
//   Quality/Baseline/20s the same true pictures encoded as the renders used
//                        to: the window's size, x264 "ultrafast", CRF 18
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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ChildProcess.h"
#include "host/analysis/SpectrumAnalyzer.h"
#include "host/audio/DemoSong.h"
#include "host/video/VideoEncoder.h"
#include "kit/interface/PixelZoom.h"
#include "tests/support/AudioWriter.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int64_t kMinuteMicros = 60'000'000;
constexpr double kMinuteSeconds = 60.0;
constexpr int kWindowWidth = 276;
constexpr int kWindowHeight = 116;
constexpr int kDefaultZoom = 2;  // host::DefaultZoom(Mp4), checked below
constexpr int kQualitySeconds = 20;

std::string DefaultVideoSize() {
    const int zoom = host::DefaultZoom(host::VideoFormat::Mp4);
    return std::to_string(kWindowWidth * zoom) + "x" + std::to_string(kWindowHeight * zoom);
}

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

using bench::ChildCost;
using bench::ProgramBeside;
using bench::RunChild;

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

// A second command, run right after the measured one in each iteration:
// the counter `ratio` is the measured command's time over this one's in
// the same pair, so that the comparison holds while the machine's speed
// drifts.
struct Peer {
    std::vector<std::string> argv;
    const char* ratio;
};

// `seconds`: the length of what the child renders, for x_realtime.
void MeasureChild(benchmark::State& state, const std::vector<std::string>& argv,
                  double seconds = kMinuteSeconds, const Peer* peer = nullptr) {
    if (!TheScratch().Ready()) {
        state.SkipWithError("cannot write the demo WAV");
        return;
    }
    double cpu = 0;
    double ratios = 0;
    for (auto _ : state) {
        const ChildCost cost = RunChild(argv);
        const ChildCost peerCost = peer != nullptr ? RunChild(peer->argv) : cost;
        if (!cost.ok || !peerCost.ok) {
            state.SkipWithError(("failed: " + (cost.ok ? peer->argv : argv)[0]).c_str());
            return;
        }
        state.SetIterationTime(cost.wallSeconds);
        cpu += cost.cpuSeconds;
        ratios += cost.wallSeconds / peerCost.wallSeconds;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["x_realtime"] = benchmark::Counter(seconds * runs, benchmark::Counter::kIsRate);
    state.counters["x_realtime_cpu"] = seconds * runs / cpu;
    if (peer != nullptr) state.counters[peer->ratio] = ratios / runs;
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

std::vector<std::string> ShowfreqsArguments() {
    const std::string filter = std::string("[0:a]showfreqs=s=") + DefaultVideoSize() + ":rate=1000000/" +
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
    return argv;
}

void RenderNull(benchmark::State& state) {
    // Only the last picture is written: the analysis and the frames alone.
    MeasureChild(state, RenderArguments("last.png"));
}
// The .mp4 against showfreqs (x_showfreqs), the .webm against the .mp4
// (x_mp4).
void RenderH264(benchmark::State& state) {
    const Peer showfreqs{ShowfreqsArguments(), "x_showfreqs"};
    MeasureChild(state, RenderArguments("ours.mp4"), kMinuteSeconds, &showfreqs);
}
void RenderVP9(benchmark::State& state) {
    const Peer mp4{RenderArguments("ours.mp4"), "x_mp4"};
    MeasureChild(state, RenderArguments("ours.webm"), kMinuteSeconds, &mp4);
}

// A whole render is long: three single runs, their median and spread.
void WholeRun(benchmark::internal::Benchmark* benchmark) {
    benchmark->UseManualTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly()->Unit(
        benchmark::kMillisecond);
}
BENCHMARK(RenderNull)->Name("Render/Null/60s")->Apply(WholeRun);
BENCHMARK(RenderH264)->Name("Render/H264/60s")->Apply(WholeRun);
BENCHMARK(RenderVP9)->Name("Render/VP9/60s")->Apply(WholeRun);

// Reads a video's frames as 0x00RRGGBB words through ffmpeg.
class DecodedVideo {
public:
    explicit DecodedVideo(const std::string& path)
        : pipe_(popen(
              ("ffmpeg -v error -i '" + path + "' -fps_mode passthrough -f rawvideo -pix_fmt bgr0 pipe:1")
                  .c_str(),
              "r")) {}
    ~DecodedVideo() {
        if (pipe_) pclose(pipe_);
    }
    DecodedVideo(const DecodedVideo&) = delete;
    DecodedVideo& operator=(const DecodedVideo&) = delete;
    bool Next(std::vector<uint32_t>* frame) {
        return pipe_ && std::fread(frame->data(), sizeof(uint32_t), frame->size(), pipe_) == frame->size();
    }

private:
    FILE* pipe_;
};

// Squared error of red, green and blue summed over a frame.
double SquaredError(const std::vector<uint32_t>& truth, const std::vector<uint32_t>& seen) {
    double sum = 0;
    for (size_t i = 0; i < truth.size(); ++i)
        for (int shift : {0, 8, 16}) {
            const int d =
                static_cast<int>(truth[i] >> shift & 0xFF) - static_cast<int>(seen[i] >> shift & 0xFF);
            sum += d * d;
        }
    return sum;
}

// PSNR of `video` against the window's pictures that `render
// --dump-window` wrote, enlarged `zoom` times.
double MeasurePsnr(const std::string& dumpPath, const std::string& video, int zoom) {
    std::ifstream dump(dumpPath, std::ios::binary);
    DecodedVideo decoded(video);
    std::vector<uint32_t> frame(static_cast<size_t>(kWindowWidth * kWindowHeight));
    std::vector<uint32_t> seen(static_cast<size_t>(kWindowWidth * kWindowHeight * zoom * zoom));
    std::vector<uint32_t> truth(seen.size());
    double error = 0;
    double samples = 0;
    while (dump.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frame.size() * 4)) &&
           decoded.Next(&seen)) {
        for (uint32_t& pixel : frame) pixel &= 0xFFFFFF;
        kit::ZoomNearest(frame, kWindowWidth, kWindowHeight, zoom, truth);
        for (uint32_t& pixel : seen) pixel &= 0xFFFFFF;
        error += SquaredError(truth, seen);
        samples += static_cast<double>(truth.size()) * 3;
    }
    return samples == 0 || error == 0 ? 0 : 10 * std::log10(255.0 * 255.0 / (error / samples));
}

void ReportQuality(benchmark::State& state, const std::string& dump, const std::string& video, int zoom) {
    state.counters["psnr_db"] = MeasurePsnr(dump, video, zoom);
    state.counters["mb_per_min"] =
        static_cast<double>(fs::file_size(video)) / 1e6 / (kQualitySeconds / kMinuteSeconds);
}

// A render of the demo's first seconds that also writes its true pictures.
std::vector<std::string> QualityRender(const std::string& output) {
    std::vector<std::string> arguments = RenderArguments(output);
    arguments.insert(arguments.end(), {"--seconds", std::to_string(kQualitySeconds), "--clock-start",
                                       "1000000", "--dump-window", TheScratch().Path("quality.dump")});
    return arguments;
}

// `render -o default.EXTENSION` as it comes.
void QualityDefault(benchmark::State& state, const std::string& extension) {
    static_assert(kDefaultZoom == 2);
    if (host::DefaultZoom(host::VideoFormat::Mp4) != kDefaultZoom)
        state.SkipWithError("the default zoom moved");
    const std::string video = "default." + extension;
    fs::remove(TheScratch().Path("quality.dump"));
    MeasureChild(state, QualityRender(video), kQualitySeconds);
    ReportQuality(state, TheScratch().Path("quality.dump"), TheScratch().Path(video), kDefaultZoom);
}
BENCHMARK_CAPTURE(QualityDefault, mp4, "mp4")->Name("Quality/Default/20s")->Apply(WholeRun);
BENCHMARK_CAPTURE(QualityDefault, webm, "webm")->Name("Quality/WebM/20s")->Apply(WholeRun);

// The renders before: window size, x264 ultrafast at CRF 18, AAC.
void QualityBaseline(benchmark::State& state) {
    fs::remove(TheScratch().Path("quality.dump"));
    if (!RunChild(QualityRender("last.png")).ok) {
        state.SkipWithError("the render failed");
        return;
    }
    const std::string truth = TheScratch().Path("quality.dump");
    const std::string video = TheScratch().Path("baseline.mp4");
    MeasureChild(state, {"ffmpeg",      "-v",
                         "error",       "-y",
                         "-f",          "rawvideo",
                         "-pix_fmt",    "bgr0",
                         "-video_size", "276x116",
                         "-framerate",  "1000000/16777",
                         "-i",          truth,
                         "-i",          TheScratch().Path("demo.wav"),
                         "-t",          std::to_string(kQualitySeconds),
                         "-map",        "0:v",
                         "-map",        "1:a",
                         "-c:v",        "libx264",
                         "-preset",     "ultrafast",
                         "-crf",        "18",
                         "-pix_fmt",    "yuv420p",
                         "-c:a",        "aac",
                         "-b:a",        "192k",
                         "-movflags",   "+faststart",
                         video});
    ReportQuality(state, TheScratch().Path("quality.dump"), video, 1);
}
BENCHMARK(QualityBaseline)->Name("Quality/Baseline/20s")->Apply(WholeRun);

}  // namespace
