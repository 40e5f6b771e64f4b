// `pyrewick render`: its options and usage. The run itself, the plug-in on
// the headless screen writing a video or the last picture, is in
// host/render/.
#include <strings.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "host/cli/Commands.h"
#include "host/cli/Options.h"
#include "host/cli/RenderOptions.h"
#include "host/video/PendingOutput.h"
#include "host/video/VideoEncoder.h"

namespace {

constexpr int64_t kMaxZoom = 16;
constexpr double kMaxSeconds = 24.0 * 60.0 * 60.0;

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

std::optional<host::OutputKind> OutputKindOf(const std::string& path) {
    if (path.empty()) return host::OutputKind::None;
    if (host::VideoFormatForPath(path)) return host::OutputKind::Video;
    if (strcasecmp(std::filesystem::path(path).extension().c_str(), ".png") == 0)
        return host::OutputKind::Png;
    return std::nullopt;
}

// Checks what the options say together; sets the error in `args`.
void CheckOptions(host::Options& args, host::RenderOptions* options) {
    if (!options->audioPath.empty() && !options->levelsPath.empty())
        args.Fail("give an audio file or --levels, not both");
    const std::optional<host::OutputKind> kind = OutputKindOf(options->outputPath);
    if (!kind) {
        args.Fail("the output " + options->outputPath + " must end in .mp4, .mkv, .webm, .gif or .png");
        return;
    }
    options->outputKind = *kind;
    std::string error;
    if (*kind != host::OutputKind::None &&
        !host::MayWriteOutput(options->outputPath, options->overwrite, &error))
        args.Fail(error);
}

}  // namespace

std::optional<int> ParseRenderOptions(int argc, char** argv, host::RenderOptions* options) {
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

int RunRenderCommand(int argc, char** argv) {
    host::RenderOptions options;
    if (auto status = ParseRenderOptions(argc, argv, &options)) return *status;
    return host::RunRender(std::move(options));
}
