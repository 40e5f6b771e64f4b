// `pyrewick render`: runs the plug-in on the headless screen under the
// virtual clock, one pulse per frame, feeding it levels read from a file or
// analysed from audio (the demo song by default), and writes what its window
// showed: every frame as a video through ffmpeg, or the last one as a PNG.
#include <strings.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/analysis/SpectrumAnalyzer.h"
#include "host/audio/AudioInput.h"
#include "host/cli/Commands.h"
#include "host/cli/Options.h"
#include "host/cli/RenderOptions.h"
#include "host/render/LevelsFile.h"
#include "host/render/PluginHost.h"
#include "host/render/PngFile.h"
#include "host/video/Interrupt.h"
#include "host/video/PendingOutput.h"
#include "host/video/ProgressBar.h"
#include "host/video/SoundTrack.h"
#include "host/video/VideoEncoder.h"
#include "kit/headless/HeadlessScreen.h"
#include "kit/interface/Bitmap.h"
#include "kit/interface/InterfaceDefs.h"
#include "kit/interface/PixelZoom.h"
#include "kit/interface/Window.h"
#include "kit/kernel/OS.h"

namespace {

constexpr const char* kWindowTitle = "Pyre Wick";
constexpr int64_t kMaxZoom = 16;
constexpr double kMaxSeconds = 24.0 * 60.0 * 60.0;
constexpr double kFramesPerSecond = 1e6 / kPulseMicros;

void PrintUsage(FILE* out) {
    std::fputs(
        "usage: pyrewick render [AUDIO | --levels FILE] [-o FILE] [options]\n"
        "Runs the visualiser headlessly, one pulse per frame (16,777 us apart), on the\n"
        "spectrum of AUDIO, or of the built-in demo song when neither AUDIO nor --levels\n"
        "is given, and writes what its window shows.\n"
        "  AUDIO                 an audio file (WAV, AIFF, FLAC, Ogg Vorbis, Opus, MP3, ...)\n"
        "  --levels FILE         72-byte level records, one per pulse ('-' for standard input)\n"
        "  -o FILE               FILE.mp4, .mkv, .webm: a video with sound, made by ffmpeg;\n"
        "                        FILE.gif: a silent one; FILE.png: the window at the end\n"
        "  -y                    replace FILE if it exists\n"
        "  --seconds S           render the first S seconds only (the demo lasts 15 s)\n"
        "  --frames N            number of pulses (default: enough to cover the input)\n"
        "  --zoom N              enlarge the picture N times (1 to 16), pixels kept sharp\n"
        "  --quiet               no progress bar on standard error\n"
        "  --dump-bitmaps FILE   append every composed 280x120 frame (BGRA) to FILE ('-' for stdout)\n"
        "  --clock-start USEC    first reading of the virtual clock (default: the real clock)\n"
        "  --no-mmx              press Command+M before the first pulse\n"
        "  --upside-down         press Command+U before the first pulse\n"
        "  --settings-dir DIR    where the settings file lives\n"
        "  --plugin PATH         the add-on to load (default: next to this program)\n",
        out);
}

std::optional<OutputKind> OutputKindOf(const std::string& path) {
    if (path.empty()) return OutputKind::None;
    if (host::VideoFormatForPath(path)) return OutputKind::Video;
    if (strcasecmp(std::filesystem::path(path).extension().c_str(), ".png") == 0) return OutputKind::Png;
    return std::nullopt;
}

// Checks what the options say together; sets the error in `args`.
void CheckOptions(host::Options& args, RenderOptions* options) {
    if (!options->audioPath.empty() && !options->levelsPath.empty())
        args.Fail("give an audio file or --levels, not both");
    const std::optional<OutputKind> kind = OutputKindOf(options->outputPath);
    if (!kind) {
        args.Fail("the output " + options->outputPath + " must end in .mp4, .mkv, .webm, .gif or .png");
        return;
    }
    options->outputKind = *kind;
    std::string error;
    if (*kind != OutputKind::None && !host::MayWriteOutput(options->outputPath, options->overwrite, &error))
        args.Fail(error);
}

}  // namespace

