// `pyrewick render`: its command line. The run itself, the plug-in on the
// headless screen writing a video or the last picture, is in host/render/.
#include <strings.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "host/cli/CommandLine.h"
#include "host/cli/Commands.h"
#include "host/cli/RenderOptions.h"
#include "host/output/PendingOutput.h"
#include "host/report/CommandError.h"
#include "host/video/FrameLayout.h"
#include "host/video/VideoEncoder.h"

namespace {

constexpr const char* kCommand = "render";

// Three outcomes: a kind, None for no path at all (a run that only dumps frames), and nullopt for
// an ending that is not supported. The .png test ignores case, so "last.PNG" passes, but a file
// named just ".png" has no extension for std::filesystem and does not.
std::optional<host::OutputKind> OutputKindOf(const std::string& path) {
    if (path.empty()) return host::OutputKind::None;
    if (host::VideoFormatForPath(path)) return host::OutputKind::Video;
    if (strcasecmp(std::filesystem::path(path).extension().c_str(), ".png") == 0)
        return host::OutputKind::Png;
    return std::nullopt;
}

// Copies the parsed values without judging them. The output kind and the frame size are left for
// CheckOptions and CheckFrame to fill in.
host::RenderOptions OptionsOf(const host::CommandLine& line) {
    using host::OptionId;
    host::RenderOptions options;
    options.audioPath = line.Audio();
    options.levelsPath = line.Text(OptionId::Levels);
    options.lengthMicros = line.LengthMicros();
    // Stays optional, so that CheckFrame can tell a --zoom that was given from none, even if it
    // was 1.
    options.zoom = line.Integer(OptionId::Zoom);
    options.background = line.Text(OptionId::Background);
    options.overwrite = line.Has(OptionId::Yes);
    options.quiet = line.Has(OptionId::Quiet);
    options.settingsDirectory = line.Text(OptionId::SettingsDir);
    options.settings = {line.Text(OptionId::Settings), line.Texts(OptionId::Set)};
    options.clockStart = line.Integer(OptionId::ClockStart);
    options.noMMX = line.Has(OptionId::NoMmx);
    options.upsideDown = line.Has(OptionId::UpsideDown);
    options.dumpPath = line.Text(OptionId::DumpBitmaps);
    options.windowDumpPath = line.Text(OptionId::DumpWindow);
    options.outputPath = line.Text(OptionId::Output);
    options.pluginPath = line.Text(OptionId::Plugin);
    return options;
}

// --size and --background: empty when they hold, else the error.
std::string CheckFrame(const host::CommandLine& line, host::RenderOptions* options) {
    if (line.Has(host::OptionId::Size)) {
        if (options->zoom) return "give --size or --zoom, not both";
        host::FrameSize size;
        std::string error;
        if (!host::ParseFrameSize(line.Text(host::OptionId::Size), &size, &error)) return error;
        options->size = size;
    }
    if (options->background.empty()) return {};
    // Relies on the block above having stored the size.
    if (!options->size) return "--background needs --size: without it the picture fills the frame";
    // A colour is tried first. Text that starts with '#' but is no colour, such as "#12345", is
    // reported as a mistake rather than taken for a file name; an image whose name begins so can
    // be given as "./#name".
    const bool color = host::ParseColor(options->background).has_value();
    if (!color && options->background.starts_with('#'))
        return "--background: '" + options->background + "' is not a colour #rrggbb";
    // With no output path there is no format to equal Gif, so an image passes here.
    if (!color && host::VideoFormatForPath(options->outputPath) == host::VideoFormat::Gif)
        return "--background: a GIF takes a colour, not an image (its one palette would not hold both)";
    return {};
}

// What the options say together: empty when they hold, else the error.
std::string CheckOptions(const host::CommandLine& line, host::RenderOptions* options) {
    // Besides checking, this fills in outputKind and, through CheckFrame, the size, so the options
    // are complete only once it returns empty. The first problem found is the one reported.
    if (!options->audioPath.empty() && !options->levelsPath.empty())
        return "give an audio file or --levels, not both";
    if (options->outputPath.empty() && options->dumpPath.empty() && options->windowDumpPath.empty())
        return "render needs -o FILE, --dump-bitmaps FILE or --dump-window FILE";
    // Two streams of raw frames on one output could not be told apart.
    if (options->dumpPath == "-" && options->windowDumpPath == "-")
        return "--dump-bitmaps and --dump-window cannot both write to standard output";
    const std::optional<host::OutputKind> kind = OutputKindOf(options->outputPath);
    if (!kind) return "the output " + options->outputPath + " must end in .mp4, .mkv, .webm, .gif or .png";
    options->outputKind = *kind;
    if (std::string error = CheckFrame(line, options); !error.empty()) return error;
    std::string error;
    if (!host::CheckAssignments(options->settings, &error)) return error;
    // The output files come last, after the options have been found to agree. Paths not given are
    // skipped, and `overwrite`, from --yes, applies to all three.
    for (const std::string* path : {&options->outputPath, &options->dumpPath, &options->windowDumpPath})
        if (!path->empty() && !host::MayWriteOutput(*path, options->overwrite, &error)) return error;
    return {};
}

}  // namespace

// The result reads the other way round from most optionals: a value is the status to exit with
// now, and nullopt means that `options` is filled in and the run may start.
std::optional<int> ParseRenderOptions(int argc, char** argv, host::RenderOptions* options) {
    host::CommandLine line;
    if (auto status = line.Parse(*host::FindCommand(kCommand), argc, argv)) return *status;
    *options = OptionsOf(line);
    if (const std::string error = CheckOptions(line, options); !error.empty())
        return host::Fail(kCommand, error, host::kExitUsage);
    return std::nullopt;
}

// The options are moved into the run, so they must not be used after it.
int RunRenderCommand(int argc, char** argv) {
    host::RenderOptions options;
    if (auto status = ParseRenderOptions(argc, argv, &options)) return *status;
    return host::RunRender(std::move(options));
}