std::optional<int> ParseRenderOptions(int argc, char** argv, RenderOptions* options) {
    host::Options args(argc, argv);
    while (args.Next()) {
        if (args.Is("--help", "-h")) {
            PrintUsage(stdout);
            return 0;
        } else if (args.Is("--levels")) {
            if (auto value = args.Value()) options->levelsPath = *value;
        } else if (args.Is("--frames")) {
            if (auto value = args.Value())
                options->frames = args.Integer(*value, "--frames", 0, 1'000'000'000);
        } else if (args.Is("--seconds")) {
            if (auto value = args.Value())
                options->seconds = args.Number(*value, "--seconds", 0.001, kMaxSeconds);
        } else if (args.Is("--zoom")) {
            if (auto value = args.Value())
                options->zoom = args.Integer(*value, "--zoom", 1, kMaxZoom).value_or(1);
        } else if (args.Is("--yes", "-y")) {
            options->overwrite = true;
        } else if (args.Is("--quiet", "-q")) {
            options->quiet = true;
        } else if (args.Is("--settings-dir")) {
            if (auto value = args.Value()) options->settingsDirectory = *value;
        } else if (args.Is("--clock-start")) {
            if (auto value = args.Value())
                options->clockStart = args.Integer(*value, "--clock-start", 0, INT64_MAX / 2);
        } else if (args.Is("--no-mmx")) {
            options->noMMX = true;
        } else if (args.Is("--upside-down")) {
            options->upsideDown = true;
        } else if (args.Is("--dump-bitmaps")) {
            if (auto value = args.Value()) options->dumpPath = *value;
        } else if (args.Is("--output", "-o")) {
            if (auto value = args.Value()) options->outputPath = *value;
        } else if (args.Is("--plugin")) {
            if (auto value = args.Value()) options->pluginPath = *value;
        } else if (args.IsPositional() && options->audioPath.empty()) {
            options->audioPath = args.Current();
        } else if (args.IsPositional()) {
            args.Fail("one audio file at most, not also " + args.Current());
        } else {
            args.Fail("unknown option " + args.Current() + " (see pyrewick render --help)");
        }
    }
    if (!args.Failed()) CheckOptions(args, options);
    if (args.Failed()) {
        std::fprintf(stderr, "pyrewick render: %s\n", args.Error().c_str());
        return 2;
    }
    return std::nullopt;
}

namespace {

int Fail(const std::string& message, int status) {
    std::fprintf(stderr, "pyrewick render: %s\n", message.c_str());
    return status;
}

// Appends every bitmap the display window draws, rows without padding.
class FrameDump {
public:
    bool Open(const std::string& path, std::string* error) {
        file_ = path == "-" ? stdout : std::fopen(path.c_str(), "wb");
        if (!file_) *error = "cannot write " + path + ": " + std::strerror(errno);
        return file_ != nullptr;
    }
    void Write(const BBitmap* bitmap) {
        if (!file_ || failed_) return;
        const auto* bits = static_cast<const uint8_t*>(bitmap->Bits());
        const size_t rowBytes = static_cast<size_t>(bitmap->Width()) * 4;
        for (int32 y = 0; y < bitmap->Height() && !failed_; ++y)
            failed_ = std::fwrite(bits + y * bitmap->BytesPerRow(), 1, rowBytes, file_) != rowBytes;
    }
    bool Close(std::string* error) {
        if (!file_) return true;
        const bool closed = file_ == stdout ? std::fflush(file_) == 0 : std::fclose(file_) == 0;
        file_ = nullptr;
        if (failed_ || !closed) *error = "cannot write the frame dump: " + std::string(std::strerror(errno));
        return !failed_ && closed;
    }

private:
    FILE* file_ = nullptr;
    bool failed_ = false;
};

// What the plug-in is fed: records of a levels file, or the analysis of a
// clip, pulse after pulse.
class LevelsFeed {
public:
    // Loads the input the options name. False with *error set when it cannot
    // be read.
    bool Load(const RenderOptions& options, std::string* error) {
        const int64_t maxMicros = options.seconds ? std::llround(*options.seconds * 1e6) : 0;
        if (!options.levelsPath.empty()) {
            if (!host::ReadLevelsFile(options.levelsPath, &levels_, error)) return false;
            if (levels_.trailingBytes > 0)
                std::fprintf(
                    stderr,
                    "pyrewick render: warning: ignoring a partial record of %zu bytes at the end of %s\n",
                    levels_.trailingBytes, options.levelsPath.c_str());
            pulses_ = static_cast<int64_t>(levels_.records.size());
        } else {
            clip_ = host::LoadAudioInput(options.audioPath, maxMicros, error);
            if (!clip_) return false;
            analyzer_.emplace(*clip_);
            pulses_ = analyzer_->PulseCount();
        }
        if (options.frames) pulses_ = *options.frames;
        if (maxMicros > 0) pulses_ = std::min(pulses_, (maxMicros + kPulseMicros - 1) / kPulseMicros);
        return true;
    }

    // Pulses to render.
    int64_t Pulses() const { return pulses_; }
    // The audio, when the input is audio.
    const host::AudioClip* Clip() const { return clip_ ? &*clip_ : nullptr; }

    // The levels of pulse `pulse`, asked for in turn; null past the end of a
    // levels file.
    const uint8* LevelsFor(int64_t pulse) {
        if (analyzer_) {
            current_ = analyzer_->LevelsForPulse(pulse);
            return current_.data();
        }
        if (pulse < static_cast<int64_t>(levels_.records.size()))
            return levels_.records[static_cast<size_t>(pulse)].data();
        return nullptr;
    }

private:
    host::LevelsFile levels_;
    std::optional<host::AudioClip> clip_;
    std::optional<host::SpectrumAnalyzer> analyzer_;
    host::BandLevels current_{};
    int64_t pulses_ = 0;
};

// The window's picture at the moment, enlarged `zoom` times.
struct Picture {
    std::vector<uint32_t> pixels;
    int32 width = 0;
    int32 height = 0;
};

bool ReadPicture(BWindow* window, Picture* picture) {
    return kit::HeadlessScreen::ReadContent(window, &picture->pixels, &picture->width, &picture->height);
}

Picture Zoomed(const Picture& picture, int zoom) {
    if (zoom == 1) return picture;
    Picture zoomed{std::vector<uint32_t>(picture.pixels.size() * static_cast<size_t>(zoom * zoom)),
                   picture.width * zoom, picture.height * zoom};
    kit::ZoomNearest(picture.pixels, picture.width, picture.height, zoom, zoomed.pixels);
    return zoomed;
}

// Starts the encoder on the window's size, with the clip's sound when there
// is one, cut to the video's length.
bool StartVideo(const RenderOptions& options, const LevelsFeed& feed, const Picture& first,
                host::SoundTrack* sound, host::VideoEncoder* encoder, std::string* error) {
    host::VideoSettings settings;
    settings.format = *host::VideoFormatForPath(options.outputPath);
    settings.width = first.width;
    settings.height = first.height;
    settings.zoom = static_cast<int>(options.zoom);
    if (feed.Clip() && host::CarriesSound(settings.format)) {
        if (!sound->Write(*feed.Clip(), feed.Pulses() * kPulseMicros, error)) return false;
        settings.audioPath = sound->Path();
    }
    return encoder->Start(settings, options.outputPath, options.overwrite, error);
}

bool WriteLastPicture(const RenderOptions& options, const Picture& picture, host::PendingOutput* output,
                      std::string* error) {
    const Picture zoomed = Zoomed(picture, static_cast<int>(options.zoom));
    if (!host::WritePng(output->TemporaryPath(), zoomed.pixels, zoomed.width, zoomed.height, error))
        return false;
    return output->Commit(error);
}

}  // namespace

int RunRenderCommand(int argc, char** argv) {
    RenderOptions options;
    if (auto status = ParseRenderOptions(argc, argv, &options)) return *status;

    std::string error;
    LevelsFeed feed;
    if (!feed.Load(options, &error)) return Fail(error, 2);
    const int64_t frames = feed.Pulses();
    if (options.outputKind == OutputKind::Video && frames == 0)
        return Fail("no frames to make a video of", 2);

    if (options.settingsDirectory.empty()) {
        options.settingsDirectory = host::DefaultSettingsDirectory(&error);
        if (options.settingsDirectory.empty()) return Fail(error, 2);
    }
    if (options.pluginPath.empty()) options.pluginPath = host::PluginHost::DefaultAddOnPath();

    host::PendingOutput png;
    if (options.outputKind == OutputKind::Png && !png.Create(options.outputPath, options.overwrite, &error))
        return Fail(error, 2);
    FrameDump dump;
    if (!options.dumpPath.empty() && !dump.Open(options.dumpPath, &error)) return Fail(error, 2);

    const host::InterruptGuard interrupts;
    kit::HeadlessScreen* screen = kit::HeadlessScreen::Install(
        kit::HeadlessScreen::Clock::Virtual, options.clockStart.value_or(kit::SystemClockMicroseconds()));
    if (!screen) return Fail("the screen was set up already", 1);
    screen->SetAlertsEcho(true);

    host::PluginHost plugin;
    if (!plugin.Load(options.pluginPath, options.settingsDirectory, &error)) return Fail(error, 2);
    if (!plugin.Plugin()->Init()) return Fail("the plug-in failed to start", 1);
    BWindow* window = screen->FindWindow(kWindowTitle);
    if (!window) return Fail("the plug-in opened no display window", 1);
    if (!options.dumpPath.empty())
        screen->SetBitmapObserver([&](BWindow* from, const BBitmap* bitmap) {
            if (from == window) dump.Write(bitmap);
        });
    if (options.noMMX) kit::HeadlessScreen::KeyPress(window, "m", B_COMMAND_KEY);
    if (options.upsideDown) kit::HeadlessScreen::KeyPress(window, "u", B_COMMAND_KEY);
    kit::HeadlessScreen::WaitUntilIdle(window);

    Picture picture;
    host::SoundTrack sound;
    host::VideoEncoder encoder;
    if (options.outputKind == OutputKind::Video &&
        !(ReadPicture(window, &picture) && StartVideo(options, feed, picture, &sound, &encoder, &error))) {
        plugin.Close();
        return Fail(error.empty() ? "the display window is gone; no picture to encode" : error, 2);
    }

    host::ProgressBar progress(frames, kFramesPerSecond, host::ShouldShowProgress(options.quiet));
    VisAudioInfoStruct audio{};
    bool encoding = options.outputKind == OutputKind::Video;
    for (int64_t k = 0; k < frames && !plugin.CloseRequested() && host::InterruptGuard::Caught() == 0; ++k) {
        if (const uint8* levels = feed.LevelsFor(k)) {
            audio.spectrum = levels;
            plugin.Plugin()->Render(&audio);
        }
        screen->StepPulse(kPulseMicros);
        if (encoding && !(ReadPicture(window, &picture) && encoder.WriteFrame(picture.pixels, &error))) {
            encoding = false;
            break;
        }
        progress.Update(k + 1);
    }
    progress.Finish();

    const bool havePicture = ReadPicture(window, &picture);
    screen->SetBitmapObserver(nullptr);
    plugin.Close();

    if (const int signal = host::InterruptGuard::Caught()) {
        encoder.Abandon();
        return Fail("interrupted; nothing written", 128 + signal);
    }
    int status = 0;
    if (!dump.Close(&error)) status = Fail(error, 1);
    if (options.outputKind == OutputKind::Video && !(encoding && encoder.Finish(&error)))
        status = Fail(error.empty() ? "the display window is gone; the video is incomplete" : error, 1);
    if (options.outputKind == OutputKind::Png) {
        if (!havePicture) return Fail("the display window is gone; no picture to write", 1);
        if (!WriteLastPicture(options, picture, &png, &error)) status = Fail(error, 1);
    }
    return status;
}
